// Scheme "Block 0 Only": only block 0 stays in the program list (the
// device's last block keeps the host's setting); no blocks are held back
// for bad ones.
#pragma once
#include "bbm/BBMgr_Skip.h"

class BBMgr_Block0OnlyType : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;

  void Initialize() override;
  // min(image blocks, device blocks).
  uint32_t NumBlocksProgGet() override;
};
