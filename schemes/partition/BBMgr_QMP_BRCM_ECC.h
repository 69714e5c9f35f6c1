// Scheme "QMP with BRCM ECC": the QMP partition map unchanged, with debug
// lines of its own.  It writes no ECC.
#pragma once
#include "schemes/partition/BBMgr_QualcommMPF.h"

class BBMgr_QMP_BRCM_ECC : public BBMgr_QualcommMPF {
 public:
  BBMgr_QMP_BRCM_ECC(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                     uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                     FlashProgAPI* flashapi_p, uint8_t dev_width_bits, uint32_t die_area_beg,
                     uint32_t die_img_beg, uint32_t die_area_end, uint32_t die_img_end,
                     uint32_t dev_avail_bytes, uint32_t bb_mark_offset);
  ~BBMgr_QMP_BRCM_ECC() override;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
};
