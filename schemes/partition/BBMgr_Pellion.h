// Scheme "BBM_Pellion": the QMP partition map over 256 partitions
// ("QMP Partition %d ..." with 1..256), the special-mark table of the copies
// that know three page sizes, and the "SKT %d" shortage line.
#pragma once
#include "schemes/partition/BBMgr_ZoltaPVQMPF.h"

namespace qmp {
// The 256-partition copies' names.
constexpr QmpMapRules kPellionRules = kThreePageSizesRules.NameFormats(
    "QMP Partition %d Start", "QMP Partition %d End", "QMP Partition %d Length");
}  // namespace qmp

class BBMgr_Pellion : public QmpPartitionMap<BBMgr_Pellion, BBMgr_Qualcomm, 256> {
 public:
  using QmpPartitionMap::QmpPartitionMap;
  ~BBMgr_Pellion() override;

  static constexpr qmp::QmpMapRules kMapRules = qmp::kPellionRules;
};
