#include "schemes/partition/BBMgr_QMP_BRCM_ECC.h"

#include "platform/ose.h"

BB_SCHEME_REGISTRATION("QMP with BRCM ECC", "BBMgr_QMP_BRCM_ECC", 231, BBMgr_QMP_BRCM_ECC::Construct)

BBMgr_QMP_BRCM_ECC::BBMgr_QMP_BRCM_ECC(uint32_t dev_blocks, uint32_t img_blocks,
                                       uint32_t pages_per_blk, uint32_t blk_bad_max,
                                       uint32_t page_size, uint32_t spare_size,
                                       FlashProgAPI* flashapi_p, uint8_t dev_width_bits,
                                       uint32_t die_area_beg, uint32_t die_img_beg,
                                       uint32_t die_area_end, uint32_t die_img_end,
                                       uint32_t dev_avail_bytes, uint32_t bb_mark_offset)
    : BBMgr_QualcommMPF(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                        flashapi_p, dev_width_bits, die_area_beg, die_img_beg, die_area_end,
                        die_img_end, dev_avail_bytes, bb_mark_offset) {
  ose::dbgprintf("BBMgr_QMP_BRCM_ECC construct\n");
}

BBMgr_QMP_BRCM_ECC::~BBMgr_QMP_BRCM_ECC() { ose::dbgprintf("BBMgr_QMP_BRCM_ECC Destruct()\n"); }

BadBlockMgr* BBMgr_QMP_BRCM_ECC::Construct(BB_SCHEME_PARAMS* p) {
  return new (ALIGNED_BUF_POOL) BBMgr_QMP_BRCM_ECC(
      p->dev_blocks, p->img_blocks, p->pages_per_blk, p->blk_bad_max, p->page_size, p->spare_size,
      p->flashapi_p, p->dev_width_bits, p->die_area_beg, p->die_img_beg, p->die_area_end,
      p->die_img_end, p->dev_avail_bytes, 0);
}

void BBMgr_QMP_BRCM_ECC::Initialize() {
  ose::dbgprintf("BBMgr_QMP_BRCM_ECC Initialize()\n");
  BBMgr_QualcommMPF::Initialize();
}
