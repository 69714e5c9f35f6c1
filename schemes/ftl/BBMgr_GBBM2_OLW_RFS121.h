// Scheme "Samsung GBBM2.2 For OLW File": the six-block GBBM v2.2 layout with
// the XSRPARTI page built from the numbered partition features and a 4-byte
// page code in the large-page spare bytes.
#pragma once
#include "schemes/ftl/Gbbm2PartitionPage.h"

class BBMgr_GBBM2_OLW_RFS121 : public gbbm2::Gbbm2PartitionPage {
 public:
  BBMgr_GBBM2_OLW_RFS121(BB_SCHEME_CTOR_PARAMS);

  // Kinds: 0 UPCB page, 1 XSRPARTI page, 2 LPCB page, 3 UBMP, 4 LBMP.
  static constexpr gbbm2::Rules kRules = [] {
    gbbm2::Rules r;
    r.format.specials = 6;
    r.format.small16 = gbbm2::Small16::kFe5And21;
    r.format.large = gbbm2::LargeEcc::kGbbm4;
    r.format.clear_kinds = {gbbm2::kPartitionPage, gbbm2::kUbmp, gbbm2::kLbmp};
    r.format.controls[0] = gbbm2::ControlRule::Unlocked(gbbm2::kUpcbPage, 3);
    r.format.controls[1] = gbbm2::ControlRule::Locked(gbbm2::kLpcbPage, 4);
    r.read_specials = true;
    r.os_features = false;
    r.texts.dtor = "BBMgr_GBBM2_OLW_RFS121: dtor\n";
    return r;
  }();

 protected:
  void ReadLeadingFeatures() override;
  gbbm2::Layout PageLayout() override;
};
