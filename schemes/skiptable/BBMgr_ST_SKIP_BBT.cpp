#include "schemes/skiptable/BBMgr_ST_SKIP_BBT.h"

#include <cstdio>
#include <cstring>

#include "platform/ose.h"
#include "schemes/parttable/FlashBBT.h"
#include "schemes/skiptable/TablePlacement.h"

BB_SCHEME_CLASS("ST Skip Bad Blocks", BBMgr_ST_SKIP_BBT, 285)

namespace {

constexpr uint32_t kPageData = 2048;
constexpr uint32_t kPageSpare = 64;
constexpr uint32_t kPageBytes = kPageData + kPageSpare;
constexpr const char kAuthor[] = "STMicroelectronics U-Boot (stm24_0120)";  // with its 00: 39 bytes

}  // namespace

// The stored ECC bytes: the encoder's for the sectors as built, but for the
// top four bits of the last byte, which the target's tool leaves set.
const uint8_t BBMgr_ST_SKIP_BBT::kMainSigEcc[32] = {
    0x00, 0x72, 0xDB, 0x19, 0x57, 0xC4, 0x5A, 0xEA, 0x2C, 0x4A, 0x2D, 0x64, 0xF0, 0x28, 0xFA, 0xB5,
    0x1E, 0x24, 0x90, 0xB6, 0x57, 0x51, 0xF8, 0xDF, 0x42, 0x90, 0x1A, 0xBB, 0x5D, 0x55, 0xAB, 0x59};
const uint8_t BBMgr_ST_SKIP_BBT::kMirrorSigEcc[32] = {
    0x71, 0xDF, 0x01, 0x22, 0xB0, 0xE5, 0x80, 0x95, 0x65, 0x7B, 0x4A, 0x5A, 0xA8, 0x9D, 0x02, 0x53,
    0xDD, 0x5A, 0xAF, 0x70, 0xC3, 0xA5, 0x35, 0x3D, 0x76, 0x12, 0x17, 0x07, 0x28, 0x04, 0xCD, 0x05};
const uint8_t BBMgr_ST_SKIP_BBT::kErasedSigEcc[32] = {
    0x4E, 0x58, 0x0C, 0x7D, 0x69, 0x8F, 0x04, 0x46, 0x3C, 0x7C, 0xC2, 0x8E, 0x2A, 0x3E, 0xE1, 0xBA,
    0xEF, 0x92, 0xDD, 0xEC, 0xE5, 0x65, 0x8C, 0xC8, 0x8E, 0xF1, 0x65, 0xC0, 0x03, 0x33, 0xD9, 0x30};

void BBMgr_ST_SKIP_BBT::SignaturePageBuild(uint8_t* page, bool mirror) {
  std::memset(page, 0xFF, kPageBytes);
  std::memcpy(page, mirror ? fbbt::kMirrorPattern : fbbt::kMainPattern, 4);
  page[4] = fbbt::kVersion;
  std::memset(page + 8, 0x10, 8);   // schema, one byte per bank, two sets
  std::memset(page + 16, 0x20, 4);  // ECC bytes per sector
  std::memcpy(page + 20, kAuthor, sizeof kAuthor);
  std::memcpy(page + kSectorBytes, mirror ? kMirrorSigEcc : kMainSigEcc, kEccBytes);
  std::memcpy(page + 2 * kSectorBytes + kEccBytes, kErasedSigEcc, kEccBytes);
}

BBMgr_ST_SKIP_BBT::~BBMgr_ST_SKIP_BBT() {
  ose::dbgprintf("BBMgr_ST_SKIP_BBT: dtor\n");
  FlashProgAPI* host = m_flashapi_p;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    delete[] m_bbt_page_p[s];
    if (m_readback_page_p[s]) host->MemFree(m_readback_page_p[s]);
  }
  delete[] m_bBBT_main_sig;
  delete[] m_bBBT_mirror_sig;
  if (m_mark_info_p) host->MemFree(m_mark_info_p);
}

