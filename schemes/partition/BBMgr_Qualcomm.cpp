#include "schemes/partition/BBMgr_Qualcomm.h"

#include "platform/ose.h"

BB_SCHEME_REGISTRATION("Qualcomm MSM6100 style", "BBMgr_Qualcomm", 6, BBMgr_Qualcomm::Construct)

BBMgr_Qualcomm::BBMgr_Qualcomm(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                               uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                               FlashProgAPI* flashapi_p, uint8_t dev_width_bits,
                               uint32_t die_area_beg, uint32_t die_img_beg, uint32_t die_area_end,
                               uint32_t die_img_end, uint32_t dev_avail_bytes,
                               uint32_t bb_mark_offset)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                 flashapi_p, dev_width_bits, die_area_beg, die_img_beg, die_area_end, die_img_end,
                 dev_avail_bytes, bb_mark_offset) {}

BBMgr_Qualcomm::~BBMgr_Qualcomm() { ose::dbgprintf("BBMgr_Qualcomm: dtor\n"); }

BadBlockMgr* BBMgr_Qualcomm::Construct(BB_SCHEME_PARAMS* p) {
  return new (ALIGNED_BUF_POOL)
      BBMgr_Qualcomm(p->dev_blocks, p->img_blocks, p->pages_per_blk, p->blk_bad_max, p->page_size,
                     p->spare_size, p->flashapi_p, p->dev_width_bits, p->die_area_beg,
                     p->die_img_beg, p->die_area_end, p->die_img_end, p->dev_avail_bytes, 0);
}

void BBMgr_Qualcomm::NewImageDataNotify() {}
