// Scheme "Pelvantiko R714 0.4": the v2.1 partition map whose partition 0 is
// laid one to one (a bad block there leaves its logical block without a
// physical block on that socket), whose other partitions step over every
// listed bad block, and which needs block 7 good when partitions beyond the
// first are used.  On a 16-bit device "BB Mark position" names the mark
// entry itself.
#pragma once
#include "schemes/partition/QmpV21PartitionMap.h"

class BBMgr_PK_R714_04 : public QmpV21PartitionMap<BBMgr_PK_R714_04> {
 public:
  // The block a socket must have good once a partition beyond the first is used.
  static constexpr uint32_t kRequiredGoodBlock = 7;

  using QmpV21PartitionMap::QmpV21PartitionMap;
  ~BBMgr_PK_R714_04() override;

  static constexpr qmp::V21Rules kV21Rules = qmp::V21Rules().WideMarkAtPosition();

  void MapBlocks();
};
