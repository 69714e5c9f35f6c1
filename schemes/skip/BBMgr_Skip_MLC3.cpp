#include "schemes/skip/BBMgr_Skip_MLC3.h"

#include <cstring>
#include <new>

#include "platform/ose.h"

BB_SCHEME_CLASS("Skip bad blocks MLC3", BBMgr_Skip_MLC3, 139)

BBMgr_Skip_MLC3::BBMgr_Skip_MLC3(BB_SCHEME_CTOR_PARAMS)
    : SkipVariant(BB_SCHEME_CTOR_ARGS), m_pBlankPage(new (std::nothrow) uint8_t[m_page_sz_bytes]) {
  if (m_pBlankPage == nullptr) Fail(ERR_CONFIG, LM_HERE, "Malloc is not successful.");
  std::memset(m_pBlankPage, 0xFF, m_page_sz_bytes);
}

BBMgr_Skip_MLC3::~BBMgr_Skip_MLC3() {
  delete[] m_pBlankPage;
  m_pBlankPage = nullptr;
  ose::dbgprintf("BBMgr_Skip_MLC3: dtor\n");
}

void BBMgr_Skip_MLC3::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                  ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
  mode = DM_IMAGE_PAGE;
  const int* op = m_flashapi_p->CurrentOpGet();
  if (op == nullptr || *op != kProgramOp || std::memcmp(bufs[0], m_pBlankPage, m_page_sz_bytes) != 0) return;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) bufs[s] = nullptr;
  ose::dbgprintf("Page Skip on Blk = %d, Page = %d\n", int(blk), int(page));
}
