// Scheme "MPF IECC" (257): the partition map of the family without any
// table: up to 16 host-given partitions with each socket's bad blocks
// skipped inside every partition, no table page and no spare-area ECC; the
// devices' own on-chip ECC is switched on from the logical block the job
// names ("Internal ECC Starting Block #").
#pragma once
#include "schemes/parttable/GmpfPartitionMap.h"

namespace gmpf {
struct IeccState {
  int32_t max_partitions = 0;
  uint32_t m_int_ecc_start_block = 0;  // first block with on-chip ECC
  uint32_t alg_debug = 1;
  char buf0[100] = {};
};
}  // namespace gmpf

class BBMgr_MPF_IECC : public GmpfPartitionMap<BBMgr_MPF_IECC, gmpf::IeccState> {
 public:
  using GmpfPartitionMap::GmpfPartitionMap;
  ~BBMgr_MPF_IECC() override;

  static constexpr gmpf::FamilyRules kGmpf = [] {
    gmpf::FamilyRules r = gmpf::FamilyRules::Reference(
        "BBMgr_MPF_IECC", "BBMgr_MPF_IECC was built on %s %s  Int. ECC Block# :%d dbg:%d");
    r.format.params = gmpf::Params::kDebugAndEccStart;
    r.format.table = gmpf::TablePartition::kNone;
    r.format.enable = gmpf::TableEnable::kFromStart;
    r.format.search = gmpf::TableSearch::kNone;
    r.format.page.which = gmpf::TablePage::kNoTable;
    r.texts.mapped = gmpf::Mapped::kPlain;
    return r;
  }();

  // 0xF (on-chip ECC on every socket) from the start block on, else 0.
  uint32_t QueryExpOnChipECCState(int block) override;
};
