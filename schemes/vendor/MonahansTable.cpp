#include "schemes/vendor/MonahansTable.h"

#include <cstring>

#include "bbm/Monahans_BCH.h"
#include "bbm/codec/HammingCodes.h"
#include "platform/ose.h"

namespace monahans {

namespace {

const char* const kNoMemory = "No Enough memory allocated\n";

// Listed blocks of the socket in [lo, hi] (both inclusive).
uint32_t CountIn(const BadBlockMgr::BadBlkTable* list, uint32_t n, int64_t lo, int64_t hi) {
  uint32_t k = 0;
  for (uint32_t i = 0; i < n; ++i)
    if (int64_t(list[i].block) >= lo && int64_t(list[i].block) <= hi) ++k;
  return k;
}

// A 16-bit value in the table's byte order.
void Put16(uint8_t* p, uint32_t v, uint32_t wordSize) {
  if (wordSize == 2) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
  } else {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
  }
}

// Six code bytes at `at`, in order or pair-swapped.
void PutSix(uint8_t* at, const uint8_t* e, bool swapPairs) {
  for (int i = 0; i < 6; ++i) at[i] = e[swapPairs ? (i ^ 1) : i];
}

}  // namespace

uint32_t RankReplacement(const BadBlockMgr::BadBlkTable* list, uint32_t n, uint32_t b, bool fromTop,
                         uint32_t next, uint32_t start, uint32_t devBlocks) {
  const int64_t c = CountIn(list, n, 0, b);
  int64_t x;
  if (fromTop) {
    // The c-th unlisted block counting down from next - 1.
    x = int64_t(next) - c;
    for (;;) {
      if (x < 0) return kNoBlock;
      const int64_t x2 = int64_t(next) - c - CountIn(list, n, x, int64_t(next) - 1);
      if (x2 == x) break;
      x = x2;
    }
  } else {
    // The c-th unlisted block counting up from start.
    x = int64_t(start) + c - 1;
    for (;;) {
      if (x >= int64_t(devBlocks)) return kNoBlock;
      const int64_t x2 = int64_t(start) + c - 1 + CountIn(list, n, start, x);
      if (x2 == x) break;
      x = x2;
    }
  }
  return x < 0 || x >= int64_t(devBlocks) ? kNoBlock : uint32_t(x);
}

void PutMonahans6(uint8_t* page, uint32_t mainBytes, uint32_t wordSize) {
  uint8_t* spare = page + mainBytes;
  for (uint32_t k = 0; k < mainBytes / 512; ++k) {
    uint8_t e[6];
    ECC_Monahans_6BYTE(page + 512 * k, e, uint8_t(wordSize));
    PutSix(spare + 40 + 6 * k, e, wordSize == 2);
  }
}

void PutAtmel(uint8_t* page, uint32_t mainBytes, uint32_t wordSize, bool keepOrder) {
  uint8_t* spare = page + mainBytes;
  for (uint32_t k = 0; k < mainBytes / 512; ++k) {
    uint8_t e[6];
    ecc::hamming::ECC_Monahans_2_3BByte(page + 512 * k, e);
    PutSix(spare + 40 + 6 * k, e, wordSize == 2 && !keepOrder);
  }
}

void PutInternal(uint8_t* page, uint32_t mainBytes) {
  uint8_t* spare = page + mainBytes;
  for (uint32_t k = 0; k < mainBytes / 512; ++k) std::memset(spare + 8 + 16 * k, 0xFF, 8);
}

void PutBootRomParity(uint8_t* page, uint32_t mainBytes, uint32_t wordSize, const uint8_t* over) {
  uint8_t p[30];
  CalBootRomEcc(over, p);
  uint8_t* spare = page + mainBytes;
  for (int i = 0; i < 30; ++i) spare[32 + i] = wordSize == 2 ? p[(28 - (i & ~1)) + (i & 1)] : p[29 - i];
}

bool PutBch(uint8_t* page, uint32_t mainBytes, uint32_t wordSize, uint32_t pageBytes, FlashProgAPI* host) {
  if (wordSize != 2) {
    PutBootRomParity(page, mainBytes, wordSize, page);
    return true;
  }
  uint8_t* copy = static_cast<uint8_t*>(host->MemAlloc(pageBytes));
  if (copy == nullptr) return false;
  for (uint32_t i = 0; i + 1 < pageBytes; i += 2) {
    copy[i] = page[i + 1];
    copy[i + 1] = page[i];
  }
  PutBootRomParity(page, mainBytes, wordSize, copy);
  host->MemFree(copy);
  return true;
}

