// Scheme "Samsung GBBM2": the GBBM2 reserved-block replacement with three
// special blocks (UPCB, second UPCB, LPCB) behind the data blocks.
#pragma once
#include "schemes/ftl/Gbbm2Core.h"

class BBMgr_GBBM2 : public gbbm2::Gbbm2Core {
 public:
  BBMgr_GBBM2(BB_SCHEME_CTOR_PARAMS);

  // The family's template: kinds 0 UPCB page, 1 (nothing: the second UPCB
  // block), 2 LPCB page, 3 UBMP, 4 LBMP.
  static constexpr gbbm2::Rules kRules = [] {
    gbbm2::Rules r;
    r.texts.dtor = "BBMgr_GBBM2: dtor\n";
    return r;
  }();

  uint8_t m_DevWidthBits;

 protected:
  gbbm2::Layout PageLayout() override;
};
