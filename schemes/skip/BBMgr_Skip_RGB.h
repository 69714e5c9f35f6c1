// Scheme "Skip with Required Good Blocks": the skip layout with the job's
// "Required good block area" required good: a bad block there fails its
// socket at the scan and is never listed.
#pragma once
#include "schemes/skip/SkipVariant.h"

class BBMgr_Skip_RGB : public RequiredGoodSkip<BBMgr_Skip_RGB> {
 public:
  static constexpr RequiredGoodRules kRules = RequiredGoodRules();  // the template
  using RequiredGoodSkip::RequiredGoodSkip;
};
