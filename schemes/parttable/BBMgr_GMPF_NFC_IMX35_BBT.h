// Scheme "Generic MPF NFC BBT ECC" (220): the partition family with its
// table page laid out as the i.MX35 NAND flash controller reads a 2048 +
// 64-byte page: four 528-byte sectors, the table bytes in their data bytes,
// the signature in the first sector's spare bytes and the controller's
// Reed-Solomon check bytes at the end of every sector; the main table block
// is programmed ahead of the image; tables already on the devices are read
// back.
#pragma once
#include "schemes/parttable/GmpfPartitionMap.h"

class BBMgr_GMPF_NFC_IMX35_BBT : public GmpfPartitionMap<BBMgr_GMPF_NFC_IMX35_BBT> {
 public:
  using GmpfPartitionMap::GmpfPartitionMap;
  ~BBMgr_GMPF_NFC_IMX35_BBT() override;
  static const char* SourceFile();

  static constexpr gmpf::FamilyRules kGmpf = [] {
    gmpf::FamilyRules r = gmpf::Sectors528(gmpf::FamilyRules::Reference(
        "BBMgr_GMPF_NFC_IMX35_BBT", "BBMgr_GMPF_NFC_BBT_ECC was built on %s %s    Bbt-P?:%d dbg:%d"));
    r.debug_floor = 1;
    r.geometry = {2048, 64, true, 8192, false, "2048 + 64-byte pages and at most 8192 blocks"};
    r.preprog.count = 1;
    r.page.known_main = gmpf::kNfcKnownMain;
    r.page.known_mirror = gmpf::kNfcKnownMirror;
    r.page.swap = gmpf::TablePage::kUnlessOptionFlag8;
    r.page.swap_after_check_bytes = true;
    r.page.request = gmpf::Line::None();
    r.readback = gmpf::SectorLines(r.readback, "GMPF_NFC_BBT_ECC- Searching BB-tbl pageindex:#%d Blk#:%x Psize:%X",
                                   "GMPF_NFC_BBT_ECC- Hello=>Dut:%d Page:%x indx:%d p_size:%x A_dut:%x dut:%x,%X %x");
    r.readback.disable_level = 1;
    r.readback.enable_level = 2;
    r.readback.disabling = gmpf::Line::Log(
        "BBmark found: s:%d b:%d i:%d ofst:%x, Disabling Erase & Program for BBTABLE block.");
    r.readback.enabling = gmpf::Line::Log(
        "BBmark found: s:%d b:%d i:%d ofst:%x, Enabling Erase & Program for BBTABLE block.");
    return r;
  }();

  // The nine check bytes of the 528-byte sector at page + offset into
  // ecc[0..8] (Reed-Solomon over GF(2^9), the sector left unchanged).
  static int ComputeNFC_ECC_IMX35(unsigned char* page, unsigned char* ecc, int offset);
  // The routine against its known answer before the table bytes are set.
  void TableSelfCheck(uint8_t* page, uint32_t blk);
  // The check bytes of the four sectors.
  void TableCheckBytes(uint8_t* page, uint32_t blk);
};

// Packs the check symbols p[0 .. 2n - 1] (n = 4) into bytes 519..527 of
// the 528-byte sector; 0, or -1 for another n (nothing written).
int calc_spare(int n, unsigned int* p, unsigned char* sector);
