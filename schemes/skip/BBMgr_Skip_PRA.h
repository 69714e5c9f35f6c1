// Scheme "Skip Bad Blocks within PrivateArea": the skip layout over the whole
// device, with only the first "Blocks of Private Area" image blocks written,
// verified and read.
#pragma once
#include "schemes/skip/SkipVariant.h"

class BBMgr_Skip_PRA : public SkipVariant<BBMgr_Skip_PRA> {
 public:
  BBMgr_Skip_PRA(BB_SCHEME_CTOR_PARAMS);

  void Initialize() override;
  // min(image blocks, private-area blocks).
  uint32_t NumBlocksProgGet() override;

  uint32_t m_dwPrivateAreaBlocks;
};
