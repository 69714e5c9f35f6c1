// Scheme "Skip with Partition V21 style" (id 215): the partitions of scheme
// 66, and inside the partition that holds the "SWP: Special Range" the
// range's logical blocks are placed in pairs on two good blocks side by
// side.
#pragma once
#include "schemes/skip/SkipPartitionMap.h"

class BBMgr_SkipMPF_V21 : public SkipPartitionMap<BBMgr_SkipMPF_V21, 28> {
 public:
  static constexpr skipmpf::SkipMapRules kRules = skipmpf::SkipMapRules();  // 66's, and pairs by PairRun
  BBMgr_SkipMPF_V21(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_SkipMPF_V21() override;

  // The special range, then the partition setup.
  void Initialize() override;
  // The range, when partition p holds all of it.
  void PairRun(uint32_t p, uint32_t& first, uint32_t& last) const;

  uint32_t m_dwSpecialRangeStart;
  uint32_t m_dwSpecialRangeEnd;
};
