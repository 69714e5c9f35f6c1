#include "bbm/BBMgr_Skip.h"

#include "platform/ose.h"

BB_SCHEME_CLASS("Skip Bad Blocks", BBMgr_Skip, 1)

BBMgr_Skip::~BBMgr_Skip() { ose::dbgprintf("BBMgr_Skip: dtor\n"); }

void BBMgr_Skip::BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) { BlockNumTranslate(logBlk, phys, 0); }

uint32_t BBMgr_Skip::NumBlocksProgGet() {
  const uint32_t usable = m_dev_blocks - m_blk_bad_max;
  return m_img_blocks < usable ? m_img_blocks : usable;
}

uint32_t BBMgr_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Skip::BlockNumTranslate(uint32_t logBlk, uint32_t phys[4], uint32_t startBlk) {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    phys[s] = SkipWalkSocket(s, logBlk, startBlk);
    if (phys[s] >= m_dev_blocks) Fail(ERR_INDEX, LM_HERE, nullptr);
  }
}
