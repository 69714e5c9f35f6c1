// Scheme "Skip with Partition style" (id 66): up to 28 partitions from the
// job, bad blocks skipped inside each, the blocks without data and those
// outside every partition left unprogrammed, and the special-mark table.
#pragma once
#include "schemes/skip/SkipPartitionMap.h"

class BBMgr_SkipMPF : public SkipPartitionMap<BBMgr_SkipMPF, 28> {
 public:
  static constexpr skipmpf::SkipMapRules kRules = skipmpf::SkipMapRules();  // the template
  using SkipPartitionMap::SkipPartitionMap;
  ~BBMgr_SkipMPF() override;
};
