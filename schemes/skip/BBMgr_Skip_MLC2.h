// Scheme "Skip bad blocks MLC2": the skip layout with pages 4 to 9, 126 and 127 of logical
// block 0 left unprogrammed.
#pragma once
#include "schemes/skip/MlcSkip.h"

class BBMgr_Skip_MLC2 : public MlcBlock0Skip<BBMgr_Skip_MLC2> {
 public:
  static constexpr uint32_t kLeftOut[] = {4, 5, 6, 7, 8, 9, 126, 127};
  using MlcBlock0Skip::MlcBlock0Skip;
  ~BBMgr_Skip_MLC2() override;
};
