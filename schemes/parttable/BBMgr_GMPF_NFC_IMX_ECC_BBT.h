// Scheme "Generic MPF NFC_IMX_ECC & BBT" (173): the partition family for
// the i.MX NAND flash controller with 512-byte sectors and Hamming ECC: the
// last used partition always holds the table; the main table page is built
// from a template page the image carries (page 0 of the device's last
// block), with the table at the front, the signature at the first sector's
// spare bytes and the controller's Hamming codes beside it; the table block
// is programmed ahead of the image; tables already on the devices are read
// back.  Its partition count, debug level and text buffer are class-wide.
#pragma once
#include "schemes/parttable/GmpfPartitionMap.h"

namespace gmpf {
// Class-wide state of scheme 173.
struct ImxEccState {
  static int32_t max_partitions;
  static uint32_t alg_debug;
  static char buf0[100];
};
}  // namespace gmpf

class BBMgr_GMPF_NFC_IMX_ECC_BBT : public GmpfPartitionMap<BBMgr_GMPF_NFC_IMX_ECC_BBT, gmpf::ImxEccState> {
 public:
  using GmpfPartitionMap::GmpfPartitionMap;
  ~BBMgr_GMPF_NFC_IMX_ECC_BBT() override;

  static constexpr gmpf::FamilyRules kGmpf = [] {
    gmpf::FamilyRules r =
        gmpf::ImxNfcHamming("BBMgr_GMPF_NFC_IMX_ECC_BBT", "BBMgr_GMPF_NFC_IMX_ECC_BBT was built on %s %s");
    r.format.table = gmpf::TablePartition::kAlways;
    r.format.enable = gmpf::TableEnable::kFromStart;
    r.format.search = gmpf::TableSearch::kMainOnly;
    r.format.preprog.count = 1;
    r.format.page.which = gmpf::TablePage::kMainOnly;
    r.format.page.base = gmpf::TablePage::kImageTemplate;
    r.texts.mapped = gmpf::Mapped::kPlain;
    r.texts.warn_unwritten_table = true;
    return r;
  }();

  void TableCheckBytes(uint8_t* page, uint32_t) { NfcHammingCheckBytes(page); }
};
