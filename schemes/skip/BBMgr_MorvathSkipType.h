// Scheme "Mixed style Multiple Partition": two fixed partitions, eight boot
// blocks (0..7) holding image blocks 0..3 with a reserve of four, and the
// file system from block 8 holding image blocks 4 and up; bad blocks are
// skipped inside each.
#pragma once
#include "bbm/BBMgr_Skip.h"

class BBMgr_MorvathSkipType : public BBMgr_Skip {
 public:
  BBMgr_MorvathSkipType(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_MorvathSkipType() override;

  void Initialize() override;
  // The base checks; when they pass, the maps.
  bool BadBlocksReadNotify() override;
  using BBMgr_Skip::BlockNumTranslate;
  void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) override;
  // min(image blocks, device blocks).
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  // A socket receives nothing for a block its map has no place for inside
  // the block's partition.
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;

  // Index 0 the boot partition, 1 the file system.
  uint32_t m_dwDevicePartitionStartBlock[2];
  uint32_t m_dwDevicePartitionEndBlock[2];
  uint32_t m_dwDevicePartitionLength[2];
  uint32_t m_dwPartitionMaxBadBlocks[2];
  uint32_t m_dwPartitionBadBlocks[MAX_SOCKET_NUM][2];
  uint32_t* m_dwBlockMap[MAX_SOCKET_NUM];

 private:
  static constexpr uint32_t kBootImageBlocks = 4;  // image blocks of the boot partition
};
