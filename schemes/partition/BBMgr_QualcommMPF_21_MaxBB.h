// Scheme "QMP v2.1 with Max Bad Blocks": the v2.1 partition map with a limit
// of bad blocks per partition ("QMP Partition %d Attribute"); only the
// active sockets are mapped, and a partition beyond its reserve or its limit
// fails the socket ("Skt%d").
#pragma once
#include "schemes/partition/QmpV21PartitionMap.h"

class BBMgr_QualcommMPF_21_MaxBB : public QmpV21PartitionMap<BBMgr_QualcommMPF_21_MaxBB> {
 public:
  using QmpV21PartitionMap::QmpV21PartitionMap;
  ~BBMgr_QualcommMPF_21_MaxBB() override;

  static constexpr qmp::V21Rules kV21Rules =
      qmp::V21Rules().Failure("Not enough blocks in partition %d on Skt%d \n").ActiveSocketsOnly();

  void PartitionExtraRead(uint32_t i);
  void PartitionChecks(int s, uint32_t i, const std::vector<uint32_t>& bad);

  std::vector<uint32_t> m_dwPartitionMaxBB;  // bad blocks allowed per partition
};