void BBMgr_ST_SKIP_BBT::Initialize() {
  BadBlockMgr::Initialize();
  FlashProgAPI* host = m_flashapi_p;
  // Two fixed 1 KiB sectors and the signature page's layout.
  if (m_mainarea_sz_bytes != kPageData || m_spare_sz_bytes != kPageSpare) {
    std::snprintf(m_msg_buf, sizeof m_msg_buf, "Pages of %u + %u bytes are not supported, only 2048 + 64.",
                  unsigned(m_mainarea_sz_bytes), unsigned(m_spare_sz_bytes));
    Fail(ERR_CONFIG, LM_HERE, m_msg_buf);
  }
  if (uint64_t(m_dev_blocks) * 2 / 8 > m_mainarea_sz_bytes) {
    std::snprintf(m_msg_buf, sizeof m_msg_buf,
                  "Current only support BBT 1 page,Device block is %d, page main area size is %d\n",
                  int(m_dev_blocks), int(m_mainarea_sz_bytes));
    host->EvtLogPost(m_msg_buf);
    Fail(ERR_CONFIG, LM_HERE, m_msg_buf);
  }
  // The two table blocks are logical blocks of the device.
  if (skiptable::NoTableRoom(m_blk_bad_max, m_dev_blocks)) {
    std::snprintf(m_msg_buf, sizeof m_msg_buf, skiptable::kNoTableRoom, unsigned(m_blk_bad_max));
    Fail(ERR_CONFIG, LM_HERE, m_msg_buf);
  }
  // The signature pages are constants: built (and byte-swapped for a 16-bit
  // device) once.
  for (bool mirror : {false, true}) {
    uint8_t*& sig = mirror ? m_bBBT_mirror_sig : m_bBBT_main_sig;
    if (sig) continue;
    sig = new uint8_t[m_page_sz_bytes];
    SignaturePageBuild(sig, mirror);
    if (m_dev_word_size == 2) SwapEndianBuff(sig, m_page_sz_bytes);
  }
  if (!m_mark_info_p) m_mark_info_p = static_cast<uint8_t*>(HostAlloc(m_dev_blocks, LM_HERE));
  std::memset(m_mark_info_p, 0, m_dev_blocks);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_bbt_page_p[s]) {
      m_bbt_page_p[s] = new uint8_t[m_page_sz_bytes];
      std::memset(m_bbt_page_p[s], 0xFF, m_page_sz_bytes);
    }
    if (!m_readback_page_p[s])
      m_readback_page_p[s] = static_cast<uint8_t*>(HostAlloc(m_page_sz_bytes, LM_HERE));
    m_FoundTableInDevice[s] = false;
  }
  m_mirror_log_blk = m_dev_blocks - m_blk_bad_max;
  m_main_log_blk = m_mirror_log_blk + 1;
  host->BlockEnableSet(1, m_mirror_log_blk, true);
  host->BlockEnableSet(1, m_main_log_blk, true);
  host->BlockEnableCommit();
}

// Up to the main table block, whatever the image's length.
uint32_t BBMgr_ST_SKIP_BBT::NumBlocksProgGet() {
  if (m_main_log_blk == 0) {
    const uint32_t n = m_dev_blocks - m_blk_bad_max + 2;
    return m_img_blocks < n ? m_img_blocks : n;
  }
  return m_main_log_blk + 1;
}

void BBMgr_ST_SKIP_BBT::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                    ImagePageInfo& info) {
  mode = DM_IMAGE_PAGE;
  const bool table = m_main_log_blk != 0 && (blk == m_main_log_blk || blk == m_mirror_log_blk);
  if (!table && blk < m_img_blocks) {
    BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
    return;
  }
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) bufs[s] = nullptr;
  if (!table) return;  // between the image's end and the tables: left out
  if (page == 0) {
    mode = DM_SOCKET_BUFFERS;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) bufs[s] = m_bbt_page_p[s];
  } else if (page == m_pages_per_blk - 1) {
    mode = DM_SOCKET_BUFFERS;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
      bufs[s] = blk == m_main_log_blk ? m_bBBT_main_sig : m_bBBT_mirror_sig;
  }
}

bool BBMgr_ST_SKIP_BBT::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  bool stop = false;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint32_t inLastFour = 0;
    for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i)
      if (m_bad_blk_list[s][i].block + 4 >= m_dev_blocks && m_bad_blk_list[s][i].block < m_dev_blocks)
        ++inLastFour;
    if (inLastFour <= 2) continue;
    std::snprintf(m_msg_buf, sizeof m_msg_buf,
                  "Can't find the block for bad block table in the last 4 blocks on SKT %d. \n",
                  int(SocketNumChange(uint32_t(s) + 1)));
    m_flashapi_p->EvtLogPost(m_msg_buf);
    if (!m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1)) stop = true;
  }
  if (!stop) MapBlocks();
  return stop;
}

void BBMgr_ST_SKIP_BBT::MapBlocks() {
  const uint32_t dataBlocks = m_img_blocks < m_mirror_log_blk ? m_img_blocks : m_mirror_log_blk;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* page = m_bbt_page_p[s];
    std::memset(page, 0xFF, m_page_sz_bytes);
    for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i)
      if (m_bad_blk_list[s][i].block < m_dev_blocks)
        fbbt::PairMarkBad(page, fbbt::EntryLayout::Contiguous(), m_bad_blk_list[s][i].block);
    MakeSpare(page);
    if (m_dev_word_size == 2) SwapEndianBuff(page, m_page_sz_bytes);
    uint32_t top[2];
    if (skiptable::TopTwoGood(*this, s, top) < 2) {
      m_location_main[s] = m_location_mirror[s] = skiptable::kNone;
      skiptable::NoTableBlocksReport(m_flashapi_p, s);
      continue;
    }
    m_location_main[s] = top[0];
    m_location_mirror[s] = top[1];
    const uint32_t hit = skiptable::SkipDataOnTable(*this, s, dataBlocks, top);
    if (hit != skiptable::kNone) skiptable::DataOnTableReport(m_flashapi_p, s, hit);
  }
}

