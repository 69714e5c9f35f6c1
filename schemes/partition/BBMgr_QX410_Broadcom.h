// Scheme "BroadCom XOR Remapping": the QMP partition map for targets that
// see the device through an address window where device byte addresses are
// exchanged by an XOR with 0x1FC00000 and shifted by a base that depends on
// the device size.  The partitions are given in the window's block numbers;
// each socket's bad blocks are converted into the window, skipped there, and
// every mapped window block is converted back into a device block.
#pragma once
#include "schemes/partition/BBMgr_Qualcomm.h"
#include "schemes/partition/QmpPartitionMap.h"

class BBMgr_QX410_Broadcom : public QmpPartitionMap<BBMgr_QX410_Broadcom, BBMgr_Qualcomm, 16> {
 public:
  using QmpPartitionMap::QmpPartitionMap;
  ~BBMgr_QX410_Broadcom() override;

  static constexpr qmp::QmpMapRules kMapRules = qmp::QmpMapRules()
                                                    .MainSizes(qmp::kAnyMainSize)
                                                    .Marks(qmp::MarkTable::None())
                                                    .Failure(qmp::kNotEnoughOnDut);

  static constexpr uint32_t kXorMask = 0x1FC00000u;
  static constexpr uint64_t kConvertedSpace = 0x20000000u;  // partitions below it are converted

  void Initialize() override;
  bool BadBlocksReadNotify() override;

  // Window block of device block `blk`, and device block of window block `blk`.
  uint32_t DeviceToWindow(uint32_t blk) const;
  uint32_t WindowToDevice(uint32_t blk) const;

  uint32_t m_dwStartOffset = 0;
  uint32_t* m_dwRemappedBadBlocks[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};

 private:
  uint64_t BlockBytes() const { return uint64_t(m_page_size) * m_dev_word_size * m_pages_per_blk; }
  void StartOffsetSet();
  void MapBlocks();
};
