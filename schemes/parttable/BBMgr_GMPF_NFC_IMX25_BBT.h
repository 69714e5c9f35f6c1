// Scheme "Generic MPF NFC IMX25 BBT" (252): the partition family for the
// i.MX25 NAND flash controller: the last used partition always holds the
// tables, its device's four top logical blocks go to each socket's four
// highest good blocks, the main and mirror table pages (two 528-byte
// sectors with the controller's Reed-Solomon check bytes) go to page 0 of
// the top two and their other pages are written erased; tables already on
// the devices are read back.  No parameters beyond the partitions and the
// bad-block marker offset; its lines go to the debug output.
#pragma once
#include "schemes/parttable/GmpfPartitionMap.h"

namespace gmpf {
struct Imx25State {
  int32_t max_partitions = 0;
  char buf0[100] = {};
};
}  // namespace gmpf

class BBMgr_GMPF_NFC_IMX25_BBT : public GmpfPartitionMap<BBMgr_GMPF_NFC_IMX25_BBT, gmpf::Imx25State> {
 public:
  using GmpfPartitionMap::GmpfPartitionMap;
  ~BBMgr_GMPF_NFC_IMX25_BBT() override;

  static constexpr gmpf::FamilyRules kGmpf = [] {
    gmpf::FamilyRules r = gmpf::Sectors528(gmpf::FamilyRules());
    gmpf::FamilyRules::Format& f = r.format;
    f.params = gmpf::Params::kNone;
    f.geometry = gmpf::Geometry::ExactPages(2048, 64, 4096);
    f.formatted_names = true;
    f.table = gmpf::TablePartition::kAlways;
    f.enable = gmpf::TableEnable::kTopFour;
    f.search = gmpf::TableSearch::kTopFour;
    f.marks = fbbt::MarkRules::kOffsetOnly;
    f.page.others = gmpf::TablePage::kErasedOnAll;
    f.page.sockets = gmpf::TablePage::kAllBlank;
    f.page.known = gmpf::KnownBytes::NfcSectors();
    f.readback.own_block.enable_from = 0;
    f.readback.own_block.target_block_read = true;
    gmpf::FamilyRules::Texts& t = r.texts;
    t.class_name = "BBMgr_GMPF_NFC_IMX25_BBT";
    t.debug = gmpf::Debug::kNone;
    t.geometry_needs = "2048 + 64-byte pages and at most 4096 blocks";
    t.length_msg = "Partition length exceeds part size.";
    t.not_enough = "Not enough blocks in part %d on DUT%d \n";
    t.too_many = "Too many bad (%d) blocks in part %d on DUT%d";
    t.end_assert = "assert failed: endPart < m_dev_blocks";
    t.prints = gmpf::Prints::kNever;
    t.mapped = gmpf::Mapped::kNone;
    t.preprog = gmpf::Line::Dbg("PreProgram (BB-table) Block # %d \n");
    t.page.request = gmpf::Line::Dbg("PageDataGet Blk:%d P:%d S:%d\n");
    t.page.adding = gmpf::Line::Dbg("skt: %x Tbl:%x: Adding B.Blk# %4d loc:%4x dat:%2x %2x\n");
    t.page.added = gmpf::Line::Dbg("Added BB-TABLE in image.bin %d %d %x %x\n");
    t.readback.hello =
        gmpf::Line::Dbg("GMPF_NFC_BBT_ECC- Hello=>Dut:%d Page:%x indx:%d p_size:%x A_dut:%x dut:%x,%X %x\n");
    t.readback.found = gmpf::Line::Dbg("BB-Signature found in device: %d  block: %d  index: %d\n");
    t.readback.line_after_edit = true;
    t.readback.enabling =
        gmpf::Line::Dbg("BBmark found: s:%d b:%d i:%d, Enabling Erase & Program for BBTABLE block.\n");
    return r;
  }();

  bool IspartUsed(uint32_t p) { return IsPartitionUsed(p); }

  // The nine check bytes of the 528-byte sector at page + offset into
  // ecc[0..8], also written to the debug output.
  static int ComputeNFC_ECC_IMX25(unsigned char* page, unsigned char* ecc, int offset);
  // Packs the check symbols p[0 .. 2n - 1] (n = 4) into bytes 519..527 of
  // the 528-byte sector; 0, or -1 for another n (nothing written).
  static int calc_spare(int n, unsigned int* p, unsigned char* sector);
  // The routine against its known answer before the table bytes are set.
  void TableSelfCheck(uint8_t* page, uint32_t blk);
  // Sector 0's check bytes, and sector 1's on devices of more than 2048 blocks.
  void TableCheckBytes(uint8_t* page, uint32_t blk);
};
