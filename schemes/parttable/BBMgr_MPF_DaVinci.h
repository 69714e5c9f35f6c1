// Scheme "MPF - Davinci" (284): the partition family without a table, the
// device divided at a kernel block ("Kernel Block #", 50 when missing).
// The first two partitions are laid one to one (logical block n on block n),
// and below the kernel block a bad block is left unprogrammed on the socket
// where it is bad; the partitions from the third on skip bad blocks as in
// the family.  Page 0 of block 1 must carry the boot descriptor's signature.
#pragma once
#include <cstdint>

#include "schemes/parttable/GmpfPartitionMap.h"

struct DaVinciState {
  int32_t max_partitions = 0;
  uint32_t m_kernel_block = 50;  // "Kernel Block #": the first logical block not checked per socket
  uint32_t alg_debug = 1;
  char buf0[100] = {};
};

class BBMgr_MPF_DaVinci : public GmpfPartitionMap<BBMgr_MPF_DaVinci, DaVinciState> {
 public:
  using GmpfPartitionMap::GmpfPartitionMap;
  ~BBMgr_MPF_DaVinci() override;

  static constexpr gmpf::FamilyRules kGmpf = [] {
    gmpf::FamilyRules r = gmpf::FamilyRules::Reference(
        "BBMgr_MPF_DaVinci", "BBMgr_MPF_DaVinci was built on %s %s    Bbt-P?:%d dbg:%d");
    r.format.params = gmpf::Params::kKernelBlockAndDebug;
    r.format.table = gmpf::TablePartition::kNone;
    r.format.search = gmpf::TableSearch::kNone;
    r.format.in_place.whole_below = 2;
    r.format.page.which = gmpf::TablePage::kNoTable;
    r.texts.in_place.not_enough_good = "Not enough good blocks in partition %d on DUT%d \n";
    r.texts.in_place.ignored =
        gmpf::Line::Log("BB found & ignored for Skt: %d P: %d i:%d LogB:%5d Map2:%5d EndP:%5d", 2);
    r.texts.mapped = gmpf::Mapped::kNotUsedWhenDetailed;
    return r;
  }();

  // Bytes 1, 2 and 3 of the boot descriptor's page (block 1, page 0).
  static constexpr uint8_t kSignature[3] = {0xED, 0xAC, 0xA1};

  // The image page; below the kernel block a socket whose block is bad gets
  // none.  Block 1 page 0 is checked for the signature (not in the blank
  // check, whose window holds erased pages of its own).
  void PageDataGet(uint32_t blk, uint32_t page, BadBlockMgr::DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  // The blank check leaves out the sockets that get no page.
  bool BBMDisturbBlankCheck() override { return true; }
  // Partitions 1 and 2 map in place.
  uint32_t InPlacePartitions() const { return 2; }
};
