// Scheme "OVRA GBBM v2.2": the GBBM v2.2 TLQ layout whose generated pages are
// rebuilt whenever the first page of the image is fetched.
#pragma once
#include "schemes/ftl/BBMgr_GBBM22_TLQImageFormat.h"

class BBMgr_GBBM22_OVRA : public BBMgr_GBBM22_TLQImageFormat {
 public:
  BBMgr_GBBM22_OVRA(BB_SCHEME_CTOR_PARAMS);
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;

  static constexpr gbbm2::Rules kRules = [] {
    gbbm2::Rules r = BBMgr_GBBM22_TLQImageFormat::kRules;
    r.texts.dtor = "BBMgr_GBBM22_OVRA: dtor\n";
    return r;
  }();
};
