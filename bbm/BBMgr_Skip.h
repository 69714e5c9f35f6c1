// Scheme "Skip Bad Blocks": logical block n goes to the n-th good block of
// each socket.  Base of most skipping and partition schemes.
#pragma once
#include "bbm/BadBlockMgr.h"

class BBMgr_Skip : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;
  ~BBMgr_Skip() override;

  // Calls the three-argument form with start block 0.
  void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) override;
  // min(image blocks, device blocks - maximum bad blocks), unsigned.
  uint32_t NumBlocksProgGet() override;
  // This object's NumBlocksProgGet().
  uint32_t NumBlocksReadGet() override;

  // Added operation (after the 44 of the base): the skip walk from
  // startBlk; a result at or beyond the device is error 40 on any socket.
  // A subclass that overrides one of the two forms brings the other into
  // its scope (`using BBMgr_Skip::BlockNumTranslate;`).
  virtual void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4], uint32_t startBlk);
};
