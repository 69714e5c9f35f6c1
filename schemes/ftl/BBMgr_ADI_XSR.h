// Scheme "XSR with ADI solution": a whole-device image behind a boot loader.
// The boot loader's blocks skip the bad blocks below block 8; from block 8
// on logical and device blocks are the same, bad blocks replaced from the
// RBA, with the six GBBM v2.2 special blocks, an XSRPARTI page and an empty
// map page.
#pragma once
#include "schemes/ftl/Gbbm2PartitionPage.h"

class BBMgr_ADI_XSR : public gbbm2::Gbbm2PartitionPage {
 public:
  BBMgr_ADI_XSR(BB_SCHEME_CTOR_PARAMS);
  void Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t phys[4]) override;
  bool BadBlocksReadNotify() override;

  // The XSR areas start at block 8.
  static constexpr uint32_t kXsrStart = 8;
  // Kinds: 0 UPCB page, 1 XSRPARTI page, 2 LPCB page, 3 UBMP, 4 LBMP,
  // 5 empty map page.
  static constexpr uint8_t kEmptyMapPage = 5;
  static constexpr gbbm2::Rules kRules = [] {
    gbbm2::Rules r;
    r.format.specials = 6;
    r.format.kinds = 6;
    r.format.locked_floor = kXsrStart;
    r.format.plain_kinds = {gbbm2::kLbmp, kEmptyMapPage};
    r.format.small16 = gbbm2::Small16::kFe5And21;
    r.format.large = gbbm2::LargeEcc::kXsr3;
    r.format.clear_kinds = {gbbm2::kPartitionPage, gbbm2::kUbmp, gbbm2::kLbmp};
    r.format.controls[0] = gbbm2::ControlRule::Unlocked(gbbm2::kUpcbPage, 3);
    r.format.controls[1] = gbbm2::ControlRule::Locked(gbbm2::kLpcbPage, 5);
    r.read_specials = true;
    r.os_features = false;
    r.texts.dtor = "BBMgr_ADI_XSR: dtor\n";
    return r;
  }();

  uint32_t m_dwBootLoaderBlks;
  const char* m_pBootLoaderName;

 protected:
  void BuildKind(int s, uint32_t kind, uint8_t* page) override;
  gbbm2::Layout PageLayout() override;
};
