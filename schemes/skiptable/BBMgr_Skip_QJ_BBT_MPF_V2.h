// Scheme "Skip QJ BBT MPF V2" (id 272): partitions with the gaps without data
// disabled, the QJ table with its length word in BCH-18 sectors, served twice
// in each table block (pages 0-1 and 2-3), and its read-back.
#pragma once
#include "schemes/skiptable/QjTable.h"

class BBMgr_Skip_QJ_BBT_MPF_V2 : public QjTable<BBMgr_Skip_QJ_BBT_MPF_V2> {
 public:
  using QjTable::QjTable;
  ~BBMgr_Skip_QJ_BBT_MPF_V2() override;
  static constexpr qj::QjRules kQj = qj::QjRules();
  static constexpr qmp::QmpMapRules kMapRules = qj::kV2Map;
};
