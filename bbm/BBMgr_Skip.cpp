#include "bbm/BBMgr_Skip.h"

#include "platform/ose.h"

BB_SCHEME_REGISTRATION("Skip Bad Blocks", "BBMgr_Skip", 1, BBMgr_Skip::Construct)

BBMgr_Skip::BBMgr_Skip(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                       uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                       FlashProgAPI* flashapi_p, uint8_t dev_width_bits, uint32_t die_area_beg,
                       uint32_t die_img_beg, uint32_t die_area_end, uint32_t die_img_end,
                       uint32_t dev_avail_bytes, uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                  flashapi_p, dev_width_bits, die_area_beg, die_img_beg, die_area_end, die_img_end,
                  dev_avail_bytes, bb_mark_offset) {}

BBMgr_Skip::~BBMgr_Skip() { ose::dbgprintf("BBMgr_Skip: dtor\n"); }

BadBlockMgr* BBMgr_Skip::Construct(BB_SCHEME_PARAMS* p) {
  return new (ALIGNED_BUF_POOL)
      BBMgr_Skip(p->dev_blocks, p->img_blocks, p->pages_per_blk, p->blk_bad_max, p->page_size,
                 p->spare_size, p->flashapi_p, p->dev_width_bits, p->die_area_beg, p->die_img_beg,
                 p->die_area_end, p->die_img_end, p->dev_avail_bytes, 0);
}

void BBMgr_Skip::BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) { BlockNumTranslate(logBlk, phys, 0); }

uint32_t BBMgr_Skip::NumBlocksProgGet() {
  const uint32_t usable = m_dev_blocks - m_blk_bad_max;
  return m_img_blocks < usable ? m_img_blocks : usable;
}

uint32_t BBMgr_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Skip::BlockNumTranslate(uint32_t logBlk, uint32_t phys[4], uint32_t startBlk) {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    phys[s] = SkipWalkSocket(s, logBlk, startBlk);
    if (phys[s] >= m_dev_blocks) Fail(ERR_INDEX, __LINE__, nullptr);
  }
}
