// Scheme "Brelvanic Mode4 style": the table skip layout (see ModeTableSkip.h) with
// the table NAND128MMODE4 with a one-byte count.
#pragma once
#include "schemes/skip/ModeTableSkip.h"

class BBMgr_MODE4 : public ModeTableSkip {
 public:
  static constexpr ModeTableRules kRules = ModeTableRules();  // the template: NAND128MMODE4
  static_assert(kRules.Valid(), "a 13-letter name, entries after byte 18");
  BBMgr_MODE4(BB_SCHEME_CTOR_PARAMS) : ModeTableSkip(kRules, BB_SCHEME_CTOR_ARGS) {}
  ~BBMgr_MODE4() override;
};
