// Scheme "Torvik Multiple Partition V2 style": the Torvik copy of the QMP
// partition map where, from the fifth partition on, the job gives how many
// pages of a partition hold data ("QMP Partition %d validpagecnt"); the
// pages of the partition's last image block beyond that count are left
// unprogrammed on every socket.  Reading is not limited by the count.
#pragma once
#include "schemes/partition/BBMgr_TorvikMPF.h"

class BBMgr_TorvikMPF_V2 : public QmpPartitionMap<BBMgr_TorvikMPF_V2, BBMgr_Qualcomm, 16> {
 public:
  // Partitions before this index never have a valid page count.
  static constexpr uint32_t kFirstCountedPartition = 4;

  using QmpPartitionMap::QmpPartitionMap;
  ~BBMgr_TorvikMPF_V2() override;

  static constexpr qmp::QmpMapRules kMapRules = qmp::kTorvikRules;

  void Initialize() override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;

  // Pages of partition p holding data, from its first image page (p from 4
  // to m_dwUsedPartitions - 1).
  uint32_t m_dwPartitionValidPageCnt[16] = {};
  // Leading used partitions (0..16).
  uint32_t m_dwUsedPartitions = 0;
  // Entry p names partition p's count: "QMP Partition %d validpagecnt" with p + 1.
  char* m_pszPartitionValidPageCntName[16] = {};

 private:
  char m_szValidPageCntName[16][32] = {};
};
