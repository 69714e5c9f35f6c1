// Scheme "SKIP OMAP4RZ4100": the skip layout with block 0 used in place; a
// bad block 0 fails its socket ("Block 0 is bad on Skt%d"), as the base
// checks do.
#pragma once
#include "schemes/skip/SkipVariant.h"

class BBMgr_SKIP_OMAP4RZ4100 : public SkipBlock0Pinned {
 public:
  using SkipBlock0Pinned::SkipBlock0Pinned;
};
