// Scheme "Skip with Segger Emfile" (317): the plain skip layout for a
// device with on-chip ECC; logical block 0 is programmed with the on-chip
// ECC off on every socket, every other block with it on.
#pragma once
#include "bbm/BBMgr_Skip.h"

class BBMgr_Ship_With_Segger_Emfile : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BlockNumTranslate;

  explicit BBMgr_Ship_With_Segger_Emfile(BB_SCHEME_CTOR_PARAMS);

  // The skip walk from block 0 (error 40 past the device on an active socket).
  void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) override;
  // On-chip ECC per socket (bit s = DUT s) for logical block blk.
  uint32_t QueryExpOnChipECCState(int blk) override;
};
