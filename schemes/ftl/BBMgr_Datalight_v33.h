// Scheme "Datalight FlashFX Pro 3.3": the image block for block, bad blocks
// replaced from the reserved area at the top, and the dBBM5.00 header in the
// second-highest good block, naming the highest as the next header location.
#pragma once
#include "schemes/ftl/DbbmHeader.h"

class BBMgrDatalight_v33 : public dbbm::HeaderCore {
 public:
  BBMgrDatalight_v33(BB_SCHEME_CTOR_PARAMS) : HeaderCore(kRules, BB_SCHEME_CTOR_ARGS) {}
  ~BBMgrDatalight_v33() override;

  // The family's template (208 takes it as it stands).
  static constexpr dbbm::HeaderRules kRules{};
};
