#include "schemes/vendor/BBMgr_Dunvale_RBA.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "bbm/codec/EccToolkit.h"
#include "bbm/codec/HammingCodes.h"
#include "platform/ose.h"

BB_SCHEME_CLASS("Dunvale RBA style", BBMgrDunvaleRBA, 222)

namespace {
constexpr uint32_t kManufId = 68, kBlockWords = 72, kDeviceWords = 76, kBadMax = 104, kTableOffset = 108,
                   kPageBytes = 132, kEntries = 176;
constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kReadBackSlots = 64;  // table slots the read-back takes
constexpr uint32_t kSpareBytes = 16;     // written per protected sector
const char* const kNoMemory = "No Enough memory allocated\n";
}  // namespace

void GenerateECCandCRC_512(const uint8_t* data, uint32_t* ecc, uint8_t* crc) {
  static const ecc::Crc engine(ecc::crc::kCrc16Mcrf4xx);
  *ecc = ecc::hamming::AddressPairs512(data);
  *crc = uint8_t(engine.compute(data, kSectorBytes));
}

BBMgrDunvaleRBA::BBMgrDunvaleRBA(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_rba_blocks(blk_bad_max),
      m_rba_next(dev_blocks),
      m_swap_mode(2),
      m_table_p{},
      m_repl_p{},
      m_manuf_id(0xFF),
      m_device_id(0xFF),
      m_table_offset(0),
      m_table_read{-1, -1, -1, -1},
      m_BadBlockInfo_p(nullptr),
      m_page_p{},
      m_max_err_bits_blk(0xFFFFFFFF),
      m_no_err_start(0),
      m_no_err_blocks(0) {
  ose::dbgprintf("BBMgrDunvaleRBA: ctor\n");
}

BBMgrDunvaleRBA::~BBMgrDunvaleRBA() {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_repl_p[s]) m_flashapi_p->MemFree(m_repl_p[s]);
    if (m_table_p[s]) m_flashapi_p->MemFree(m_table_p[s]);
    if (m_page_p[s]) m_flashapi_p->MemFree(m_page_p[s]);
  }
  if (m_BadBlockInfo_p) m_flashapi_p->MemFree(m_BadBlockInfo_p);
  ose::dbgprintf("BBMgrDunvaleRBA: dtor\n");
}

uint32_t BBMgrDunvaleRBA::EntryPage() const {
  return m_mainarea_sz_bytes == 512 ? 30 : m_mainarea_sz_bytes == 2048 ? 63 : 0;
}

uint32_t BBMgrDunvaleRBA::EntryRoom() const {
  const uint32_t page = (m_mainarea_sz_bytes - EntryByte()) / 4;  // 128 or 256
  const uint32_t image = m_page_sz_bytes > kEntries ? (m_page_sz_bytes - kEntries) / 4 : 0;
  return std::min({page, image, kReadBackSlots});
}

void BBMgrDunvaleRBA::Put32(uint8_t* p, uint32_t v) const {
  const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  static const int kOrder[3][4] = {{3, 2, 1, 0}, {2, 3, 0, 1}, {0, 1, 2, 3}};
  const int* o = kOrder[m_swap_mode == 2 ? 2 : m_swap_mode == 1 ? 1 : 0];
  for (int i = 0; i < 4; ++i) p[i] = b[o[i]];
}

