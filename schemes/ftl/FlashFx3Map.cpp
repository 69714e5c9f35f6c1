/*
 * Finds for each socket a pair of good blocks for the two block-map copies and a reserve block for
 * each bad data block, then turns the result into pages to program. Setup ends in SetUpArea, which
 * fixes the area bounds and the page buffers. Once the bad blocks are known, the member's
 * BMPBufferGenerate fills a map, by MapSocketFromTop or a walk of its own, and hands it to
 * WriteBmpPage. The outcome stays in m_BMPBlk, the second fields of the bad block lists and
 * m_bMapBuilt, from which BlockNumTranslate and PageDataGet answer.
 */
#include "schemes/ftl/FlashFx3Map.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "bbm/BadBlockMarkTable.h"
#include "bbm/ByteOrder.h"
#include "platform/ose.h"

namespace ffx3 {

namespace {

constexpr uint8_t kSignature[8] = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};

using byteorder::PutLe16;
using byteorder::PutLe32;

// Each pass clears the lowest 1 bit, so the loop runs once per 1 bit and not at all for 0.
unsigned Ones(uint32_t v) {
  unsigned n = 0;
  for (; v; v &= v - 1) ++n;
  return n;
}

}  // namespace

BmpCore::BmpCore(const BmpRules& rules, BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_RBAStartBlk(0),
      m_RBABlkCount(0),
      m_UBAStartBlk(0),
      m_DataBlkAmount(0),
      m_PageBytes(0),
      m_pBMPPage{{nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}},
      m_pBlankPage(nullptr),
      m_pSpecialBBmark(nullptr),
      m_LastBlk(dev_blocks - 1),
      m_BMPBlk{0, 0, 0, 0},
      m_bMapBuilt{false, false, false, false},
      m_rules(rules) {}

BmpCore::~BmpCore() {
  ose::dbgprintf("%s", m_rules.texts.dtor_line);
  for (auto& socket : m_pBMPPage)
    for (uint8_t*& p : socket) {
      delete[] p;
      p = nullptr;
    }
  delete[] m_pBlankPage;
  m_pBlankPage = nullptr;
  if (m_pSpecialBBmark != nullptr) m_flashapi_p->MemFree(m_pSpecialBBmark);
  m_pSpecialBBmark = nullptr;
}

// The target bit is cleared before counting, so its old content has no influence. With kind 1 and
// bit 15, 0x0018 has two 1 bits and becomes 0x8018, while 0x0010 has one and stays.
void BmpCore::InsertParityBit(uint16_t& value, int kind, int bit) const {
  if (bit < 0 || bit > 15) Fail(553, LM_HERE, "parity bit location invalid");
  value = uint16_t(value & ~(1u << bit));
  const bool even = Ones(value) % 2 == 0;
  if (kind == 1 ? even : !even) value = uint16_t(value | (1u << bit));
}

void BmpCore::InsertParityBit(uint32_t& value, int kind, int bit) const {
  if (bit < 0 || bit > 31) Fail(553, LM_HERE, "parity bit location invalid");
  value &= ~(1u << bit);
  const bool even = Ones(value) % 2 == 0;
  if (kind == 1 ? even : !even) value |= 1u << bit;
}

void BmpCore::InitializeFixedArea() {
  // N = 4096 gives 96 reserve blocks. A 512-byte main area holds 120 map entries, so there 5120
  // blocks (R = 120) is the largest device that passes the check below.
  m_blk_bad_max = m_dev_blocks * 24 / 1024;
  BadBlockMgr::Initialize();
  for (uint32_t& n : m_bad_blk_listed) n = 0;
  if (m_blk_bad_max > MapEntries()) {
    char msg[80];
    std::snprintf(msg, sizeof msg, "Map table is too small for %d reserved blocks\n", int(m_blk_bad_max));
    Fail(553, LM_HERE, msg);
  }
  SetUpArea(m_blk_bad_max);
}

void BmpCore::SetUpArea(uint32_t R) {
  m_PageBytes = (m_page_size + m_spare_size) * m_dev_word_size;
  for (int s = 0; s < 4; ++s)
    for (int c = 0; c < 2; ++c) {
      if (m_pBMPPage[s][c] == nullptr) m_pBMPPage[s][c] = new (std::nothrow) uint8_t[m_PageBytes];
      if (m_pBMPPage[s][c] == nullptr) Fail(553, LM_HERE, "Malloc is not successful.");
      std::memset(m_pBMPPage[s][c], kFillBmp + 2 * s + c, m_PageBytes);
      m_bMapBuilt[s] = false;
    }
  if (m_pBlankPage == nullptr) m_pBlankPage = new (std::nothrow) uint8_t[m_PageBytes];
  if (m_pBlankPage == nullptr) Fail(553, LM_HERE, "Malloc is not successful.");
  std::memset(m_pBlankPage, 0xFF, m_PageBytes);

  // With N = 1024, R = 24 and a full image, the RBA starts at 1000, D is 1000 and the map copies
  // are logical blocks 1000 and 1001. An image of R blocks or fewer leaves D = 0.
  m_RBAStartBlk = m_dev_blocks - R;
  m_RBABlkCount = R;
  m_UBAStartBlk = 0;
  if (m_img_blocks > m_dev_blocks) Fail(553, LM_HERE, "Image blks exceed device blks");
  // The image's last R blocks would fall into the RBA.
  m_DataBlkAmount = m_img_blocks > R ? m_img_blocks - R : 0;
  ImageMustReach(m_DataBlkAmount + 1, "The second block map copy", LM_HERE);
  m_flashapi_p->BlockEnableSet(1, m_DataBlkAmount, true);
  m_flashapi_p->BlockEnableSet(1, m_DataBlkAmount + 1, true);
  m_flashapi_p->BlockEnableCommit();

  if (m_pSpecialBBmark == nullptr && HasSpecialBBmark()) {
    // Spare words 0 and 2 compared under 0xFF00, combined by AND.
    m_pSpecialBBmark = static_cast<uint16_t*>(HostAlloc(9 * sizeof(uint16_t), LM_HERE));
    const uint16_t table[9] = {SPECIAL_BBMARK_LOW_AND, SPECIAL_BBMARK_NONE, SPECIAL_BBMARK_LOW_AND,
                               SPECIAL_BBMARK_NONE,    SPECIAL_BBMARK_NONE, SPECIAL_BBMARK_NONE,
                               SPECIAL_BBMARK_END,     SPECIAL_BBMARK_NONE, SPECIAL_BBMARK_NONE};
    std::memcpy(m_pSpecialBBmark, table, sizeof table);
  }
}

void BmpCore::PostUserDataSize() const {
  EvtLogPostf("Max user data size = %d bytes", int(m_PageBytes * m_pages_per_blk * m_DataBlkAmount));
}

uint32_t BmpCore::NumWordsProgPerPageGet(uint32_t blk, uint32_t) {
  // The map blocks are programmed with their spare even if the data blocks are not, since a member
  // may keep its own code there. Reading needs no such case: NumBlocksReadGet ends at D.
  return m_spare_prog || blk >= m_DataBlkAmount ? m_page_size + m_spare_size : m_page_size;
}

uint32_t BmpCore::NumWordsReadPerPageGet(uint32_t, uint32_t) {
  return m_spare_prog ? m_page_size + m_spare_size : m_page_size;
}

void BmpCore::BlockNumTranslate(uint32_t blk, uint32_t phys[4]) {
  const uint32_t D = m_DataBlkAmount;
  for (int s = 0; s < 4; ++s) {
    if (blk == D || blk == D + 1) {
      // With m_BMPBlk at 1022, logical block D goes to 1022 and D + 1 to 1023.
      phys[s] = m_BMPBlk[s] + (blk - D);
      continue;
    }
    phys[s] = blk;
    for (uint32_t j = 0; j < m_bad_blk_listed[s]; ++j)
      if (m_bad_blk_list[s][j].block == blk) {
        phys[s] = m_bad_blk_list[s][j].second;
        break;
      }
  }
}

void BmpCore::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                          ImagePageInfo& info) {
  const uint32_t D = m_DataBlkAmount;
  if (blk < D) {
    BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
    return;
  }
  if (page != 0) {
    mode = DM_IMAGE_PAGE;
    for (int s = 0; s < 4; ++s) bufs[s] = m_pBlankPage;
    return;
  }
  const uint32_t copy = blk - D;
  if (copy >= 2) AssertFail(LM_HERE, "assert failed: bmp_copy<2 && bmp_copy>=0");
  mode = DM_SOCKET_BUFFERS;
  // A socket without a map this power-up (failed for its bad blocks)
  // receives no page.
  for (int s = 0; s < 4; ++s) bufs[s] = m_bMapBuilt[s] ? m_pBMPPage[s][copy] : nullptr;
}

