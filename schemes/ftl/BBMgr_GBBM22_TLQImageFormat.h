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
  static constexpr uint8_t kUpcbPageB = 5;
  static constexpr uint8_t kInfoPage = 6;
  static constexpr gbbm2::Rules kRules = [] {
    gbbm2::Rules r;
    r.format.specials = 6;
    r.format.kinds = 7;
    r.format.list_limit = 254;
    r.format.map_sectors = 2;
    r.format.plain_kinds = {gbbm2::kLbmp, kUpcbPageB, kInfoPage};
    r.format.small16 = gbbm2::Small16::kFe5And21;
    r.format.clear_kinds = {gbbm2::kPartitionPage, gbbm2::kUbmp, gbbm2::kLbmp, kInfoPage};
    r.format.controls[0] = gbbm2::ControlRule::Unlocked(gbbm2::kUpcbPage, 3);
    r.format.controls[1] = gbbm2::ControlRule::Unlocked(kUpcbPageB, 2);
    r.format.controls[2] = gbbm2::ControlRule::Locked(gbbm2::kLpcbPage, 5);
    r.os_features = false;
    r.work_space = true;
    r.texts.dtor = "BBMgr_GBBM22_TLQImageFormat: dtor\n";
    return r;
  }();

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
