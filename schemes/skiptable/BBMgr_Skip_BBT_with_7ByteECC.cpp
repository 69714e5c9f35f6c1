#include "schemes/skiptable/BBMgr_Skip_BBT_with_7ByteECC.h"

#include <cstdio>
#include <cstring>

#include "bbm/codec/TableCodes.h"
#include "platform/ose.h"
#include "schemes/partition/QmpPartitionMap.h"

BB_SCHEME_ALIAS("Skip BBT With 7ByteECC", "BBMgr_Skip_BBT_with_7ByteECC", 305, BBMgr_SkipWithBBT7ByteECC)

namespace {

constexpr uint32_t kCodedBytes = 520;  // sector 0's data and spare up to its code
constexpr uint32_t kCodeAt = 520;      // 520..526
constexpr uint32_t kBootMark = 512;    // 0xC9 in the boot page (the image's)
constexpr uint32_t kPageField = 514;   // boot: page of logical 1, 24 bits; table: the other copy
constexpr uint32_t kBlock2Field = 517;
constexpr uint32_t kBlock3Field = 518;
constexpr const char* kNoMemoryLine = "Malloc is not successful.\n";
constexpr const char* kMixed = "Can not put new device and programmed device together!\n";
constexpr const char* kTooLong = "More than 512 bad blocks for the bad block list on DUT%d \n";
constexpr const char* kListHigh = "Bad block list on block %d, beyond the boot page's 255, on DUT%d \n";

int Label(int s) { return int(BadBlockMgr::SocketNumChange(uint32_t(s) + 1)); }

}  // namespace

int BBMgr_SkipWithBBT7ByteECC::ecc_caculator(const uint8_t* data, uint32_t len, uint8_t* ecc) {
  return ecc::table::Bch4Code7(data, len, ecc);
}

BBMgr_SkipWithBBT7ByteECC::~BBMgr_SkipWithBBT7ByteECC() {
  ose::dbgprintf("BBMgr_SkipWithBBT7ByteECC: dtor\n");
  FlashProgAPI* host = m_flashapi_p;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_page_buf_p[s]) host->MemFree(m_page_buf_p[s]);
    if (m_readback_p[s]) host->MemFree(m_readback_p[s]);
  }
  if (m_mark_info_p) host->MemFree(m_mark_info_p);
}

void BBMgr_SkipWithBBT7ByteECC::Initialize() {
  BadBlockMgr::Initialize();
  if (m_dev_word_size != 1) Fail(ERR_CONFIG, LM_HERE, "Current only support 8 bit device.");
  if (m_page_size != 2048 || m_spare_size != 64)
    Fail(ERR_CONFIG, LM_HERE, "Current only support 2048+64 8bit.");
  if (!m_mark_info_p) m_mark_info_p = static_cast<uint8_t*>(HostAlloc(m_dev_blocks, LM_HERE));
  std::memset(m_mark_info_p, 0, m_dev_blocks);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_page_buf_p[s]) {
      m_page_buf_p[s] = static_cast<uint8_t*>(HostAlloc(m_page_tot_sz_bytes, LM_HERE, kNoMemoryLine));
      std::memset(m_page_buf_p[s], 0xFF, m_page_tot_sz_bytes);
    }
    if (!m_readback_p[s]) {
      m_readback_p[s] = static_cast<uint8_t*>(HostAlloc(2 * m_page_tot_sz_bytes, LM_HERE, kNoMemoryLine));
      std::memset(m_readback_p[s], 0xFF, 2 * m_page_tot_sz_bytes);
    }
  }
}

uint32_t BBMgr_SkipWithBBT7ByteECC::ListEntries(int s) const {
  uint32_t n = 0;
  for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
    const uint32_t b = m_bad_blk_list[s][i].block;
    if (b >= 1 && b < m_dev_blocks) ++n;
  }
  return n;
}

void BBMgr_SkipWithBBT7ByteECC::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                            ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
  bool own = false;
  if (blk == 0 || blk == 1)
    own = CreateBootPage(blk, page, bufs);
  else if (blk == 2 || blk == 3)
    own = CreateBBTablePage(blk, page, bufs);
  if (own) mode = DM_SOCKET_BUFFERS;
}

bool BBMgr_SkipWithBBT7ByteECC::CreateBootPage(uint32_t, uint32_t page, uint8_t* bufs[4]) {
  uint32_t p1[4], p2[4], p3[4];
  BlockNumTranslate(1, p1);
  BlockNumTranslate(2, p2);
  BlockNumTranslate(3, p3);
  const uint8_t* image = bufs[0];
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* buf = m_page_buf_p[s];
    std::memcpy(buf, image, m_page_tot_sz_bytes);
    if (page < 8) {
      const uint32_t first = p1[s] * m_pages_per_blk;
      for (int i = 0; i < 3; ++i) buf[kPageField + uint32_t(i)] = uint8_t(first >> (8 * i));
    }
    buf[kBlock2Field] = uint8_t(p2[s]);
    buf[kBlock3Field] = uint8_t(p3[s]);
    if (std::memcmp(buf + kPageField, image + kPageField, 5) == 0) {
      bufs[s] = const_cast<uint8_t*>(image);
      continue;
    }
    ecc_caculator(buf, kCodedBytes, buf + kCodeAt);
    bufs[s] = buf;
  }
  return true;
}