bool BmpCore::BadBlocksReadNotify() {
  // The walks work on the bad block lists, so the base class has its turn first.
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  return BMPBufferGenerate();
}

void BmpCore::ResetSocket(int s) {
  m_bMapBuilt[s] = false;
  for (int c = 0; c < 2; ++c) std::memset(m_pBMPPage[s][c], kFillBmp + 2 * s + c, m_PageBytes);
  // A second field equal to the block itself means no replacement, which also wipes what an
  // abandoned walk had assigned.
  for (uint32_t j = 0; j < m_bad_blk_listed[s]; ++j) m_bad_blk_list[s][j].second = m_bad_blk_list[s][j].block;
}

int BmpCore::FailSocket(int s, const char* line) const {
  m_flashapi_p->EvtLogPost(line);
  return m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1) ? 1 : 2;
}

int BmpCore::FailRbaTooSmall(int s) const {
  char line[96];
  std::snprintf(line, sizeof line, "Reserved block array too small, need:%d blocks on DUT%d \n",
                int(m_bad_blk_listed[s]), s + 1);
  return FailSocket(s, line);
}

int BmpCore::SocketChecks(int s) {
  const uint32_t L = m_bad_blk_listed[s];
  // The 2 stands for the map pair: R = 24 leaves room for 22 listed blocks. Bad blocks inside the
  // RBA count too, as each costs a reserve block.
  if (L + 2 > m_RBABlkCount) return FailRbaTooSmall(s);
  if (L + 2 > MapEntries()) {
    char line[96];
    std::snprintf(line, sizeof line, "Map table is too small for %d blocks on DUT%d \n", int(L), s + 1);
    return FailSocket(s, line);
  }
  return 0;
}

