// Scheme "UBIFS Multiple Partition Style": the UBI image-header partitions
// (UbiPartitionMap.h) with the prepared pages taken from image block 0
// (page n + 1 for partition n); extra blocks past the image end are cut,
// image block 0 then going to the device's last block.
#pragma once
#include "schemes/partition/UbiPartitionMap.h"

class BBMgr_UBIFSMPF : public UbiPartitionMap {
 public:
  BBMgr_UBIFSMPF(BB_SCHEME_CTOR_PARAMS) : UbiPartitionMap(BB_SCHEME_CTOR_ARGS, kUbiRules) {}

  static constexpr ubi::UbiRules kUbiRules = ubi::UbiRules();
};
