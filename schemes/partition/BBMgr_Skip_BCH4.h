// Scheme "Skip BCH4": a copy of the QMP partition map without a special-mark
// table and without a page-size test; the image's pages, spare bytes
// included, are programmed as they are.
#pragma once
#include "schemes/partition/BBMgr_Qualcomm.h"
#include "schemes/partition/QmpPartitionMap.h"

class BBMgr_Skip_BCH4 : public QmpPartitionMap<BBMgr_Skip_BCH4, BBMgr_Qualcomm, 16> {
 public:
  using QmpPartitionMap::QmpPartitionMap;
  ~BBMgr_Skip_BCH4() override;

  static constexpr qmp::QmpMapRules kMapRules =
      qmp::QmpMapRules().MainSizes(qmp::kAnyMainSize).Marks(qmp::MarkTable::None());
};
