// Scheme "Generic MPF IMX27 BBT" (270): the partition family for i.MX27
// targets: the two tables outside the partitions, on the first two good
// blocks of the device's four top blocks (main "Bbt0", then mirror "1tbB"),
// each built by the scheme with the i.MX NFC Hamming codes and programmed
// ahead of the image; a device carrying a main or a mirror table is
// recognised at power-up.  Its partition count and debug level are
// class-wide.
#pragma once
#include "schemes/parttable/GmpfPartitionMap.h"

namespace gmpf {
// State of scheme 270: the partition count and the debug level class-wide,
// the text buffer per object.
struct Imx27State {
  static int32_t max_partitions;
  static uint32_t alg_debug;
  char buf0[100] = {};
};
}  // namespace gmpf

class BBMgr_GMPF_NFC_IMX27_BBT : public GmpfPartitionMap<BBMgr_GMPF_NFC_IMX27_BBT, gmpf::Imx27State> {
 public:
  using GmpfPartitionMap::GmpfPartitionMap;
  ~BBMgr_GMPF_NFC_IMX27_BBT() override;
  static const char* SourceFile();

  static constexpr gmpf::FamilyRules kGmpf = [] {
    gmpf::FamilyRules r =
        gmpf::FamilyRules::Reference("BBMgr_GMPF_NFC_IMX27_BBT", "BBMgr_GMPF_NFC_IMX27_BBT was built on %s %s");
    r.params = gmpf::Params::kNone;
    r.reread_debug = true;
    r.geometry.quarter_page = true;
    r.geometry.needs =
        "its signature and codes at m_page_size / 4 in the first 528-byte sector's spare bytes (2048-byte "
        "pages) and at most m_page_size blocks";
    r.checks = gmpf::Checks::kThree;
    r.table = gmpf::TablePartition::kNone;
    r.search = gmpf::TableSearch::kReservedTop;
    r.prints = gmpf::Prints::kWhenDebug;
    r.mapped = gmpf::Mapped::kNone;
    r.preprog.count = 2;
    r.preprog.per_index = true;
    r.preprog.line = gmpf::Line::Log("GMPF_NFC_IMX_ECC- PreProgram (BB-table) Block # %d ");
    r.page.others = gmpf::TablePage::kUnprogrammed;
    r.page.sockets = gmpf::TablePage::kAll;
    r.page.ff_after = 1;
    r.page.request = r.page.adding = r.page.added = gmpf::Line::None();
    r.readback = gmpf::ImxNfcReadBack();
    r.readback.mirror_until_found = true;
    r.readback.until_all_found = true;
    return r;
  }();

  // The base's lists emptied, then the sockets' read-back results.
  void NewDevicesNotify() override;
  void TableCheckBytes(uint8_t* page, uint32_t) { NfcHammingCheckBytes(page); }
};
