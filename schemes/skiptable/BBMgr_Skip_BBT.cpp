#include "schemes/skiptable/BBMgr_Skip_BBT.h"

#include <cstring>

#include "platform/ose.h"

BB_SCHEME_CLASS("Skip BBT", BBMgr_Skip_BBT, 247)

BBMgr_Skip_BBT::~BBMgr_Skip_BBT() {
  ose::dbgprintf("BBMgr_Skip_BBT: dtor\n");
  FlashProgAPI* host = m_flashapi_p;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_wBlockMap_p[s]) host->MemFree(m_wBlockMap_p[s]);
    if (m_map_page_p[s]) host->MemFree(m_map_page_p[s]);
  }
  if (m_erased_page_p) host->MemFree(m_erased_page_p);
}

uint8_t* BBMgr_Skip_BBT::ErasedBuffer(uint32_t bytes, int line, const char* file) {
  void* p = HostAlloc(bytes, line, file);
  std::memset(p, 0xFF, bytes);
  return static_cast<uint8_t*>(p);
}

void BBMgr_Skip_BBT::Initialize() {
  BadBlockMgr::Initialize();
  FlashProgAPI* host = m_flashapi_p;
  m_dwUserBlocks = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
  uint32_t end = m_dev_blocks;
  if (!host->SFValueGet("Special partition end block", &end)) end = m_dev_blocks;
  m_wSpecialPartEnd = uint16_t(end);
  for (uint32_t b = m_wSpecialPartEnd; b < m_dev_blocks; ++b) host->BlockEnableSet(1, b, false);
  host->BlockEnableSet(1, 0, true);
  host->BlockEnableCommit();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_wBlockMap_p[s])
      m_wBlockMap_p[s] = reinterpret_cast<uint16_t*>(ErasedBuffer(2 * m_dwUserBlocks + 2, LM_HERE));
    if (!m_map_page_p[s]) m_map_page_p[s] = ErasedBuffer(m_page_tot_sz_bytes + 100, LM_HERE);
  }
  if (!m_erased_page_p) m_erased_page_p = ErasedBuffer(m_page_tot_sz_bytes, LM_HERE);
}

uint32_t BBMgr_Skip_BBT::NumBlocksProgGet() {
  const uint32_t u = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
  return m_img_blocks < u ? m_img_blocks : u;
}

uint32_t BBMgr_Skip_BBT::LastTablePage() const {
  const uint32_t e = EntriesPerPage();
  return e == 0 ? 0 : (m_dwUserBlocks + 1 + e - 1) / e - 1;
}

void BBMgr_Skip_BBT::TablePageBuild(int s, uint32_t p) {
  uint8_t* page = m_map_page_p[s];
  std::memset(page, 0xFF, m_page_tot_sz_bytes);
  const uint32_t e = EntriesPerPage();
  // The socket's table holds entries 0 .. U - 1 - n.
  const uint32_t n = m_bad_blk_listed[s];
  const uint32_t entries = m_dwUserBlocks > n ? m_dwUserBlocks - n : 0;
  for (uint32_t i = p * e; i < (p + 1) * e && i < entries; ++i) {
    const uint16_t v = m_wBlockMap_p[s][i];
    page[2 * (i - p * e)] = uint8_t(v >> 8);
    page[2 * (i - p * e) + 1] = uint8_t(v);
  }
}

void BBMgr_Skip_BBT::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                 ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
  mode = DM_IMAGE_PAGE;
  if (blk != 0) return;
  mode = DM_SOCKET_BUFFERS;
  const bool table = page <= LastTablePage();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (table) TablePageBuild(s, page);
    bufs[s] = table ? m_map_page_p[s] : m_erased_page_p;
  }
}

bool BBMgr_Skip_BBT::BadBlocksReadNotify() {
  const bool stop = BadBlockMgr::BadBlocksReadNotify();
  uint32_t phys[4];
  for (uint32_t i = 0; i < m_dwUserBlocks; ++i) {
    BBMgr_Skip::BlockNumTranslate(i, phys, 0);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) m_wBlockMap_p[s][i] = uint16_t(phys[s]);
  }
  return stop;
}
