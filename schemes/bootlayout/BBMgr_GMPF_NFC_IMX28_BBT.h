// Scheme "Generic MPF NFC IMX28 BBT" (281): the NAND boot medium of i.MX28
// targets.  The image holds the boot ROM's FCB pages, a DBBT template and
// the firmware in up to 16 partitions; the scheme checks the FCB of block 0,
// writes each socket's DBBT header and table pages (checksum form) into
// pages 0 and 4 of the DBBT blocks, leaves bad blocks of the boot
// partitions unprogrammed, writes the job's chip-ID page and reads a DBBT
// back at power-up.  Its FCB-seen flag and DBBT-log counter are
// class-wide.
#pragma once
#include "schemes/bootlayout/ImxBootLayout.h"

namespace imxboot {
struct Imx28State : gmpf::ObjectState {
  static int32_t programming;  // an FCB page with a matching checksum was handed out
  static int32_t once;         // DBBT and chip-ID log lines
  static int32_t& FcbSeen() { return programming; }
  static int32_t& DbbtLog() { return once; }
};
}  // namespace imxboot

class BBMgr_GMPF_NFC_IMX28_BBT : public ImxBootLayout<BBMgr_GMPF_NFC_IMX28_BBT, imxboot::Imx28State> {
 public:
  using ImxBootLayout::ImxBootLayout;
  ~BBMgr_GMPF_NFC_IMX28_BBT() override;

  static constexpr gmpf::FamilyRules kGmpf = imxboot::BootFamily("BBMgr_GMPF_NFC_IMX28_BBT");
  static constexpr imxboot::BootRules kBoot = [] {
    imxboot::BootRules r;
    r.texts.class_name = "BBMgr_GMPF_NFC_IMX28_BBT";
    r.texts.banner = "BBMgr_IMX28_BBT built on %s %s - FW Blk:%d FCB:%x DBBT:%x %x %d %d dbg:%d";
    return r;
  }();

  void ComputeCheckSum_IMX28(uint8_t* page, uint8_t* out, int start, int count) {
    ComputeCheckSum(page, out, start, count);
  }
  static constexpr auto kCheckSum = &BBMgr_GMPF_NFC_IMX28_BBT::ComputeCheckSum_IMX28;
};
