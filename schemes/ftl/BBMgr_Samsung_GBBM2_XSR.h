// Scheme "Samsung GBBM2 XSR": the three-block GBBM2 layout with a partition
// page in the LPCB block, its own LBMP header and, on 1024-word pages, a
// 16-bit-word code per sector in the spare slots.
#pragma once
#include "schemes/ftl/Gbbm2PartitionPage.h"

class BBMgr_Samsung_GBBM2_XSR : public gbbm2::Gbbm2PartitionPage {
 public:
  BBMgr_Samsung_GBBM2_XSR(BB_SCHEME_CTOR_PARAMS);

  // Kinds: 0 UPCB page, 1 partition page, 2 LPCB page, 3 UBMP, 4 LBMP.
  static constexpr gbbm2::Rules kRules{
      "BBMgr_Samsung_GBBM2_XSR.cpp", "BBMgr_Samsung_GBBM2_XSR: dtor\n", 3, 5, 127, 1, false, false, false, 0,
      0x0D, 0x10, gbbm2::Small16::kFe5And21, gbbm2::LargeEcc::kNone, 0x1A,
      {{0, "ULOCKPCH", 1}, {2, "LOCKPCHD", 2}, {-1, "", 0}},
      {{3, true, {0xFE, 0xFC, 0x01, 0x00}}, {4, false, {0xFE, 0xFC, 0x00, 0x00}}}};

 protected:
  void ReadLeadingFeatures() override;
  void ClearKind(uint32_t kind, uint8_t* page) override;
  void BuildKind(int s, uint32_t kind, uint8_t* page) override;
  gbbm2::Layout PageLayout() override;
  void AfterAssemble(int s, const gbbm2::PageRow& row, uint8_t* page) override;
};