uint32_t BBMgrDunvaleRBA::Get32(const uint8_t* p) const {
  uint8_t b[4];
  static const int kOrder[3][4] = {{3, 2, 1, 0}, {2, 3, 0, 1}, {0, 1, 2, 3}};
  const int* o = kOrder[m_swap_mode == 2 ? 2 : m_swap_mode == 1 ? 1 : 0];
  for (int i = 0; i < 4; ++i) b[o[i]] = p[i];
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

void BBMgrDunvaleRBA::Initialize() {
  BadBlockMgr::Initialize();
  if (!m_flashapi_p->SFValueGet("Dun: Manufactory ID", &m_manuf_id))
    Fail(ERR_CONFIG, LM_HERE, "Missed Special Feature 'Dun: Manufactory ID'");
  if (!m_flashapi_p->SFValueGet("Dun: Device ID", &m_device_id))
    Fail(ERR_CONFIG, LM_HERE, "Missed Special Feature 'Dun: Device ID'");
  if (!m_flashapi_p->SFValueGet("Dun: Number of Reserved blocks", &m_rba_blocks))
    Fail(ERR_CONFIG, LM_HERE, "Missed Special Feature 'Dun: Number of Reserved blocks'");
  // The entries must fit the table page, the table image and the slots the
  // read-back finds them in again.
  if (m_rba_blocks > m_dev_blocks || m_rba_blocks > EntryRoom())
    Fail(ERR_CONFIG, LM_HERE, "the value of 'Dun: Number of Reserved blocks' is over range!");
  m_flashapi_p->SFValueGet("Dun: Next Block of Reserved Area", &m_rba_next);
  m_flashapi_p->SFValueGet("Dun: Data Swap Mode", &m_swap_mode);
  m_flashapi_p->SFValueGet("Max Error Bits Per Block", &m_max_err_bits_blk);
  m_flashapi_p->SFValueGet("No Error Bits Area: Start Block", &m_no_err_start);
  m_flashapi_p->SFValueGet("No Error Bits Area: Num Blocks", &m_no_err_blocks);
  EvtLogPostf("Only #%d error-bits allowed at maximum per block\n", int(m_max_err_bits_blk));
  EvtLogPostf("#%d Block(s) from #%d DO NOT allow error-bits\n", int(m_no_err_blocks), int(m_no_err_start));

  m_table_offset = m_mainarea_sz_bytes == 512 ? 30 * 512 : m_mainarea_sz_bytes == 2048 ? 63 * 2048 + 1024 : 0;

  for (uint32_t b = m_dev_blocks - m_rba_blocks; b < m_dev_blocks; ++b)
    m_flashapi_p->BlockEnableSet(1, b, false);
  m_flashapi_p->BlockEnableCommit();

  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_repl_p[s]) m_flashapi_p->MemFree(m_repl_p[s]);
    if (m_table_p[s]) m_flashapi_p->MemFree(m_table_p[s]);
    m_repl_p[s] = static_cast<uint32_t*>(HostAlloc(m_rba_blocks ? 4 * m_rba_blocks : 1, LM_HERE, kNoMemory));
    m_table_p[s] = static_cast<uint8_t*>(HostAlloc(m_page_sz_bytes, LM_HERE, kNoMemory));
    std::memset(m_table_p[s], 0xFF, m_page_sz_bytes);
    if (m_page_p[s] == nullptr)
      m_page_p[s] = static_cast<uint8_t*>(HostAlloc(m_page_sz_bytes, LM_HERE, kNoMemory));
  }
  if (m_BadBlockInfo_p == nullptr)
    m_BadBlockInfo_p = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_dev_blocks));
  if (m_BadBlockInfo_p == nullptr) AssertFail(LM_HERE, "assert failed: m_BadBlockInfo_p");
  std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
}

uint32_t BBMgrDunvaleRBA::NumBlocksProgGet() { return std::min(m_img_blocks, m_dev_blocks - m_rba_blocks); }

bool BBMgrDunvaleRBA::InNoErrorArea(int blk) const {
  return blk >= 0 && uint32_t(blk) >= m_no_err_start &&
         uint64_t(uint32_t(blk)) < uint64_t(m_no_err_start) + m_no_err_blocks;
}

// The area's zero budget is also the page budget, which verify asks.
int BBMgrDunvaleRBA::ErrorBitsAllowedPerPage(int blk) {
  return InNoErrorArea(blk) ? 0 : BadBlockMgr::ErrorBitsAllowedPerPage(blk);
}

int BBMgrDunvaleRBA::ErrorBitsAllowedPerSector(int blk) {
  return InNoErrorArea(blk) ? 0 : ErrorBitsAllowedPerPage(blk);
}

bool BBMgrDunvaleRBA::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  bool stop = false;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const int label = int(SocketNumChange(uint32_t(s) + 1));
    BadBlkTable* list = m_bad_blk_list[s];
    const uint32_t n = m_bad_blk_listed[s];
    std::memset(m_table_p[s], 0xFF, m_page_sz_bytes);
    if (n > m_rba_blocks) {
      EvtLogPostf("Found too many bad blocks: %d, on DUT%d, max allowed is %d \n", int(n), label,
                  int(m_rba_blocks));
      if (!m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1)) stop = true;
      continue;
    }
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t notAbove = 0;
      for (uint32_t j = 0; j < n; ++j) notAbove += list[j].block <= list[i].block ? 1u : 0u;
      m_repl_p[s][i] = m_rba_next - notAbove;
      list[i].second = m_repl_p[s][i];
    }
    // A replacement chain must end on a block that is not listed.
    bool loops = false;
    for (uint32_t i = 0; i < n && !loops; ++i) {
      uint32_t b = list[i].block, steps = 0;
      for (;;) {
        uint32_t j = 0;
        while (j < n && list[j].block != b) ++j;
        if (j == n) break;
        if (++steps > n) {
          loops = true;
          break;
        }
        b = m_repl_p[s][j];
      }
    }
    if (loops) {
      EvtLogPostf("Replacement of a bad block returns to a bad block on DUT%d \n", label);
      if (!m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1)) stop = true;
      continue;
    }
    uint8_t* t = m_table_p[s];
    Put32(t + kManufId, m_manuf_id + 256 * m_device_id);
    Put32(t + kBlockWords, m_pages_per_blk * m_page_size);
    Put32(t + kDeviceWords, m_dev_blocks * m_pages_per_blk * m_page_size);
    Put32(t + kBadMax, m_blk_bad_max);
    Put32(t + kTableOffset, m_table_offset);
    Put32(t + kPageBytes, m_mainarea_sz_bytes);
    for (uint32_t i = 0; i < n; ++i) Put32(t + kEntries + 4 * i, 65536u * list[i].block + m_repl_p[s][i]);
  }
  return stop;
}

