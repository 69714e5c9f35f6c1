// Scheme "Skip with mixed ECC": the QMP partition map without a special
// bad-block-mark table; the devices' on-chip ECC is off for the blocks
// below the start of partition 2 and on from there.
#pragma once
#include "schemes/partition/BBMgr_Qualcomm.h"
#include "schemes/partition/QmpPartitionMap.h"

class BBMgr_Skip_MixedECC : public QmpPartitionMap<BBMgr_Skip_MixedECC, BBMgr_Qualcomm, 16> {
 public:
  using QmpPartitionMap::QmpPartitionMap;

  static constexpr qmp::QmpMapRules kMapRules = qmp::QmpMapRules().Marks(qmp::MarkTable::None());

  // 0 (off on every socket) below "QMP Partition 2 Start", 0x0F from it on.
  uint32_t QueryExpOnChipECCState(int blk) override {
    return uint32_t(blk) < m_dwDevicePartitionStartBlock[1] ? 0u : 0x0Fu;
  }
};
