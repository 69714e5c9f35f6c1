// Scheme "MPF MECC" (234): the partition family with the i.MX35 sector
// layout of its table page restricted to two 528-byte sectors, each
// sector's check bytes a 24-bit Hamming code of its 512 data bytes
// (ComputeECC_V1, four complemented bytes); the main table block is
// programmed ahead of the image; tables already on the devices are read
// back.
#pragma once
#include "schemes/parttable/GmpfPartitionMap.h"

class BBMgr_MPF_MECC : public GmpfPartitionMap<BBMgr_MPF_MECC> {
 public:
  using GmpfPartitionMap::GmpfPartitionMap;
  ~BBMgr_MPF_MECC() override;

  static constexpr gmpf::FamilyRules kGmpf = [] {
    gmpf::FamilyRules r = gmpf::Sectors528(gmpf::FamilyRules::Reference(
        "BBMgr_MPF_MECC", "BBMgr_MPF_MECC was built on %s %s    Bbt-P?:%d dbg:%d"));
    r.format.geometry = gmpf::Geometry::ExactPages(2048, 64, 4096);
    r.format.preprog.count = 1;
    r.format.readback.own_block.enable_from = 1;
    gmpf::FamilyRules::Texts& t = r.texts;
    t.geometry_needs = "2048 + 64-byte pages and at most 4096 blocks";
    t.mapped = gmpf::Mapped::kPlain;
    t.page.request_always = false;
    t.readback =
        gmpf::SectorLines(t.readback, "BBMgr_MPF_MECC- Searching BB-tbl pageindex:#%d Blk#:%x Psize:%X",
                          "BBMgr_MPF_MECC- Hello=>Dut:%d Page:%x indx:%d p_size:%x A_dut:%x dut:%x,%X %x");
    t.readback.enabling =
        gmpf::Line::Log("BBmark found: s:%d b:%d i:%d, Enabling Erase & Program for BBTABLE block.");
    return r;
  }();

  // The four check bytes of page[offset .. offset + 511]: with X the XOR of
  // the bytes and r[i] the parity of byte i, E = cE0 | cE1 << 1 | cE2 << 2 |
  // rE_0 << 3 | .. | rE_8 << 11 and O likewise (cE0..2 the parities of X
  // AND 0x55, 0x33, 0x0F, cO0..2 of X AND 0xAA, 0xCC, 0xF0, rE_k / rO_k the
  // XOR of r[i] over the i whose bit k is 0 / 1); ecc = NOT(O >> 8),
  // NOT(O), NOT(E >> 8), NOT(E) as bytes.
  static void ComputeECC_V1(unsigned char* page, unsigned char* ecc, int offset);
  // The code of each of the two sectors at 519 and 1047.
  void TableCheckBytes(uint8_t* page, uint32_t blk);
};

// 2^k from the table of the powers 1 .. 8192 (k = 0 .. 13; 0 otherwise).
int Power2(int k);
// The parity of v AND mask.
unsigned char CalcBitWiseParity(unsigned char v, unsigned char mask);
// The XOR of rowParity[i] over runs of `run` bytes taken every 2 * run
// bytes up to byte 511, the first run at byte 0 (fromZero) or at byte run.
unsigned char CalcRowParityBits(char* rowParity, bool fromZero, double run);
