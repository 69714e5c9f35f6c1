// Scheme "Skip_QJ_BBT" (id 227): the image skipped over each socket's bad
// blocks, the QJ table (header and bit page, 16-bit spare codes unless
// "Hardware ECC") on the two highest good blocks.
#pragma once
#include "schemes/skiptable/QjTable.h"

class BBMgr_QJ_BBT : public QjTable<BBMgr_QJ_BBT> {
 public:
  using QjTable::QjTable;
  ~BBMgr_QJ_BBT() override;
  static constexpr qj::QjRules kQj = [] {
    qj::QjRules r = qj::FirstTable();
    r.mapping = qj::Mapping::kSkip;
    return r;
  }();
  static constexpr qmp::QmpMapRules kMapRules = qj::kMpfMap;
};