// Two sectors of 1024 data bytes, each followed by its 32 ECC bytes: the
// whole 2112-byte page.
void BBMgr_ST_SKIP_BBT::CalculateECC(uint8_t* page) { GenEccReConstruct(page); }

void BBMgr_ST_SKIP_BBT::SwapEndianBuff(uint8_t* page, uint32_t len) { fbbt::SwapEndianBuff(page, len); }

void BBMgr_ST_SKIP_BBT::Flexmemcpy(uint8_t* dst, uint8_t* src, uint32_t count, uint8_t widthBits) {
  fbbt::Flexmemcpy(*this, dst, src, count, widthBits);
}

// The main table first, then the mirror.
uint32_t BBMgr_ST_SKIP_BBT::GetPreProgBlock(uint32_t i, uint32_t* phys) {
  const bool mirror = i == 1;
  const uint32_t log = mirror ? m_mirror_log_blk : m_main_log_blk;
  BlockNumTranslate(log, phys, 0);
  std::snprintf(m_msg_buf, sizeof m_msg_buf, "PreProgram (BB-table) Block # %d ",
                int(m_dev_blocks - (mirror ? 2 : 1)));
  m_flashapi_p->EvtLogPost(m_msg_buf);
  return log;
}

void BBMgr_ST_SKIP_BBT::BlockNumTranslate(uint32_t logBlk, uint32_t phys[4], uint32_t) {
  if (m_main_log_blk != 0 && (logBlk == m_main_log_blk || logBlk == m_mirror_log_blk)) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
      phys[s] = logBlk == m_main_log_blk ? m_location_main[s] : m_location_mirror[s];
    return;
  }
  BlockNumTranslate_Skip(logBlk, phys, 0);
}

// ---- read-back ----

int BBMgr_ST_SKIP_BBT::BB_InitialHandleBBMark() {
  for (bool& f : m_FoundTableInDevice) f = false;
  if (m_mark_info_p) std::memset(m_mark_info_p, 0, m_dev_blocks);
  return 1;
}

int BBMgr_ST_SKIP_BBT::BB_TableQueryPage(int i, int& blk, int& page) {
  if (i < 0 || i >= 8) return 0;
  blk = int(m_dev_blocks - 1 - uint32_t(i) / 2);
  page = i % 2 == 0 ? 0 : int(m_pages_per_blk - 1);
  return 1;
}

int BBMgr_ST_SKIP_BBT::BB_TableAnalyzeResult(int i, uint16_t** pages) {
  if (i < 0 || i >= 8 || !m_mark_info_p) return 0;
  if (i == 0) BB_InitialHandleBBMark();
  const uint32_t active = ActiveDUTMaskGet();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!(active & (1u << s)) || m_FoundTableInDevice[s] || pages[s] == nullptr) continue;
    uint8_t* rb = m_readback_page_p[s];
    std::memset(rb, 0xFF, m_page_sz_bytes);
    Flexmemcpy(rb, reinterpret_cast<uint8_t*>(pages[s]), 0, 0);
    const uint8_t bit = uint8_t(1u << s);
    if (i % 2 == 0) {
      fbbt::ForEachBadPair(rb, fbbt::EntryLayout{kSectorBytes, kEccBytes}, kPageData, m_dev_blocks,
                           [&](uint32_t b, uint32_t) { m_mark_info_p[b] = uint8_t(m_mark_info_p[b] | bit); });
    } else if (fbbt::SignatureIs(rb, 0, fbbt::kMainPattern)) {
      m_FoundTableInDevice[s] = true;
    } else {
      // The marks just merged came from no valid table.
      for (uint32_t b = 0; b < m_dev_blocks; ++b) m_mark_info_p[b] = uint8_t(m_mark_info_p[b] & ~bit);
    }
  }
  return 1;
}

bool BBMgr_ST_SKIP_BBT::BB_GetBadBlockInfo(uint8_t* info) {
  const uint32_t active = ActiveDUTMaskGet() & 0xF;
  uint32_t reprogrammed = 0;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    if ((active & (1u << s)) && m_FoundTableInDevice[s]) reprogrammed |= 1u << s;
  const uint32_t fresh = active & ~reprogrammed;
  if (fresh == 0 && info != nullptr && m_mark_info_p != nullptr)
    std::memcpy(info, m_mark_info_p, m_dev_blocks);
  if (reprogrammed == 0 || fresh == 0) return fresh == 0 && info != nullptr;
  std::snprintf(m_msg_buf, sizeof m_msg_buf, "BYTE %d will to disable re-program ones\n", int(reprogrammed));
  m_flashapi_p->EvtLogPost(m_msg_buf);
  m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_PROGRAM, uint8_t(reprogrammed), 0, 1);
  return false;
}
