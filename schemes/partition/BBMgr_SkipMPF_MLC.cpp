#include "schemes/partition/BBMgr_SkipMPF_MLC.h"

#include <cstring>
#include <new>

#include "platform/ose.h"

BB_SCHEME_CLASS("Multiple Parition Skip for MLC", BBMgr_SkipMPF_MLC, 153)

BBMgr_SkipMPF_MLC::BBMgr_SkipMPF_MLC(BB_SCHEME_CTOR_PARAMS)
    : QmpPartitionMap(BB_SCHEME_CTOR_ARGS), m_pBlankPage(nullptr) {
  m_pBlankPage = new (std::nothrow) uint8_t[m_page_sz_bytes];
  if (m_pBlankPage == nullptr) Fail(ERR_CONFIG, LM_HERE, "Malloc is not successful.");
  std::memset(m_pBlankPage, 0xFF, m_page_sz_bytes);
}

BBMgr_SkipMPF_MLC::~BBMgr_SkipMPF_MLC() {
  delete[] m_pBlankPage;
  m_pBlankPage = nullptr;
}

void BBMgr_SkipMPF_MLC::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                    ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
  const int* op = m_flashapi_p->CurrentOpGet();
  if (op == nullptr || *op != 3) return;  // verify and read see the page as it is
  // The whole page, on either bus width: a page with data in its second
  // half is programmed.
  if (std::memcmp(bufs[0], m_pBlankPage, m_page_sz_bytes) != 0) return;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) bufs[s] = nullptr;
  ose::dbgprintf("Page Skip on Blk = %d, Page = %d\n", int(blk), int(page));
}
