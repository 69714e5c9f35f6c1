// Scheme "Skip QJ BBT MPF V2 2PBBT" (id 303): V2 with the table in pages 0
// and 1 only; pages 2 and above come from the image.
#pragma once
#include "schemes/skiptable/QjTable.h"

class BBMgr_Skip_QJ_BBT_MPF_V2_2PBBT : public QjTable<BBMgr_Skip_QJ_BBT_MPF_V2_2PBBT> {
 public:
  using QjTable::QjTable;
  ~BBMgr_Skip_QJ_BBT_MPF_V2_2PBBT() override;
  static constexpr qj::QjRules kQj = [] {
    qj::QjRules r;
    r.served_pages = 2;
    return r;
  }();
  static constexpr qmp::QmpMapRules kMapRules = qj::kV2Map;
};
