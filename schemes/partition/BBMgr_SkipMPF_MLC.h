// Scheme "Multiple Parition Skip for MLC": the QMP partition map with a
// 64-entry special bad-block-mark table on every page size; while
// programming, a page whose bytes (main and spare) are all erased is left
// unprogrammed on every socket.
#pragma once
#include "schemes/partition/BBMgr_Qualcomm.h"
#include "schemes/partition/QmpPartitionMap.h"

class BBMgr_SkipMPF_MLC : public QmpPartitionMap<BBMgr_SkipMPF_MLC, BBMgr_Qualcomm, 16> {
 public:
  BBMgr_SkipMPF_MLC(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_SkipMPF_MLC() override;

  static constexpr qmp::QmpMapRules kMapRules = qmp::QmpMapRules()
                                                    .MainSizes(qmp::kAnyMainSize)
                                                    .Marks(qmp::MarkTable::Template(64))
                                                    .Failure(qmp::kNotEnoughOnDut);

  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;

  uint8_t* m_pBlankPage;  // one erased page (main and spare bytes), heap
};
