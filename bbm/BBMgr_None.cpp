#include "bbm/BBMgr_None.h"

#include "platform/ose.h"

BB_SCHEME_REGISTRATION("None", "BBMgr_None", 0, BBMgr_None::Construct)

BBMgr_None::BBMgr_None(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                       uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                       FlashProgAPI* flashapi_p, uint8_t dev_width_bits, uint32_t die_area_beg,
                       uint32_t die_img_beg, uint32_t die_area_end, uint32_t die_img_end,
                       uint32_t dev_avail_bytes, uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                  flashapi_p, dev_width_bits, die_area_beg, die_img_beg, die_area_end, die_img_end,
                  dev_avail_bytes, bb_mark_offset) {
  uint32_t v = 0;
  if (m_flashapi_p->SFValueGet("Bad Block Marker Offset", &v) && v == 1) {
    if (m_page_size == 2048)
      m_bb_mark_offset = 48;
    else
      Fail(ERR_CONFIG, __LINE__, "Invalid setting for \"BB Marker Offset\"");
  }
}

BBMgr_None::~BBMgr_None() { ose::dbgprintf("BBMgr_None: dtor\n"); }

BadBlockMgr* BBMgr_None::Construct(BB_SCHEME_PARAMS* p) {
  return new (ALIGNED_BUF_POOL)
      BBMgr_None(p->dev_blocks, p->img_blocks, p->pages_per_blk, p->blk_bad_max, p->page_size,
                 p->spare_size, p->flashapi_p, p->dev_width_bits, p->die_area_beg, p->die_img_beg,
                 p->die_area_end, p->die_img_end, p->dev_avail_bytes, 0);
}

void BBMgr_None::BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = logBlk;
}

uint32_t BBMgr_None::NumBlocksProgGet() { return m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks; }

uint32_t BBMgr_None::NumBlocksReadGet() { return m_img_blocks; }

bool BBMgr_None::BadBlocksReadNotify() { return false; }
