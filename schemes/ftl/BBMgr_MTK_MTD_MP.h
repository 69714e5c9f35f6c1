// Scheme "MTK_MTD_MP" (213): the image holds up to 32 MTD partitions packed
// one after another; each is placed from its own physical start with the
// bad blocks skipped (every bad block from block 0 up counts).  Image blocks
// of no partition are not programmed; pages are the image's.
#pragma once
#include <cstdint>

#include "bbm/BadBlockMgr.h"

class BBMgr_MTK_MTD_MP : public BadBlockMgr {
 public:
  static constexpr int kPartitions = 32;
  static constexpr uint32_t kUnused = 0xFFFFFFFF;

  BBMgr_MTK_MTD_MP(BB_SCHEME_CTOR_PARAMS);
  void Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override { return m_dev_blocks < m_img_blocks ? m_dev_blocks : m_img_blocks; }
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGetRead(uint32_t blk, uint32_t page, uint8_t*& buf, ImagePageInfo& info) override;
  ~BBMgr_MTK_MTD_MP() override;

  bool IsPartitionUsed(int i) const { return m_dwPhyStartBlock[i] != kUnused; }

  uint32_t m_dwPhyStartBlock[kPartitions];   // "Partition %d Physical Start" in blocks
  uint32_t m_dwDataStartBlock[kPartitions];  // first image block
  uint32_t m_dwDataBlocks[kPartitions];      // "Partition %d Data Size" in blocks

 private:
  // The used partition whose data holds image block blk, or -1.
  int PartitionOf(uint32_t blk) const;
};
