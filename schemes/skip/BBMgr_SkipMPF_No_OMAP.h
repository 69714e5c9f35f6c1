// Scheme "Skip with Partition style" (id 149): up to 16 partitions from the
// job; the first partition keeps its blocks without data in the program
// list, and blocks outside every partition keep the host's setting (a
// socket receives nothing for a block it has no place for).
#pragma once
#include "schemes/skip/SkipPartitionMap.h"

class BBMgr_SkipMPF_No_OMAP : public SkipPartitionMap<BBMgr_SkipMPF_No_OMAP, 16> {
 public:
  static constexpr skipmpf::SkipMapRules kRules =
      skipmpf::SkipMapRules().FirstKeepsNoData().OutsideKept().NoMarkTable();
  BBMgr_SkipMPF_No_OMAP(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_SkipMPF_No_OMAP() override;

  uint32_t m_dwMainAreaBytes;
  uint32_t m_dwSpareAreaBytes;
  uint32_t m_dwPageBytes;
};
