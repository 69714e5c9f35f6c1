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
  static constexpr const char* kFile = "BBMgr_Skip_BBT_MPF_HD62ECC_HCC.cpp";
  static constexpr stm::StmRules kStm = {stm::Layout::kSpareSignature,
                                         "Reject NAND as more than 2 blocks are bad, for BBT!", false, 4,
                                         0x200000};
  static constexpr qmp::QmpMapRules kMapRules = stm::kMap;
};
