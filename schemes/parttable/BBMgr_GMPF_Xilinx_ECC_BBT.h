// Scheme "Generic MPF NFC BBT ECC" (289): the partition family with its
// table page laid out for the Xilinx NAND controller: signature at spare
// byte 8 of a 2048 + 64-byte page, the 3-byte Hamming code of each 512-byte
// step at spare bytes 52 + 3k.
#pragma once
#include "schemes/parttable/GmpfPartitionMap.h"

class BBMgr_GMPF_Xilinx_ECC_BBT : public GmpfPartitionMap<BBMgr_GMPF_Xilinx_ECC_BBT> {
 public:
  using GmpfPartitionMap::GmpfPartitionMap;
  ~BBMgr_GMPF_Xilinx_ECC_BBT() override;

  static constexpr gmpf::FamilyRules kGmpf = [] {
    gmpf::FamilyRules r = gmpf::FamilyRules::Reference(
        "BBMgr_GMPF_Xilinx_ECC_BBT", "BBMgr_GMPF_Xilinx_ECC_BBT was built on %s %s    Bbt-P?:%d dbg:%d");
    r.format.geometry = gmpf::Geometry::Pages(2048, 64, 8192);
    r.format.page.sig = gmpf::SigPlace::At(2056);
    r.format.page.ff_after = 2;
    r.texts.geometry_needs = "2048 + 64-byte pages and at most 8192 blocks";
    return r;
  }();

  // The Xilinx layout of the code of page[offset .. offset + 511] (bit 7
  // first): byte 0 LP4' LP3' LP2' LP1' LP0' CP4' CP2' CP1', byte 1 LP0 CP4
  // CP2 CP1 LP8' LP7' LP6' LP5', byte 2 LP8 .. LP1; all three complemented
  // when the step's parity P is 0.
  static void Compute512_Xil(uint8_t* page, uint8_t* code, int offset);
  // The code of every 512-byte step k at 2100 + 3k.
  void TableCheckBytes(uint8_t* page, uint32_t blk);
};
