// Scheme "Brelvanic Mode5 style": the table skip layout (see ModeTableSkip.h) with
// the table NAND002GMODE5 with a two-byte count; the table block enabled in the host's lists.
#pragma once
#include "schemes/skip/ModeTableSkip.h"

class BBMgr_MODE5 : public ModeTableSkip {
 public:
  static constexpr ModeTableRules kRules = ModeTableRules()
                                               .Name("NAND002GMODE5")
                                               .Count(ModeTableRules::CountWidth::kTwoBytes)
                                               .EntriesAt(20)
                                               .TableBlockEnabled();
  static_assert(kRules.Valid(), "a 13-letter name, entries after byte 18");
  BBMgr_MODE5(BB_SCHEME_CTOR_PARAMS) : ModeTableSkip(kRules, BB_SCHEME_CTOR_ARGS) {}
  ~BBMgr_MODE5() override;
};
