// Scheme "Skip Bad Blocks": logical block n goes to the n-th good block of
// each socket.  Base of most skipping and partition schemes.
#pragma once
#include "bbm/BadBlockMgr.h"

class BBMgr_Skip : public BadBlockMgr {
 public:
  BBMgr_Skip(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
             uint32_t page_size, uint32_t spare_size, FlashProgAPI* flashapi_p,
             uint8_t dev_width_bits, uint32_t die_area_beg, uint32_t die_img_beg,
             uint32_t die_area_end, uint32_t die_img_end, uint32_t dev_avail_bytes,
             uint32_t bb_mark_offset);
  ~BBMgr_Skip() override;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  // Calls the three-argument form with start block 0.
  void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) override;
  // min(image blocks, device blocks - maximum bad blocks), unsigned.
  uint32_t NumBlocksProgGet() override;
  // This object's NumBlocksProgGet().
  uint32_t NumBlocksReadGet() override;

  // Added operation (after the 44 of the base): the skip walk from
  // startBlk; a result at or beyond the device is error 40 on any socket.
  virtual void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4], uint32_t startBlk);
};
