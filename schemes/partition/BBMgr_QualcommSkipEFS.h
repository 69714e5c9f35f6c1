// Scheme "Qualcomm MSM EFS Skip": the MSM6100 EFS layout whose gap between
// the code partition and the EFS data continues the code partition's walk
// up to the device FS start (those blocks are erased, not programmed); a
// bad device FS start block is allowed.
#pragma once
#include "schemes/partition/QualcommEfsMap.h"

class BBMgr_QualcommSkipEFS : public QualcommEfsMap {
 public:
  using QualcommEfsMap::QualcommEfsMap;

  static constexpr efs::EfsRules kEfsRules = [] {
    efs::EfsRules r;
    r.checks = efs::Checks::kPaddingTestsStartMayBeBad;
    r.gap = efs::Gap::kCodeWalk;
    return r;
  }();

  bool BadBlocksReadNotify() override { return EfsBadBlocksReadNotify(kEfsRules); }
};
