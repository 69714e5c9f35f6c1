// Scheme "Infinion Multiple Partitions style": a copy of the QMP partition
// map with the "IMP Partition %d ..." parameters, no page-size test, a fixed
// special-mark table marking spare bytes 0, 52 and 53 that the NAND
// algorithm uses only on pages above 512 words, and the "DUT%d" shortage
// line.
#pragma once
#include "schemes/partition/BBMgr_Qualcomm.h"
#include "schemes/partition/QmpPartitionMap.h"

class BBMgr_InfinionMPF : public QmpPartitionMap<BBMgr_InfinionMPF, BBMgr_Qualcomm, 16> {
 public:
  using QmpPartitionMap::QmpPartitionMap;
  ~BBMgr_InfinionMPF() override;

  static constexpr qmp::QmpMapRules kMapRules =
      qmp::QmpMapRules()
          .NameFormats("IMP Partition %d Start", "IMP Partition %d End", "IMP Partition %d Length")
          .MainSizes(qmp::kAnyMainSize)
          .Marks(qmp::MarkTable::Fixed(qmp::FixedMarks::Entries(55).EndAt(54).MarksAt({0, 52, 53}),
                                       qmp::FixedMarks::Entries(29).EndAt(28).MarksAt({0, 26, 27}))
                     .Offered(qmp::MarkOffer::kPagesAbove512Words))
          .Failure(qmp::kNotEnoughOnDut);
};
