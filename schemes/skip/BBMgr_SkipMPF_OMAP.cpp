#include "schemes/skip/BBMgr_SkipMPF_OMAP.h"

BB_SCHEME_CLASS("Skip with Partition style", BBMgr_SkipMPF_OMAP, 120)

BBMgr_SkipMPF_OMAP::BBMgr_SkipMPF_OMAP(BB_SCHEME_CTOR_PARAMS)
    : SkipPartitionMap(BB_SCHEME_CTOR_ARGS),
      m_dwMainAreaBytes(m_dev_word_size * m_page_size),
      m_dwSpareAreaBytes(m_dev_word_size * m_spare_size),
      m_dwPageBytes(m_dwMainAreaBytes + m_dwSpareAreaBytes),
      m_pWorkSpace(nullptr) {}

BBMgr_SkipMPF_OMAP::~BBMgr_SkipMPF_OMAP() { ose::dbgprintf("BBMgr_SkipMPF_OMAP: dtor\n"); }

void BBMgr_SkipMPF_OMAP::Initialize() {
  SkipPartitionMap::Initialize();
  void* ws = nullptr;
  const uint32_t size = m_flashapi_p->WorkSpaceGet(&ws);
  const uint64_t block = uint64_t(m_dwPageBytes) * m_pages_per_blk;
  // The copy of block 0 must fit the work space.
  if (ws == nullptr || size < block)
    Fail(ERR_WORKSPACE, LM_HERE, "Work Space not large enough, check Database !!!");
  m_pWorkSpace = static_cast<uint8_t*>(ws);
  m_flashapi_p->ImageBufGet(0, &m_pWorkSpace, uint32_t(block));
}

void BBMgr_SkipMPF_OMAP::SourcePage(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                    ImagePageInfo& info) {
  if (m_dwNumPartitions == 0 || blk > m_dwDevicePartitionEndBlock[0] || page >= m_pages_per_blk) {
    BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
    return;
  }
  mode = DM_SOCKET_BUFFERS;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) bufs[s] = m_pWorkSpace + page * m_page_sz_bytes;
}
