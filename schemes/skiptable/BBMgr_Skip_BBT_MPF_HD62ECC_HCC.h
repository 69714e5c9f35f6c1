// Scheme "Skip BBT MPF HD62ECC HCC" (id 323): the partitions of 319 for an
// HCC file system whose image carries its own spare bytes: no ECC is
// computed; the table's signature sits in the spare area of its page 0, and
// every block of the device is programmed, those with image data with the
// block marker in their page 0, the others with a blank page carrying only
// the marker (gaps below the last partition and bad blocks excepted).
#pragma once
#include "schemes/skiptable/StmTable.h"

class BBMgr_Skip_BBT_MPF_HD62ECC_HCC : public StmTable<BBMgr_Skip_BBT_MPF_HD62ECC_HCC> {
 public:
  using StmTable::StmTable;
  ~BBMgr_Skip_BBT_MPF_HD62ECC_HCC() override;
  static constexpr stm::StmRules kStm = [] {
    stm::StmRules r;
    r.format.layout = stm::Layout::kSpareSignature;
    r.format.boot_check = false;
    r.format.readback_pages = 4;
    r.format.min_workspace = 0x200000;
    r.texts.last_four_line = "Reject NAND as more than 2 blocks are bad, for BBT!";
    return r;
  }();
  static constexpr qmp::QmpMapRules kMapRules = stm::kMap;
};
