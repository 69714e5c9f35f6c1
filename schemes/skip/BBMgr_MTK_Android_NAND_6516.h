// Scheme "MTK Android Nand Writer 6516": the skip layout of "Skip Bad
// Blocks" and one logical block more, the re-mark block, on the device's
// last block of every socket (see ExtraBlockSkip.h for its pages).
#pragma once
#include "schemes/skip/ExtraBlockSkip.h"

class BBMgr_MTK6516 : public ExtraBlockSkip {
 public:
  static constexpr ExtraBlockRules kRules = ExtraBlockRules();  // the template
  BBMgr_MTK6516(BB_SCHEME_CTOR_PARAMS) : ExtraBlockSkip(kRules, BB_SCHEME_CTOR_ARGS) {}
  ~BBMgr_MTK6516() override;
};
