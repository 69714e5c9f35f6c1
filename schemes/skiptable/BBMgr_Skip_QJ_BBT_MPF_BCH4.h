// Scheme "Skip QJ BBT MPF BCH4" (id 309): the V2 partitions and table-block
// map entries, but no table page is built or programmed and the factory marks
// are scanned; the two top blocks stay out of the program list.
#pragma once
#include "schemes/skiptable/QjTable.h"

class BBMgr_Skip_QJ_BBT_MPF_BCH4 : public QjTable<BBMgr_Skip_QJ_BBT_MPF_BCH4> {
 public:
  using QjTable::QjTable;
  ~BBMgr_Skip_QJ_BBT_MPF_BCH4() override;
  static constexpr qj::QjRules kQj = [] {
    qj::QjRules r;
    r.format = qj::TableFormat::kNone;
    r.served_pages = 0;
    r.enable_table_blocks = false;
    r.style = BadBlockMgr::BBMARK_DEFAULT;
    return r;
  }();
  static constexpr qmp::QmpMapRules kMapRules = qj::kV2Map;
};
