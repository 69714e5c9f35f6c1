// Scheme "Skip with Partition style" (id 120): up to 16 partitions from the
// job; partition 1 is a boot area whose programmed blocks (all but its
// last) each receive image block 0, with a reserve of one block.
#pragma once
#include "schemes/skip/SkipPartitionMap.h"

class BBMgr_SkipMPF_OMAP : public SkipPartitionMap<BBMgr_SkipMPF_OMAP, 16> {
 public:
  static constexpr skipmpf::SkipMapRules kRules =
      skipmpf::SkipMapRules().FirstKeepsNoData().OutsideKept().BootCopies().NoMarkTable();
  BBMgr_SkipMPF_OMAP(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_SkipMPF_OMAP() override;

  // The partition setup, then image block 0 into the host's work space.
  void Initialize() override;
  // Pages of partition 1 come from the work space's copy of block 0.
  void SourcePage(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4], ImagePageInfo& info);

  uint32_t m_dwMainAreaBytes;
  uint32_t m_dwSpareAreaBytes;
  uint32_t m_dwPageBytes;
  uint8_t* m_pWorkSpace;  // host-owned
};
