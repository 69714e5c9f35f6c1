// Scheme "None": every image block goes to the same block number on every
// socket; bad blocks are ignored.
#pragma once
#include "bbm/BadBlockMgr.h"

class BBMgr_None : public BadBlockMgr {
 public:
  BBMgr_None(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
             uint32_t page_size, uint32_t spare_size, FlashProgAPI* flashapi_p,
             uint8_t dev_width_bits, uint32_t die_area_beg, uint32_t die_img_beg,
             uint32_t die_area_end, uint32_t die_img_end, uint32_t dev_avail_bytes,
             uint32_t bb_mark_offset);
  ~BBMgr_None() override;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  bool BadBlocksReadNotify() override;
};
