// Scheme "Qualcomm Multiple Partition style": the image laid into up to 16
// host-given partitions ("QMP Partition n Start/End/Length"), bad blocks
// skipped inside each partition per socket, the blocks without data left
// unprogrammed, and a special bad-block-mark table for the scan.
#pragma once
#include "schemes/partition/BBMgr_Qualcomm.h"
#include "schemes/partition/QmpPartitionMap.h"

class BBMgr_QualcommMPF : public QmpPartitionMap<BBMgr_Qualcomm, 16> {
 public:
  BBMgr_QualcommMPF(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                    uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                    FlashProgAPI* flashapi_p, uint8_t dev_width_bits, uint32_t die_area_beg,
                    uint32_t die_img_beg, uint32_t die_area_end, uint32_t die_img_end,
                    uint32_t dev_avail_bytes, uint32_t bb_mark_offset);
  ~BBMgr_QualcommMPF() override;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  bool BadBlocksReadNotify() override;
  bool HasSpecialBBmark() override { return true; }

  // Rebuilds the four block maps from the bad-block lists.
  void MapBlocks();
};