void BBMgrDunvaleRBA::BlockNumTranslate(uint32_t log, uint32_t* phys, uint32_t) {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const BadBlkTable* list = m_bad_blk_list[s];
    const uint32_t n = m_bad_blk_listed[s];
    uint32_t b = log;
    // At most n steps: a chain that loops has failed its socket.
    for (uint32_t steps = 0; steps <= n; ++steps) {
      uint32_t j = 0;
      while (j < n && list[j].block != b) ++j;
      if (j == n) break;
      b = list[j].second;
    }
    if (b >= m_dev_blocks) Fail(ERR_INDEX, LM_HERE, nullptr);
    phys[s] = b;
  }
}

void BBMgrDunvaleRBA::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                  ImagePageInfo& info) {
  if (blk >= NumBlocksProgGet() || page >= m_pages_per_blk) Fail(ERR_INDEX, LM_HERE, nullptr);
  BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
  const uint32_t entryPage = EntryPage();
  if (blk != 0 || entryPage == 0 || (page != 0 && page != entryPage)) return;
  const uint8_t* image = bufs[0];
  // Protected sector and its 16 spare bytes.
  const uint32_t at = page == 0 ? 0 : EntryByte();
  const uint32_t spareAt = m_mainarea_sz_bytes + (page != 0 && m_mainarea_sz_bytes == 2048 ? 32 : 0);
  mode = DM_SOCKET_BUFFERS;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* p = m_page_p[s];
    const uint8_t* t = m_table_p[s];
    std::memcpy(p, image, m_page_sz_bytes);
    if (page == 0) {
      std::memcpy(p + kManufId, t + kManufId, 12);
      std::memcpy(p + kBadMax, t + kBadMax, 8);
      std::memcpy(p + kPageBytes, t + kPageBytes, 4);
    } else {
      // The entries and, behind them, the table's free slots (0xFF): the
      // image's bytes there would read back as entries.
      std::memcpy(p + at, t + kEntries, 4 * EntryRoom());
    }
    uint8_t sector[kSectorBytes];
    for (uint32_t i = 0; i < kSectorBytes; ++i) sector[i] = p[at + (i ^ 3u)];
    uint32_t word;
    uint8_t crc;
    GenerateECCandCRC_512(sector, &word, &crc);
    uint8_t* sp = p + spareAt;
    sp[0] = 0x00;
    sp[1] = sp[2] = sp[3] = crc;
    for (int k = 0; k < 3; ++k)
      for (int i = 0; i < 4; ++i) sp[4 + 4 * k + i] = uint8_t(word >> (8 * i));
    bufs[s] = p;
  }
}

int BBMgrDunvaleRBA::BB_InitialHandleBBMark() {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) m_table_read[s] = -1;
  if (m_BadBlockInfo_p) std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
  return 1;
}

int BBMgrDunvaleRBA::BB_TableQueryPage(int i, int& blk, int& page) {
  if (i != 0 || EntryPage() == 0) return 0;
  blk = 0;
  page = int(EntryPage());
  return 1;
}

int BBMgrDunvaleRBA::BB_TableAnalyzeResult(int i, uint16_t** data) {
  if (i != 0 || EntryPage() == 0) return 0;
  const uint32_t active = ::ActiveDUTMaskGet() & 0xFFu;
  const uint32_t from = EntryByte(), slots = std::min((m_mainarea_sz_bytes - from) / 4, kReadBackSlots);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!(active & (1u << s)) || data[s] == nullptr) continue;
    std::vector<uint8_t> read(2 * size_t(m_page_size + m_spare_size), 0xFF);
    BBTable_Flexmemcpy(read.data(), reinterpret_cast<uint8_t*>(data[s]), m_page_size + m_spare_size, 0);
    uint8_t* t = m_table_p[s];
    std::memset(t, 0xFF, m_page_sz_bytes);
    // Every slot of the page, decoded in the order that wrote it.
    for (uint32_t k = 0; k < slots; ++k) {
      const uint8_t* slot = read.data() + from + 4 * k;
      const uint32_t bad = Get32(slot) >> 16;
      if (bad == 0xFFFF) continue;
      if (kEntries + 4 * (k + 1) <= m_page_sz_bytes) std::memcpy(t + kEntries + 4 * k, slot, 4);
      if (bad < m_dev_blocks) m_BadBlockInfo_p[bad] |= uint8_t(1u << s);
    }
    m_table_read[s] = 0;
  }
  return 1;
}

bool BBMgrDunvaleRBA::BB_GetBadBlockInfo(uint8_t* info) {
  if (info == nullptr || m_BadBlockInfo_p == nullptr) return false;
  const uint32_t active = ::ActiveDUTMaskGet() & 0xFFu;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    if ((active & (1u << s)) && m_table_read[s] == -1) return false;
  std::memcpy(info, m_BadBlockInfo_p, m_dev_blocks);
  return true;
}