// ---------------------------------------------------------------------------
// TableCore

TableCore::TableCore(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_dwReservedBlocks(16),
      m_dwReservedAreaNext(dev_blocks),
      m_pdwReplaceBlk{nullptr, nullptr, nullptr, nullptr},
      m_pucTablePage{nullptr, nullptr, nullptr, nullptr} {}

TableCore::~TableCore() { ReleaseTables(); }

void TableCore::DebugLine(const char* fmt, uint32_t value) { ose::dbgprintf(fmt, int(value)); }

uint32_t TableCore::NumBlocksProgGet() {
  const uint32_t top = m_dev_blocks - m_dwReservedBlocks;
  return m_img_blocks < top ? m_img_blocks : top;
}

uint32_t TableCore::NumBlocksReadGet() { return NumBlocksProgGet(); }

void TableCore::BlockNumTranslate(uint32_t blk, uint32_t phys[4]) { BlockNumTranslate(blk, phys, 0); }

void TableCore::BlockNumTranslate(uint32_t blk, uint32_t* phys, uint32_t) {
  for (int s = 0; s < 4; ++s) {
    phys[s] = blk;
    // Replacements stand for the sockets whose table was built (at most R
    // listed blocks); a socket failed for more has none.
    const uint32_t n = m_bad_blk_listed[s];
    if (n > m_dwReservedBlocks || m_pdwReplaceBlk[s] == nullptr) continue;
    for (uint32_t j = 0; j < n; ++j)
      if (m_bad_blk_list[s][j].block == blk) {
        phys[s] = m_pdwReplaceBlk[s][j];
        break;
      }
    if (phys[s] >= m_dev_blocks) Fail(40, LM_HERE, nullptr);
  }
}

void TableCore::PageDataGetRead(uint32_t blk, uint32_t page, uint8_t*& buf, ImagePageInfo& info) {
  DATA_MODE_E mode;
  uint8_t* bufs[4];
  BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
  buf = bufs[0];
}

void TableCore::GeometryCheck(bool bch) const {
  const bool main = bch ? m_mainarea_sz_bytes == kMaxMainBytes : m_mainarea_sz_bytes <= kMaxMainBytes;
  if (m_spare_sz_bytes != kSpareBytes || !main || m_pages_per_blk < kTablePages)
    Fail(553, LM_HERE, "Only Large page devices supportted by this BBM now");
}

void TableCore::TableSpaceCheck() const {
  if (4 + 4 * uint64_t(m_dwReservedBlocks) >= m_mainarea_sz_bytes)
    Fail(553, LM_HERE, "No Enough space for the BB table\n");
}

void TableCore::PoolCheck(int64_t first, const char* feature) {
  const int64_t end = first + int64_t(m_dwReservedBlocks);
  if (first < 0 || end > int64_t(m_dev_blocks)) {
    char msg[96];
    std::snprintf(msg, sizeof msg, "the value of '%s' is over range!", feature);
    Fail(553, LM_HERE, msg);
  }
}

void TableCore::DisableTopBlocks() {
  for (uint32_t b = m_dev_blocks - m_dwReservedBlocks; b < m_dev_blocks; ++b)
    m_flashapi_p->BlockEnableSet(1, b, false);
  m_flashapi_p->BlockEnableCommit();
}

void TableCore::AllocateTables() {
  for (int s = 0; s < 4; ++s) {
    if (m_pdwReplaceBlk[s] == nullptr)
      m_pdwReplaceBlk[s] = static_cast<uint32_t*>(HostAlloc(m_dwReservedBlocks * 4, LM_HERE, kNoMemory));
    if (m_pucTablePage[s] == nullptr)
      m_pucTablePage[s] = static_cast<uint8_t*>(HostAlloc(m_page_sz_bytes, LM_HERE, kNoMemory));
    std::memset(m_pucTablePage[s], 0xFF, m_page_sz_bytes);
  }
}

void TableCore::ReleaseTables() {
  for (int s = 0; s < 4; ++s) {
    if (m_pdwReplaceBlk[s] != nullptr) m_flashapi_p->MemFree(m_pdwReplaceBlk[s]);
    if (m_pucTablePage[s] != nullptr) m_flashapi_p->MemFree(m_pucTablePage[s]);
    m_pdwReplaceBlk[s] = nullptr;
    m_pucTablePage[s] = nullptr;
  }
}

void TableCore::ImagePage(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                          ImagePageInfo& info) {
  if (blk >= NumBlocksProgGet() || page >= m_pages_per_blk) Fail(40, LM_HERE, nullptr);
  BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
}

void TableCore::HandOutTablePages(DATA_MODE_E& mode, uint8_t* bufs[4]) {
  const uint8_t* image = bufs[0];
  const uint32_t from = 4 + 4 * m_dwReservedBlocks;
  for (int s = 0; s < 4; ++s) {
    std::memcpy(m_pucTablePage[s] + from, image + from, m_page_sz_bytes - from);
    bufs[s] = m_pucTablePage[s];
  }
  mode = DM_SOCKET_BUFFERS;
}

bool TableCore::FailSocket(int s, const char* line) const {
  m_flashapi_p->EvtLogPost(line);
  return !m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1);
}