bool BBMgr_SkipWithBBT7ByteECC::CreateBBTablePage(uint32_t blk, uint32_t page, uint8_t* bufs[4]) {
  if (page != 0) return false;
  uint32_t other[4];
  BlockNumTranslate(blk == 2 ? 3 : 2, other);
  const uint8_t* image = bufs[0];
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* buf = m_page_buf_p[s];
    std::memcpy(buf, image, m_page_tot_sz_bytes);
    buf[kPageField] = uint8_t(other[s]);
    buf[kPageField + 1] = uint8_t(other[s] >> 8);
    uint32_t k = 0;
    for (uint32_t i = 0; i < m_bad_blk_listed[s] && k < kListPlaces; ++i) {
      const uint32_t b = m_bad_blk_list[s][i].block;
      if (b < 1 || b >= m_dev_blocks) continue;
      buf[EntryAt(k)] = uint8_t(b);
      buf[EntryAt(k) + 1] = uint8_t(b >> 8);
      ++k;
    }
    bufs[s] = const_cast<uint8_t*>(image);
    if (std::memcmp(buf + kPageField, image + kPageField, 2) != 0 || k > 0) {
      ecc_caculator(buf, kCodedBytes, buf + kCodeAt);
      bufs[s] = buf;
    }
    if (k >= 256) {
      ecc_caculator(buf + kSecondRun, 512, buf + kSecondEcc);
      bufs[s] = buf;
    }
  }
  return true;
}

bool BBMgr_SkipWithBBT7ByteECC::BadBlocksReadNotify() {
  const bool stop = BadBlockMgr::BadBlocksReadNotify();
  if (stop) return stop;
  // The list's places, and the low byte the boot page keeps of its block.
  uint32_t p2[4], p3[4];
  BlockNumTranslate(2, p2);
  BlockNumTranslate(3, p3);
  char line[100];
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (ListEntries(s) > kListPlaces) {
      std::snprintf(line, sizeof line, kTooLong, Label(s));
      qmp::SocketFailReport(m_flashapi_p, line, s);
    } else if (p2[s] > 255 || p3[s] > 255) {
      std::snprintf(line, sizeof line, kListHigh, int(p2[s] > 255 ? p2[s] : p3[s]), Label(s));
      qmp::SocketFailReport(m_flashapi_p, line, s);
    }
  }
  return stop;
}

// ---- read-back ----

int BBMgr_SkipWithBBT7ByteECC::BB_TableQueryPage(int i, int& blk, int& page) {
  if (i < 0 || i > 4) return 0;
  blk = i == 0 ? 0 : int(m_table_blk[i - 1]);
  page = 0;
  return 1;
}

int BBMgr_SkipWithBBT7ByteECC::BB_TableAnalyzeResult(int i, uint16_t** pages) {
  if (i < 0 || i > 4) return 0;
  const uint32_t units = m_page_size + m_spare_size;
  if (i == 0) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      m_table_blk[s] = 2;
      if (pages[s] == nullptr || BBUnitGet(pages[s], kBootMark) != 0x00C9) continue;
      // The boot page's record of logical block 2, kept only when the
      // device has such a block.
      const uint16_t at = BBUnitGet(pages[s], kBlock2Field);
      if (at < m_dev_blocks) m_table_blk[s] = at;
    }
    return 1;
  }
  if (pages[i - 1] != nullptr) std::memcpy(m_readback_p[i - 1], pages[i - 1], 2 * units);
  if (i == 4) BBT_PageAnalyzeResult(m_readback_p);
  return 1;
}

bool BBMgr_SkipWithBBT7ByteECC::BBT_PageAnalyzeResult(uint8_t** pages) {
  std::memset(m_mark_info_p, 0, m_dev_blocks);
  for (bool& f : m_bTableFound) f = false;
  m_found_mask = 0;
  const uint32_t active = ActiveDUTMaskGet();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!(active & (1u << s))) continue;
    const uint16_t* u = reinterpret_cast<const uint16_t*>(pages[s]);
    if (BBUnitGet(u, 512) != 0x00BB || BBUnitGet(u, 513) != 0x00FF) continue;
    m_bTableFound[s] = true;
    m_found_mask = uint8_t(m_found_mask | (1u << s));
    for (uint32_t k = 0; k < kListPlaces; ++k) {
      const uint32_t v = (BBUnitGet(u, EntryAt(k)) & 0xFFu) | (BBUnitGet(u, EntryAt(k) + 1) & 0xFFu) << 8;
      if (v == 0xFFFF || v >= m_dev_blocks) break;
      m_mark_info_p[v] = uint8_t(m_mark_info_p[v] | (1u << s));
    }
  }
  return true;
}

bool BBMgr_SkipWithBBT7ByteECC::BB_GetBadBlockInfo(uint8_t* info) {
  if (m_found_mask == 0 || info == nullptr) return false;
  if (m_found_mask == (ActiveDUTMaskGet() & 0xF)) {
    std::memcpy(info, m_mark_info_p, m_dev_blocks);
    return true;
  }
  m_flashapi_p->EvtLogPost(kMixed);
  Fail(ERR_CONFIG, LM_HERE, kMixed);
}
