// Scheme "Skip BBT MPF BCH18 STM" (id 319): the job's partitions with the
// gaps without data disabled, partition 0 keeping six good blocks in a row,
// and per socket a main and a mirror table block on the two highest good
// blocks: page 0 the two-bit table, the last page the "STM NAND Tools"
// signature page, both in BCH-18 sectors; read back from programmed
// devices.  Pages of 2048 + 64 bytes only.
#pragma once
#include "schemes/skiptable/StmTable.h"

class BBMgr_Skip_BBT_MPF_BCH18_STM : public StmTable<BBMgr_Skip_BBT_MPF_BCH18_STM> {
 public:
  using StmTable::StmTable;
  ~BBMgr_Skip_BBT_MPF_BCH18_STM() override;
  static constexpr stm::StmRules kStm = stm::StmRules();
  static constexpr qmp::QmpMapRules kMapRules = stm::kMap;
};
