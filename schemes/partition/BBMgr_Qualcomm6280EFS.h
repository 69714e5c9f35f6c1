// Scheme "Qualcomm MSM6280 EFS style": the MSM6100 EFS layout with one
// socket test, all of the socket's bad blocks against the maximum and the
// padding; a bad device FS start block moves the EFS area to the next good
// block.
#pragma once
#include "schemes/partition/BBMgr_QualcommEFS.h"

class BBMgr_Qualcomm6280EFS : public BBMgr_QualcommEFS {
 public:
  using BBMgr_QualcommEFS::BBMgr_QualcommEFS;

  static constexpr efs::EfsRules kEfsRules = [] {
    efs::EfsRules r;
    r.checks = efs::Checks::kReservedArray;
    return r;
  }();

  bool BadBlocksReadNotify() override { return EfsBadBlocksReadNotify(kEfsRules); }
};
