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

  static constexpr gmpf::FamilyRules kGmpf = [] {
    gmpf::FamilyRules r =
        gmpf::ImxNfcHamming("BBMgr_GMPF_NFC_IMX27_BBT", "BBMgr_GMPF_NFC_IMX27_BBT was built on %s %s");
    r.format.table = gmpf::TablePartition::kNone;
    r.format.search = gmpf::TableSearch::kReservedTop;
    r.format.preprog.count = 2;
    r.format.preprog.per_index = true;
    r.format.page.others = gmpf::TablePage::kUnprogrammed;
    r.format.readback.mirror_until_found = true;
    r.format.readback.until_all_found = true;
    r.texts.mapped = gmpf::Mapped::kNone;
    return r;
  }();

  // The base's lists emptied, then the sockets' read-back results.
  void NewDevicesNotify() override;
  void TableCheckBytes(uint8_t* page, uint32_t) { NfcHammingCheckBytes(page); }
};
