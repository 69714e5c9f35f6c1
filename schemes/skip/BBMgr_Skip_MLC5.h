// Scheme "Skip bad blocks MLC5": "Skip bad blocks MLC2" under its own name and id
// (pages 4 to 9, 126 and 127 of logical block 0 left unprogrammed).
#pragma once
#include "schemes/skip/BBMgr_Skip_MLC2.h"

class BBMgr_Skip_MLC5 : public MlcBlock0Skip<BBMgr_Skip_MLC5> {
 public:
  // The pages of "Skip bad blocks MLC2".
  static constexpr const uint32_t (&kLeftOut)[8] = BBMgr_Skip_MLC2::kLeftOut;
  using MlcBlock0Skip::MlcBlock0Skip;
  ~BBMgr_Skip_MLC5() override;
};
