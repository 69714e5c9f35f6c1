// Scheme "Multi bad block scheme multi partition style" (243): partitions
// 0..BBS 0 without skipping (a bad block is a hole), BBS 0 + 1..BBS 1 in
// aligned pairs (a pair with a bad block is a hole of two), the rest with bad
// blocks skipped inside the partition; the job's special bad-block marks are
// honoured.
#pragma once
#include "schemes/partition/MbbsPartitionMap.h"

class BBMgr_MBBS_MPF : public MbbsPartitionMap<BBMgr_MBBS_MPF> {
 public:
  using MbbsPartitionMap::MbbsPartitionMap;
  ~BBMgr_MBBS_MPF() override;

  static constexpr qmp::QmpMapRules kMapRules = qmp::QmpMapRules();

  void Initialize() override;
  bool BadBlocksReadNotify() override;
  void MapBlocks();

  uint32_t m_dwBBSPartition[2] = {0, 1};
};
