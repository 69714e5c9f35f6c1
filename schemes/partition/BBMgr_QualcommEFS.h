// Scheme "Qualcomm MSM6100 EFS style": a boot/code partition and an EFS
// area at a fixed device block (see QualcommEfsMap.h); a socket fails when
// it has too many bad blocks, when its device FS start block is bad, or when
// the bad blocks up to that block exceed the padding.
#pragma once
#include "schemes/partition/QualcommEfsMap.h"

class BBMgr_QualcommEFS : public QualcommEfsMap {
 public:
  using QualcommEfsMap::QualcommEfsMap;

  static constexpr efs::EfsRules kEfsRules = efs::EfsRules();

  bool BadBlocksReadNotify() override { return EfsBadBlocksReadNotify(kEfsRules); }
};
