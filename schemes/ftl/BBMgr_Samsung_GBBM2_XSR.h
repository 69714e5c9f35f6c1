// Scheme "Samsung GBBM2 XSR": the three-block GBBM2 layout with a partition
// page in the LPCB block, its own LBMP header and, on 1024-word pages, a
// 16-bit-word code per sector in the spare slots.
#pragma once
#include "schemes/ftl/Gbbm2PartitionPage.h"

class BBMgr_Samsung_GBBM2_XSR : public gbbm2::Gbbm2PartitionPage {
 public:
  BBMgr_Samsung_GBBM2_XSR(BB_SCHEME_CTOR_PARAMS);

  // Kinds: 0 UPCB page, 1 partition page, 2 LPCB page, 3 UBMP, 4 LBMP.
  static constexpr gbbm2::Rules kRules = [] {
    gbbm2::Rules r;
    r.format.small16 = gbbm2::Small16::kFe5And21;
    r.format.clear_kinds = {gbbm2::kPartitionPage, gbbm2::kUbmp, gbbm2::kLbmp};
    r.format.maps[1] = gbbm2::MapRule::Locked(gbbm2::kLbmp, {{0xFE, 0xFC, 0x00, 0x00}});
    r.os_features = false;
    r.texts.dtor = "BBMgr_Samsung_GBBM2_XSR: dtor\n";
    return r;
  }();

 protected:
  void ReadLeadingFeatures() override;
  void ClearKind(uint32_t kind, uint8_t* page) override;
  void BuildKind(int s, uint32_t kind, uint8_t* page) override;
  gbbm2::Layout PageLayout() override;
  void AfterAssemble(int s, const gbbm2::PageRow& row, uint8_t* page) override;
};
