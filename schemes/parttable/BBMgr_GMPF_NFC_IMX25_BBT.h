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
  static const char* SourceFile();

  static constexpr gmpf::FamilyRules kGmpf = [] {
    gmpf::FamilyRules r = gmpf::Sectors528(gmpf::FamilyRules());
    r.class_name = "BBMgr_GMPF_NFC_IMX25_BBT";
    r.params = gmpf::Params::kNone;
    r.debug = gmpf::Debug::kNone;
    r.geometry = {2048, 64, true, 4096, false, "2048 + 64-byte pages and at most 4096 blocks"};
    r.length_msg = "Partition length exceeds part size.";
    r.formatted_names = true;
    r.table = gmpf::TablePartition::kAlways;
    r.enable = gmpf::TableEnable::kTopFour;
    r.search = gmpf::TableSearch::kTopFour;
    r.not_enough = "Not enough blocks in part %d on DUT%d \n";
    r.too_many = "Too many bad (%d) blocks in part %d on DUT%d";
    r.end_assert = "assert failed: endPart < m_dev_blocks";
    r.prints = gmpf::Prints::kNever;
    r.mapped = gmpf::Mapped::kNone;
    r.marks = fbbt::MarkRules::kOffsetOnly;
    r.preprog.line = gmpf::Line::Dbg("PreProgram (BB-table) Block # %d \n");
    r.page.others = gmpf::TablePage::kErasedOnAll;
    r.page.sockets = gmpf::TablePage::kAllBlank;
    r.page.known_main = gmpf::kNfcKnownMain;
    r.page.known_mirror = gmpf::kNfcKnownMirror;
    r.page.request = gmpf::Line::Dbg("PageDataGet Blk:%d P:%d S:%d\n");
    r.page.adding = gmpf::Line::Dbg("skt: %x Tbl:%x: Adding B.Blk# %4d loc:%4x dat:%2x %2x\n");
    r.page.added = gmpf::Line::Dbg("Added BB-TABLE in image.bin %d %d %x %x\n");
    r.readback.hello =
        gmpf::Line::Dbg("GMPF_NFC_BBT_ECC- Hello=>Dut:%d Page:%x indx:%d p_size:%x A_dut:%x dut:%x,%X %x\n");
    r.readback.found = gmpf::Line::Dbg("BB-Signature found in device: %d  block: %d  index: %d\n");
    r.readback.enable_level = 0;
    r.readback.target_block_read = true;
    r.readback.line_after_edit = true;
    r.readback.enabling =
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
