#include "bbm/BBMgr_None.h"

#include "platform/ose.h"

BB_SCHEME_CLASS("None", BBMgr_None, 0)

BBMgr_None::BBMgr_None(BB_SCHEME_CTOR_PARAMS) : BadBlockMgr(BB_SCHEME_CTOR_ARGS) {
  uint32_t v = 0;
  if (m_flashapi_p->SFValueGet("Bad Block Marker Offset", &v) && v == 1) {
    if (m_page_size == 2048)
      m_bb_mark_offset = 48;
    else
      Fail(ERR_CONFIG, LM_HERE, "Invalid setting for \"BB Marker Offset\"");
  }
}

BBMgr_None::~BBMgr_None() { ose::dbgprintf("BBMgr_None: dtor\n"); }

void BBMgr_None::BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = logBlk;
}

uint32_t BBMgr_None::NumBlocksProgGet() { return m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks; }

uint32_t BBMgr_None::NumBlocksReadGet() { return m_img_blocks; }

bool BBMgr_None::BadBlocksReadNotify() { return false; }
