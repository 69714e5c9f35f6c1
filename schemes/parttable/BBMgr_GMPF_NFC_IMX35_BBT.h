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

  static constexpr gmpf::FamilyRules kGmpf = [] {
    gmpf::FamilyRules r = gmpf::Sectors528(gmpf::FamilyRules::Reference(
        "BBMgr_GMPF_NFC_IMX35_BBT", "BBMgr_GMPF_NFC_BBT_ECC was built on %s %s    Bbt-P?:%d dbg:%d"));
    gmpf::FamilyRules::Format& f = r.format;
    f.geometry = gmpf::Geometry::ExactPages(2048, 64, 8192);
    f.preprog.count = 1;
    f.page.known = gmpf::KnownBytes::NfcSectors();
    f.page.swap = gmpf::TablePage::kUnlessOptionFlag8;
    f.page.swap_after_check_bytes = true;
    f.readback.own_block.disable_from = 1;
    f.readback.own_block.enable_from = 2;
    gmpf::FamilyRules::Texts& t = r.texts;
    t.debug_floor = 1;
    t.geometry_needs = "2048 + 64-byte pages and at most 8192 blocks";
    t.page.request = gmpf::Line::None();
    t.readback =
        gmpf::SectorLines(t.readback, "GMPF_NFC_BBT_ECC- Searching BB-tbl pageindex:#%d Blk#:%x Psize:%X",
                          "GMPF_NFC_BBT_ECC- Hello=>Dut:%d Page:%x indx:%d p_size:%x A_dut:%x dut:%x,%X %x");
    t.readback.disabling =
        gmpf::Line::Log("BBmark found: s:%d b:%d i:%d ofst:%x, Disabling Erase & Program for BBTABLE block.");
    t.readback.enabling =
        gmpf::Line::Log("BBmark found: s:%d b:%d i:%d ofst:%x, Enabling Erase & Program for BBTABLE block.");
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
