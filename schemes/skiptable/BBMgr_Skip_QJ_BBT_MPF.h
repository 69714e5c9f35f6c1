// Scheme "Skip_QJ_BBT_MPF" (id 244): the QJ table of 227 with the image laid
// into the job's 16 partitions (only the data blocks programmed; start and
// length checked, order and overlap not).
#pragma once
#include "schemes/skiptable/QjTable.h"

class BBMgr_QJ_BBT_MPF : public QjTable<BBMgr_QJ_BBT_MPF> {
 public:
  using QjTable::QjTable;
  ~BBMgr_QJ_BBT_MPF() override;
  static constexpr qj::QjRules kQj = qj::FirstTable();
  static constexpr qmp::QmpMapRules kMapRules = qj::kMpfMap;
};
