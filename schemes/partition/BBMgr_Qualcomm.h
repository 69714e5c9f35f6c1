// Scheme "Qualcomm MSM6100 style": the skip scheme with an empty
// NewImageDataNotify.  Base of the multiple-partition family.
#pragma once
#include "bbm/BBMgr_Skip.h"

class BBMgr_Qualcomm : public BBMgr_Skip {
 public:
  BBMgr_Qualcomm(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                 uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                 FlashProgAPI* flashapi_p, uint8_t dev_width_bits, uint32_t die_area_beg,
                 uint32_t die_img_beg, uint32_t die_area_end, uint32_t die_img_end,
                 uint32_t dev_avail_bytes, uint32_t bb_mark_offset);
  ~BBMgr_Qualcomm() override;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void NewImageDataNotify() override;
};
