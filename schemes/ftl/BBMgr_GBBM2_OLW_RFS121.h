// Scheme "Samsung GBBM2.2 For OLW File": the six-block GBBM v2.2 layout with
// the XSRPARTI page built from the numbered partition features and a 4-byte
// page code in the large-page spare bytes.
#pragma once
#include "schemes/ftl/Gbbm2PartitionPage.h"

class BBMgr_GBBM2_OLW_RFS121 : public gbbm2::Gbbm2PartitionPage {
 public:
  BBMgr_GBBM2_OLW_RFS121(BB_SCHEME_CTOR_PARAMS);

  // Kinds: 0 UPCB page, 1 XSRPARTI page, 2 LPCB page, 3 UBMP, 4 LBMP.
  static constexpr gbbm2::Rules kRules{
      "BBMgr_GBBM2_OLW_RFS121.cpp", "BBMgr_GBBM2_OLW_RFS121: dtor\n", 6, 5, 127, 1, true, false, false, 0,
      0x0D, 0x10, gbbm2::Small16::kFe5And21, gbbm2::LargeEcc::kGbbm4, 0x1A,
      {{0, "ULOCKPCH", 3}, {2, "LOCKPCHD", 4}, {-1, "", 0}},
      {{3, true, {0xFE, 0xFC, 0x01, 0x00}}, {4, false, {0xFE, 0xFC, 0x01, 0x00}}}};

 protected:
  void ReadLeadingFeatures() override;
  gbbm2::Layout PageLayout() override;
};
