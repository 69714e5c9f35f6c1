// Scheme "Generic MPF NFC IMX6 BBT" (326): the NAND boot medium of i.MX6
// targets, built as the i.MX28 scheme (281) is, with these differences: the
// FCB of every FCB block is checked; "iMX DBBT Starting Page #" names the
// image page of the DBBT template and the page of every DBBT block that
// gets the header page (the table page 4 pages later), where the read-back
// looks for them too; a number past a block's pages replaces no page (the
// default 256 on blocks of 64 pages).  Its FCB-seen flag and DBBT-log
// counter are class-wide and its own.
#pragma once
#include "schemes/bootlayout/ImxBootLayout.h"

namespace imxboot {
struct Imx6State : gmpf::ObjectState {
  static int32_t programming_imx6;  // an FCB page with a matching checksum was handed out
  static int32_t once_imx6;         // DBBT and chip-ID log lines
  static int32_t& FcbSeen() { return programming_imx6; }
  static int32_t& DbbtLog() { return once_imx6; }
};
}  // namespace imxboot

class BBMgr_GMPF_NFC_IMX6_BBT : public ImxBootLayout<BBMgr_GMPF_NFC_IMX6_BBT, imxboot::Imx6State> {
 public:
  BBMgr_GMPF_NFC_IMX6_BBT(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_GMPF_NFC_IMX6_BBT() override;

  static constexpr gmpf::FamilyRules kGmpf = imxboot::BootFamily("BBMgr_GMPF_NFC_IMX6_BBT");
  static constexpr imxboot::BootRules kBoot = [] {
    imxboot::BootRules r;
    r.format.fcb = imxboot::FcbPages::kEveryFcbBlock;
    r.format.placement = imxboot::Placement::kStartPage;
    r.format.readback = imxboot::ReadBack::kPlacedPages;
    r.texts.class_name = "BBMgr_GMPF_NFC_IMX6_BBT";
    r.texts.banner = "BBMgr_IMX6/iMX28_BBT built on %s %s - FW Blk:%d FCB:%x DBBT:%x %x %d %d dbg:%d";
    return r;
  }();

  void ComputeCheckSum_IMX6(uint8_t* page, uint8_t* out, int start, int count) {
    ComputeCheckSum(page, out, start, count);
  }
  static constexpr auto kCheckSum = &BBMgr_GMPF_NFC_IMX6_BBT::ComputeCheckSum_IMX6;
};
