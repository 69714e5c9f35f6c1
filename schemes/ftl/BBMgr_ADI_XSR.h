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
  static constexpr gbbm2::Rules kRules{
      "BBMgr_ADI_XSR.cpp", "BBMgr_ADI_XSR: dtor\n", 6, 6, 127, 1, true, false, false, kXsrStart,
      0x0D, 0x30, gbbm2::Small16::kFe5And21, gbbm2::LargeEcc::kXsr3, 0x1A,
      {{0, "ULOCKPCH", 3}, {2, "LOCKPCHD", 5}, {-1, "", 0}},
      {{3, true, {0xFE, 0xFC, 0x01, 0x00}}, {4, false, {0xFE, 0xFC, 0x01, 0x00}}}};

  uint32_t m_dwBootLoaderBlks;
  const char* m_pBootLoaderName;

 protected:
  void BuildKind(int s, uint32_t kind, uint8_t* page) override;
  gbbm2::Layout PageLayout() override;
};