// Entries are appended from block N - 1 downwards, so map[k] must describe block N - 1 - k at each
// step. The list has to be in ascending order. Example with N = 1024, R = 24 and bad blocks 5 and
// 1022: entries 0 and 1 are bad reserve (1023 is given up with 1022), entries 2 and 3 the map
// copies on 1021 and 1020, and entry 4 is 0x80000005, so block 1019 replaces block 5.
bool BmpCore::TopPassMap(int s, uint32_t* map, uint32_t mapEntries, bool partition, uint32_t partFirst) {
  const BadBlkTable* list = m_bad_blk_list[s];
  const int64_t n = m_bad_blk_listed[s];
  const int64_t rbaFirst = int64_t(m_dev_blocks) - int64_t(m_RBABlkCount);
  // h counts the blocks used up from the top by the pair and what was given up above it; it starts
  // at 2 for the pair itself.
  uint32_t k = 0, h = 2;
  int64_t t = m_LastBlk;
  auto put = [&](uint32_t v) {
    if (k >= mapEntries) return false;
    map[k++] = v;
    return true;
  };
  // The BMP pair: the highest two adjacent good blocks, a good block above a
  // bad one given up with it.
  bool paired = false;
  for (int64_t j = n - 1; j >= 0 && !paired; --j) {
    const int64_t b = list[j].block;
    if (b == t) {
      if (!put(kBadReserve)) return false;
      --t;
      ++h;
    } else if (b == t - 1) {
      if (!put(kBadReserve) || !put(kBadReserve)) return false;
      t -= 2;
      h += 2;
    } else {
      paired = true;
    }
  }
  if (t - 1 < rbaFirst || !put(kBmpCopy) || !put(kBmpCopy)) return false;
  m_BMPBlk[s] = uint32_t(t - 1);

  // Replacements from below the pair, bad blocks met on the way marked.
  if (n == 0 || int64_t(list[0].block) > rbaFirst) return true;
  uint32_t e = 0, l = 0;
  for (int64_t j = 0; j < n && int64_t(list[j].block) < rbaFirst; ++j) {
    const uint32_t b = list[j].block;
    if (partition && b < partFirst) continue;  // the image regions skip it
    // l counts replacements handed out and e bad reserve blocks skipped below the pair. As the
    // list is scanned from its end while the candidate falls, one scan passes a whole run of
    // adjacent bad blocks.
    int64_t cand = int64_t(m_LastBlk) - h - l - e;
    for (int64_t jj = n - 1; jj >= 0; --jj)
      if (int64_t(list[jj].block) == cand) {
        if (!put(kBadReserve)) return false;
        ++e;
        cand = int64_t(m_LastBlk) - h - l - e;
      }
    if (cand < rbaFirst) return false;
    uint32_t v = kReplacement + b;
    if (partition) {
      // With partFirst = 100, bad block 130 gives 30, which has four 1 bits, so bit 31 is set and
      // the entry is 0x8000001E.
      v = b - partFirst;
      InsertParityBit(v, 1, 31);
    }
    if (!put(v)) return false;
    m_bad_blk_list[s][j].second = uint32_t(cand);
    ++l;
  }
  return true;
}

