// Scheme "Generic Multiple Partition": the QMP partition map with a strict
// program list: every block is disabled, then exactly the data blocks of
// each partition are enabled.  Fixed special bad-block-mark table (spare
// units 0 and 5), handed out for small-page devices only.
#pragma once
#include "schemes/partition/BBMgr_Qualcomm.h"
#include "schemes/partition/QmpPartitionMap.h"

class BBMgr_GenericMPF : public QmpPartitionMap<BBMgr_Qualcomm, 16> {
 public:
  BBMgr_GenericMPF(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                   uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                   FlashProgAPI* flashapi_p, uint8_t dev_width_bits, uint32_t die_area_beg,
                   uint32_t die_img_beg, uint32_t die_area_end, uint32_t die_img_end,
                   uint32_t dev_avail_bytes, uint32_t bb_mark_offset);
  ~BBMgr_GenericMPF() override;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  bool BadBlocksReadNotify() override;
  bool HasSpecialBBmark() override { return m_page_size <= 512; }

  // Rebuilds the four block maps from the bad-block lists.
  void MapBlocks();
};
