// Scheme "Generic MPF NFC BBT ECC" (291): the partition family with its
// table page laid out for the MPC8313 NAND controller: signature at spare
// byte 11 of a 512 + 16-byte page, the complemented 3-byte Hamming code of
// the 512 data bytes at spare bytes 6..8.
#pragma once
#include "schemes/parttable/GmpfPartitionMap.h"

class BBMgr_GMPF_MPC8313_ECC_BBT : public GmpfPartitionMap<BBMgr_GMPF_MPC8313_ECC_BBT> {
 public:
  using GmpfPartitionMap::GmpfPartitionMap;
  ~BBMgr_GMPF_MPC8313_ECC_BBT() override;

  static constexpr gmpf::FamilyRules kGmpf = [] {
    gmpf::FamilyRules r = gmpf::FamilyRules::Reference(
        "BBMgr_GMPF_MPC8313_ECC_BBT", "BBMgr_GMPF_MPC8313_ECC_BBT was built on %s %s    Bbt-P?:%d dbg:%d");
    r.format.geometry = gmpf::Geometry::Pages(512, 16, 2048);
    r.format.page.sig = gmpf::SigPlace::At(523);
    r.texts.geometry_needs = "512 + 16-byte pages and at most 2048 blocks";
    return r;
  }();

  // The MPC8313 layout of the code of page[offset .. offset + 511] (bit 7
  // first, every bit complemented): byte 0 LP3 LP3' LP2 LP2' LP1 LP1' LP0
  // LP0', byte 1 LP7 .. LP4', byte 2 CP4 CP4' CP2 CP2' CP1 CP1' LP8 LP8'.
  static void Compute512_MPC8313(uint8_t* page, uint8_t* code, int offset);
  // The code of every 512-byte step k at 518 + 3k.
  void TableCheckBytes(uint8_t* page, uint32_t blk);
};
