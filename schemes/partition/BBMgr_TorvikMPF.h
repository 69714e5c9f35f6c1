// Scheme "Torvik Multiple Partition style": a copy of the QMP partition map
// with a 64-entry special-mark table whatever the spare size, no page-size
// test and the "DUT%d" shortage line.
#pragma once
#include "schemes/partition/BBMgr_Qualcomm.h"
#include "schemes/partition/QmpPartitionMap.h"

namespace qmp {
// The descriptor of the Torvik copies.
constexpr QmpMapRules kTorvikRules =
    QmpMapRules().MainSizes(kAnyMainSize).Marks(MarkTable::Template(64)).Failure(kNotEnoughOnDut);
}  // namespace qmp

class BBMgr_TorvikMPF : public QmpPartitionMap<BBMgr_TorvikMPF, BBMgr_Qualcomm, 16> {
 public:
  using QmpPartitionMap::QmpPartitionMap;
  ~BBMgr_TorvikMPF() override;

  static constexpr qmp::QmpMapRules kMapRules = qmp::kTorvikRules;
};
