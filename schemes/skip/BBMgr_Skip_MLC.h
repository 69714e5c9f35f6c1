// Scheme "Skip Bad Blocks for MLC": the skip layout with pages 2 to 5, 126 and 127 of logical
// block 0 left unprogrammed.
#pragma once
#include "schemes/skip/MlcSkip.h"

class BBMgr_Skip_MLC : public MlcBlock0Skip<BBMgr_Skip_MLC> {
 public:
  static constexpr uint32_t kLeftOut[] = {2, 3, 4, 5, 126, 127};
  using MlcBlock0Skip::MlcBlock0Skip;
  ~BBMgr_Skip_MLC() override;
};
