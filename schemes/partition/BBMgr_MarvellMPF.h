// Scheme "Marvell Multiple Partition style" (class MarvellMPF): a copy of the
// QMP partition map with the "MMP Partition n ..." parameters, no page-size
// test, a fixed special-mark table marking spare bytes 0 and 90, and the
// "SKT %d" shortage line.
#pragma once
#include "schemes/partition/BBMgr_Qualcomm.h"
#include "schemes/partition/QmpPartitionMap.h"

namespace qmp {
// "MMP Partition 1 Start" .. "MMP Partition 16 Length".
extern const char* const kMmpStartNames[16];
extern const char* const kMmpEndNames[16];
extern const char* const kMmpLengthNames[16];
}  // namespace qmp

class MarvellMPF : public QmpPartitionMap<MarvellMPF, BBMgr_Qualcomm, 16> {
 public:
  using QmpPartitionMap::QmpPartitionMap;
  ~MarvellMPF() override;

  static constexpr qmp::QmpMapRules kMapRules =
      qmp::QmpMapRules()
          .Names(qmp::kMmpStartNames, qmp::kMmpEndNames, qmp::kMmpLengthNames)
          .MainSizes(qmp::kAnyMainSize)
          .Marks(qmp::MarkTable::Fixed(qmp::FixedMarks::Entries(225).EndAt(224).MarksAt({0, 90}),
                                       qmp::FixedMarks::Entries(113).EndAt(112).MarksAt({0, 45})));
};