int BmpCore::MapSocketFromTop(int s, uint32_t* map, uint32_t clear, uint32_t mapEntries, bool partition,
                              uint32_t partFirst) {
  ResetSocket(s);
  for (uint32_t i = 0; i < clear; ++i) map[i] = kFree;
  if (TopPassMap(s, map, mapEntries, partition, partFirst)) return SocketChecks(s);
  // The walk may have stored some replacements before it gave up; they must not reach
  // BlockNumTranslate.
  ResetSocket(s);
  return FailRbaTooSmall(s);
}

HeaderFields BmpCore::DeviceHeader() const {
  const uint32_t B = m_mainarea_sz_bytes * m_pages_per_blk;
  // A block of 2^15 to 2^21 bytes is coded by its exponent, other sizes by the byte count itself:
  // 2048 * 64 = 131072 gives 17, 512 * 32 gives 16384.
  uint32_t code = B;
  for (uint32_t k = 15; k <= 21; ++k)
    if (B == (1u << k)) code = k;
  return HeaderFields{m_RBAStartBlk, code, true, m_RBABlkCount};
}

// map must hold at least MapEntries() entries. Presetting the page to 0xFF supplies the gaps
// between the fields and the spare. Both copies have to be written, because m_bMapBuilt is one
// flag per socket and PageDataGet then hands out either.
void BmpCore::WriteBmpPage(int s, int c, const HeaderFields& h, const uint32_t* map) {
  uint8_t* p = m_pBMPPage[s][c];
  std::memset(p, 0xFF, m_PageBytes);
  std::memcpy(p, kSignature, 8);
  uint32_t start = h.rba_start;
  InsertParityBit(start, 1, 31);
  PutLe32(p + 8, start);
  PutLe32(p + 16, start);
  uint16_t code;
  // The two ways differ when the code has bits above 15: 0x14000 has two 1 bits over 32 bits and
  // is stored as 0xC000, but its low half has one and is stored as 0x4000.
  if (h.block_code_parity_32) {
    uint32_t v = h.block_code;
    InsertParityBit(v, 1, 15);
    code = uint16_t(v);
  } else {
    code = uint16_t(h.block_code);
    InsertParityBit(code, 1, 15);
  }
  PutLe16(p + 12, code);
  PutLe16(p + 20, code);
  PutLe16(p + 14, c == 0 ? 0x0000 : 0xFFFF);
  PutLe16(p + 22, m_mainarea_sz_bytes <= 512 ? 512 : 2048);
  uint16_t r = uint16_t(h.reserve);
  InsertParityBit(r, 1, 15);
  PutLe16(p + 26, r);
  PutLe16(p + 28, r);
  for (uint32_t i = 0; i < MapEntries(); ++i) PutLe32(p + 32 + 4 * i, map[i]);
  // The swap comes last, because the fields above are placed by their unswapped byte offsets.
  if (m_dev_word_size == 2) BBMgr_SwapEndian(p, m_PageBytes, nullptr, 16);
  m_bMapBuilt[s] = true;
}

}  // namespace ffx3
