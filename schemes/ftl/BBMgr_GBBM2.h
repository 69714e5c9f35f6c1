// Scheme "Samsung GBBM2": the GBBM2 reserved-block replacement with three
// special blocks (UPCB, second UPCB, LPCB) behind the data blocks.
#pragma once
#include "schemes/ftl/Gbbm2Core.h"

class BBMgr_GBBM2 : public gbbm2::Gbbm2Core {
 public:
  BBMgr_GBBM2(BB_SCHEME_CTOR_PARAMS);

  // Kinds: 0 UPCB page, 1 second UPCB block (nothing), 2 LPCB page, 3 UBMP,
  // 4 LBMP.
  static constexpr gbbm2::Rules kRules{
      "BBMgr_GBBM2.cpp", "BBMgr_GBBM2: dtor\n", 3, 5, 127, 1, false, true, false, 0,
      0x0D, 0x10, gbbm2::Small16::kErased, gbbm2::LargeEcc::kNone, 0x18,
      {{0, "ULOCKPCH", 1}, {2, "LOCKPCHD", 2}, {-1, "", 0}},
      {{3, true, {0xFE, 0xFC, 0x01, 0x00}}, {4, false, {0xFE, 0xFC, 0x01, 0x00}}}};

  uint8_t m_DevWidthBits;

 protected:
  gbbm2::Layout PageLayout() override;
};
