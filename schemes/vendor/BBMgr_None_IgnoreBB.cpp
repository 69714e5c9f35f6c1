#include "schemes/vendor/BBMgr_None_IgnoreBB.h"

#include "platform/ose.h"

BB_SCHEME_CLASS("None_IgnoreBB", BBMgr_None_IgnoreBB, 273)

BBMgr_None_IgnoreBB::BBMgr_None_IgnoreBB(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS), m_pBlockMap{nullptr, nullptr, nullptr, nullptr} {
  uint32_t v = 0;
  if (m_flashapi_p->SFValueGet("Bad Block Marker Offset", &v) && v == 1) {
    if (m_page_size != 2048) Fail(ERR_CONFIG, LM_HERE, "Invalid setting for \"BB Marker Offset\"");
    m_bb_mark_offset = 48;
  }
}

BBMgr_None_IgnoreBB::~BBMgr_None_IgnoreBB() {
  ose::dbgprintf("BBMgr_None: dtor\n");
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_pBlockMap[s]) m_flashapi_p->MemFree(m_pBlockMap[s]);
    m_pBlockMap[s] = nullptr;
  }
}

void BBMgr_None_IgnoreBB::Initialize() {
  BadBlockMgr::Initialize();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_pBlockMap[s]) continue;
    m_pBlockMap[s] =
        static_cast<uint32_t*>(HostAlloc(4 * m_dev_blocks, LM_HERE, "No memory for the block maps"));
    for (uint32_t i = 0; i < m_dev_blocks; ++i) m_pBlockMap[s][i] = i;
  }
}

uint32_t BBMgr_None_IgnoreBB::NumBlocksProgGet() {
  return m_dev_blocks < m_img_blocks ? m_dev_blocks : m_img_blocks;
}

void BBMgr_None_IgnoreBB::BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) {
  // The read count is the image's, which may pass the device's end.
  if (logBlk >= m_dev_blocks || m_pBlockMap[0] == nullptr) Fail(ERR_INDEX, LM_HERE, nullptr);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = m_pBlockMap[s][logBlk];
}

bool BBMgr_None_IgnoreBB::BadBlocksReadNotify() {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint32_t* map = m_pBlockMap[s];
    if (map == nullptr) Fail(ERR_CONFIG, LM_HERE, "No memory for the block maps");
    for (uint32_t i = 0; i < m_dev_blocks; ++i) map[i] = i;
    const BadBlkTable* list = m_bad_blk_list[s];
    const uint32_t listed = list ? m_bad_blk_listed[s] : 0;
    for (uint32_t i = 0; i < listed; ++i)
      if (list[i].block < m_dev_blocks) map[list[i].block] = 0;
  }
  return false;
}

void BBMgr_None_IgnoreBB::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                      ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
  if (blk == 0) return;
  if (blk >= m_dev_blocks || m_pBlockMap[0] == nullptr) Fail(ERR_INDEX, LM_HERE, nullptr);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_pBlockMap[s][blk] != 0) continue;
    if (page == 0) ose::dbgprintf("   Drop Block %d, Skt %d\n", int(blk), 4 - s);
    mode = DM_SOCKET_BUFFERS;
    bufs[s] = nullptr;
  }
}
