// Scheme "GBBM v2.2 for TLQ Image Format": the GBBM2 layout version 2.2 with
// six special blocks, the XSRPARTI partition page and the information page
// from the job's features, map pages of two sectors and, on 2 KB pages,
// assembled pages with a code per sector.
#pragma once
#include "schemes/ftl/Gbbm2Core.h"

class BBMgr_GBBM22_TLQImageFormat : public gbbm2::Gbbm2Core {
 public:
  BBMgr_GBBM22_TLQImageFormat(BB_SCHEME_CTOR_PARAMS);

  static constexpr uint32_t kMaxPartitions = 31;
  // Kinds: 0 UPCB page A, 1 XSRPARTI page, 2 LPCB page, 3 UBMP, 4 LBMP,
  // 5 UPCB page B, 6 information page.
  static constexpr gbbm2::Rules kRules{
      "BBMgr_GBBM22_TLQImageFormat.cpp", "BBMgr_GBBM22_TLQImageFormat: dtor\n", 6, 7, 254, 2, false,
      false, true, 0, 0x0D, 0x70, gbbm2::Small16::kFe5And21, gbbm2::LargeEcc::kNone, 0x5A,
      {{0, "ULOCKPCH", 3}, {5, "ULOCKPCH", 2}, {2, "LOCKPCHD", 5}},
      {{3, true, {0xFE, 0xFC, 0x01, 0x00}}, {4, false, {0xFE, 0xFC, 0x01, 0x00}}}};

  uint32_t m_InfoID;
  uint32_t m_InfoSize;
  uint8_t m_InfoBytes[512];
  uint32_t m_PartID[kMaxPartitions];
  uint32_t m_PartAttr[kMaxPartitions];
  uint32_t m_PartStart[kMaxPartitions];
  uint32_t m_PartLength[kMaxPartitions];
  uint32_t m_NumOfPartEntry;

 protected:
  BBMgr_GBBM22_TLQImageFormat(const gbbm2::Rules& rules, const char* ctorLine, BB_SCHEME_CTOR_PARAMS);
  void ReadLeadingFeatures() override;
  void ReadMoreFeatures() override;
  void PrepareGeneration() override;
  gbbm2::Layout PageLayout() override;
  void BuildKind(int s, uint32_t kind, uint8_t* page) override;
  void AfterAssemble(int s, const gbbm2::PageRow& row, uint8_t* page) override;
};
