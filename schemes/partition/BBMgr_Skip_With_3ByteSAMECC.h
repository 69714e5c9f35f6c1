// Scheme "Skip With 3ByteSAMECC": a copy of the QMP partition map with its
// parameter names formatted ("QMP Partition %d ..."), the special-mark
// table of the copies that know three page sizes, and the "SKT %d" shortage
// line.  It writes no ECC: every page, spare bytes included, is the image's.
#pragma once
#include "schemes/partition/BBMgr_ZoltaPVQMPF.h"

class BBMgr_Skip_With_3ByteSAMECC : public QmpPartitionMap<BBMgr_Skip_With_3ByteSAMECC, BBMgr_Qualcomm, 16> {
 public:
  using QmpPartitionMap::QmpPartitionMap;
  ~BBMgr_Skip_With_3ByteSAMECC() override;

  static constexpr qmp::QmpMapRules kMapRules = qmp::kThreePageSizesRules.NameFormats(
      "QMP Partition %d Start", "QMP Partition %d End", "QMP Partition %d Length");
};
