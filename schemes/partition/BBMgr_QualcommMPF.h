// Scheme "Qualcomm Multiple Partition style": the image laid into up to 16
// host-given partitions ("QMP Partition n Start/End/Length"), bad blocks
// skipped inside each partition per socket, the blocks without data left
// unprogrammed, and a special bad-block-mark table for the scan.  The
// template of the partition-map copies: its descriptor is the default one.
#pragma once
#include "schemes/partition/BBMgr_Qualcomm.h"
#include "schemes/partition/QmpPartitionMap.h"

class BBMgr_QualcommMPF : public QmpPartitionMap<BBMgr_QualcommMPF, BBMgr_Qualcomm, 16> {
 public:
  using QmpPartitionMap::QmpPartitionMap;
  ~BBMgr_QualcommMPF() override;

  static constexpr qmp::QmpMapRules kMapRules = qmp::QmpMapRules();
};
