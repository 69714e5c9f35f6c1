// Scheme "Marvell File System": a copy of the QMP partition map with a fixed
// seven-entry special-mark table (spare units 0 and 5), no page-size test,
// the "DUT%d" shortage line, and a program list that keeps the tail after a
// used sixteenth partition's data and is never committed (so the blocks it
// disables are left out by its page delivery).
#pragma once
#include "schemes/partition/BBMgr_Qualcomm.h"
#include "schemes/partition/QmpPartitionMap.h"

class BBMgr_Marvell : public QmpPartitionMap<BBMgr_Marvell, BBMgr_Qualcomm, 16> {
 public:
  using QmpPartitionMap::QmpPartitionMap;
  ~BBMgr_Marvell() override;

  static constexpr qmp::QmpMapRules kMapRules =
      qmp::QmpMapRules()
          .List(qmp::ProgramList::NoDataGaps(/*tailOfLastSlot=*/false, /*commitEach=*/false))
          .MainSizes(qmp::kAnyMainSize)
          .Marks(qmp::MarkTable::Fixed(qmp::FixedMarks::Entries(7).EndAt(6).MarksAt({0, 5}),
                                       qmp::FixedMarks::Entries(7).EndAt(6).MarksAt({0, 5})))
          .Failure(qmp::kNotEnoughOnDut);

  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;

 private:
  bool NoDataBlock(uint32_t blk) const;
};
