// Scheme "Qualcomm Multiple Partition v2.1": the v2.1 partition map as its
// descriptor's defaults give it (a partition count and a data offset from the
// job, 0-based partition parameters, the "DUT%d" shortage line).  Also the
// first part of the composite scheme 279, which builds it by id.
#pragma once
#include "schemes/partition/QmpV21PartitionMap.h"

class BBMgr_QualcommMPF_21 : public QmpV21PartitionMap<BBMgr_QualcommMPF_21> {
 public:
  using QmpV21PartitionMap::QmpV21PartitionMap;
  ~BBMgr_QualcommMPF_21() override;

  static constexpr qmp::V21Rules kV21Rules = qmp::V21Rules();
};
