// Scheme "Skip QJ BBT MPF BCH8" (id 314): the V2 partitions alone: no
// geometry check, no work space, no table blocks, no read-back.
#pragma once
#include "schemes/skiptable/QjTable.h"

class BBMgr_Skip_QJ_BBT_MPF_BCH8 : public QjTable<BBMgr_Skip_QJ_BBT_MPF_BCH8> {
 public:
  using QjTable::QjTable;
  ~BBMgr_Skip_QJ_BBT_MPF_BCH8() override;
  static constexpr qj::QjRules kQj = [] {
    qj::QjRules r;
    r.geometry = qj::Geometry::kAny;
    r.format = qj::TableFormat::kNone;
    r.served_pages = 0;
    r.enable_table_blocks = false;
    r.map_table_blocks = false;
    r.work_space = false;
    r.read_back = false;
    r.style = BadBlockMgr::BBMARK_DEFAULT;
    return r;
  }();
  static constexpr qmp::QmpMapRules kMapRules = qj::kV2Map;
};
