// Scheme "Skip with Required Good Blocks": the skip layout with the job's
// "Required good block area" required good: a bad block there fails its
// socket at the scan and is never listed.
#pragma once
#include "schemes/skip/SkipVariant.h"

class BBMgr_Skip_RGB : public RequiredGoodSkip<BBMgr_Skip_RGB> {
 public:
  static constexpr const char* kFile = "BBMgr_Skip_RGB.cpp";
  static constexpr RequiredGoodRules kRules{
      "BBMgr_Skip_RGB", true, 0, 0,
      "BBMgr_Skip_RGB::ReportBadBlock() ERROR:  badblk#%d found within the block#%d~#%d is not "
      "allowed\n",
      SPECIAL_BBMARK_LOW_AND, {5, 0, 0, 0}, 1};
  using RequiredGoodSkip::RequiredGoodSkip;
};
