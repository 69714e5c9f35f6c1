// Scheme "Generic MPF NFC BBT ECC" (304): the partition family with its
// table page's signature at spare byte 11 of a 2048 + 64-byte page and no
// code of its own (the controller's BCH is not written); on 16-bit devices
// the page is swapped only when the host does not swap (option flag 8).
#pragma once
#include "schemes/parttable/GmpfPartitionMap.h"

class BBMgr_GMPF_BCH24_45_ECC_BBT : public GmpfPartitionMap<BBMgr_GMPF_BCH24_45_ECC_BBT> {
 public:
  using GmpfPartitionMap::GmpfPartitionMap;
  ~BBMgr_GMPF_BCH24_45_ECC_BBT() override;

  static constexpr gmpf::FamilyRules kGmpf = [] {
    gmpf::FamilyRules r = gmpf::FamilyRules::Reference(
        "BBMgr_GMPF_BCH24_45_ECC_BBT", "BBMgr_GMPF_BCH24_45_ECC_BBT was built on %s %s    Bbt-P?:%d dbg:%d");
    r.format.geometry = gmpf::Geometry::Pages(2048, 64, 8192);
    r.format.page.sig = gmpf::SigPlace::At(2059);
    r.format.page.swap = gmpf::TablePage::kUnlessOptionFlag8;
    r.texts.geometry_needs = "2048 + 64-byte pages and at most 8192 blocks";
    return r;
  }();
};
