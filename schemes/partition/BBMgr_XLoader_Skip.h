// Scheme "X-Loader Skip": the generic multiple-partition scheme under its
// own name.
#pragma once
#include "schemes/partition/BBMgr_GenericMPF.h"

class BBMgr_XLoader_Skip : public BBMgr_GenericMPF {
 public:
  BBMgr_XLoader_Skip(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                     uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                     FlashProgAPI* flashapi_p, uint8_t dev_width_bits, uint32_t die_area_beg,
                     uint32_t die_img_beg, uint32_t die_area_end, uint32_t die_img_end,
                     uint32_t dev_avail_bytes, uint32_t bb_mark_offset);
  ~BBMgr_XLoader_Skip() override;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
};