bool TableCore::Listed(int s, uint32_t b) const {
  for (uint32_t j = 0; j < m_bad_blk_listed[s]; ++j)
    if (m_bad_blk_list[s][j].block == b) return true;
  return false;
}

uint32_t TableCore::ReplacementOnData(int s, uint32_t limit, uint32_t* bad) const {
  auto programmed = [&](uint32_t b, uint32_t end) { return b < end && m_flashapi_p->BlockEnableGet(1, b); };
  const uint32_t served = limit < m_dwServedEnd ? limit : m_dwServedEnd;
  for (uint32_t j = 0; j < m_bad_blk_listed[s]; ++j) {
    const uint32_t x = m_pdwReplaceBlk[s][j];
    if (programmed(m_bad_blk_list[s][j].block, served) && programmed(x, limit)) {
      *bad = m_bad_blk_list[s][j].block;
      return x;
    }
  }
  return kNoBlock;
}

bool TableCore::BuildSocketTables(bool fromTop, uint32_t start) {
  bool stop = false;
  const uint32_t R = m_dwReservedBlocks, N = m_dwReservedAreaNext;
  // The end of the blocks the job programs with image data, asked once.
  uint32_t limit = kNoBlock;
  for (int s = 0; s < 4; ++s) {
    const uint32_t n = m_bad_blk_listed[s];
    const int label = int(SocketNumChange(uint32_t(s) + 1));
    if (n > R) {
      char line[128];
      std::snprintf(line, sizeof line, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                    int(n), label, int(R));
      stop = FailSocket(s, line) || stop;
      continue;
    }
    for (uint32_t j = 0; j < n; ++j)
      m_pdwReplaceBlk[s][j] =
          RankReplacement(m_bad_blk_list[s], n, m_bad_blk_list[s][j].block, fromTop, N, start, m_dev_blocks);
    BuildTablePage(s);
    if (n == 0) continue;
    if (limit == kNoBlock) {
      const uint32_t reached = ImageBlocksReached(), walk = NumBlocksProgGet();
      limit = reached < walk ? reached : walk;
    }
    uint32_t bad = 0;
    const uint32_t x = ReplacementOnData(s, limit, &bad);
    if (x == kNoBlock) continue;
    char line[160];
    std::snprintf(line, sizeof line,
                  "Bad block %d on Skt%d would be replaced by block %d, which holds image data \n", int(bad),
                  label, int(x));
    stop = FailSocket(s, line) || stop;
  }
  return stop;
}

void TableCore::BuildTablePage(int s) {
  uint8_t* page = m_pucTablePage[s];
  std::memset(page, 0xFF, m_page_sz_bytes);
  const uint32_t w = m_dev_word_size;
  if (w != 1 && w != 2) {
    NotSupported();
    return;
  }
  const uint32_t n = m_bad_blk_listed[s];
  const uint32_t poolFirst = m_dwReservedAreaNext - m_dwReservedBlocks;
  Put16(page, kMagic, w);
  Put16(page + 2, n, w);
  for (uint32_t j = 0; j < n; ++j) {
    const uint32_t b = m_bad_blk_list[s][j].block;
    Put16(page + 4 + 4 * j, b, w);
    Put16(page + 6 + 4 * j, b >= poolFirst ? 0xFFFF : m_pdwReplaceBlk[s][j], w);
  }
}

void TableCore::NotSupported() { ose::dbgprintf("Not Supportted A\n"); }

}  // namespace monahans
