// Scheme "Generic Multiple Partition": the QMP partition map with a strict
// program list: every block is disabled, then exactly the data blocks of
// each partition are enabled (overlapping partitions give the union).
// Fixed special bad-block-mark table (spare units 0 and 5), handed out for
// small-page devices only.
#pragma once
#include "schemes/partition/BBMgr_Qualcomm.h"
#include "schemes/partition/QmpPartitionMap.h"

class BBMgr_GenericMPF : public QmpPartitionMap<BBMgr_GenericMPF, BBMgr_Qualcomm, 16> {
 public:
  using QmpPartitionMap::QmpPartitionMap;
  ~BBMgr_GenericMPF() override;

  // Posts its build line between the base Initialize and the partitions.
  void Initialize() override;

  static constexpr qmp::QmpMapRules kMapRules =
      qmp::QmpMapRules()
          .Check(qmp::TableCheck::kStartAndLengthInSize)
          .List(qmp::ProgramList::DataOnly())
          .MainSizes(qmp::kAnyMainSize)
          .Marks(qmp::MarkTable::Fixed(qmp::FixedMarks::Entries(9).EndAt(6).MarksAt({0, 5}),
                                       qmp::FixedMarks::Entries(9).EndAt(6).MarksAt({0, 5}))
                     .Offered(qmp::MarkOffer::kPagesUpTo512Words))
          .Failure(qmp::kNotEnoughOnDut);
};
