// Scheme "Qualcomm Multi PartFormat 2.1": the v2.1 partition map whose data
// offset counts one block more than the header it leaves out (k = offset /
// block - 1), whose partition lengths lose their top bit, and which posts the
// values it reads to the event log.
#pragma once
#include "schemes/partition/QmpV21PartitionMap.h"

class BBMgr_QualcommMultiFormat_21 : public QmpV21PartitionMap<BBMgr_QualcommMultiFormat_21> {
 public:
  using QmpV21PartitionMap::QmpV21PartitionMap;
  ~BBMgr_QualcommMultiFormat_21() override;

  static constexpr qmp::V21Rules kV21Rules =
      qmp::V21Rules().OffsetBlocksLess(1).LengthMask(0x7FFFFFFFu).LogValues();
};
