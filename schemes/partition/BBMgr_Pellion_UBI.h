// Scheme "BBM_Pellion_UBI": the 256-partition map with a boundary block
// ("MTD1 Start block", the device's size when not given).  Partitions that
// start at or after the boundary never fail a socket for lack of room; in
// every partition the logical blocks that bad blocks push beyond its end
// have no physical block, and their pages are left out on that socket.
// Main areas of 512 to 8192 bytes; a table entry per spare byte.
#pragma once
#include "schemes/partition/BBMgr_Pellion.h"

class BBMgr_Pellion_UBI : public QmpPartitionMap<BBMgr_Pellion_UBI, BBMgr_Qualcomm, 256> {
 public:
  using QmpPartitionMap::QmpPartitionMap;
  ~BBMgr_Pellion_UBI() override;

  static constexpr qmp::QmpMapRules kMapRules =
      qmp::kPellionRules.MainSizes(qmp::kMain512 | qmp::kMain2048 | qmp::kMain4096 | qmp::kMain8192)
          .Marks(qmp::MarkTable::Template())
          .Unmapped(/*identity=*/false, /*mapPastEnd=*/false);

  void Initialize() override;
  bool BadBlocksReadNotify() override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  bool PartitionMayFail(uint32_t p) const { return m_dwDevicePartitionStartBlock[p] < m_MTD1_StartBLK; }

  // "MTD1 Start block" .. "MTD4 Start block"; only the first takes part in
  // the mapping.
  uint32_t m_MTD1_StartBLK = m_dev_blocks;
  uint32_t m_MTD2_StartBLK = 0;
  uint32_t m_MTD3_StartBLK = 0;
  uint32_t m_MTD4_StartBLK = 0;

 private:
  // Sockets already failed for a page with data that had no block.
  uint8_t m_dropped_reported = 0;
};
