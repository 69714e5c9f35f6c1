// Scheme "Skip With ReedSolomonECC": "Skip Bad Blocks" with one logical
// block more, skipped like every other; it computes no ECC and rewrites
// nothing, whatever its name says.
#pragma once
#include "schemes/skip/ExtraBlockSkip.h"

class BBMgr_Skip_With_ReedSolomonECC : public ExtraBlockSkip {
 public:
  static constexpr ExtraBlockRules kRules = ExtraBlockRules().SkippedExtraBlock().AllOnesMarkPos(0).InitLine(
      "BBMgr_Skip_With_Hamming_ECC::Initialize\n");
  BBMgr_Skip_With_ReedSolomonECC(BB_SCHEME_CTOR_PARAMS) : ExtraBlockSkip(kRules, BB_SCHEME_CTOR_ARGS) {}
  ~BBMgr_Skip_With_ReedSolomonECC() override;
};
