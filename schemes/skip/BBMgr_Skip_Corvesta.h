// Scheme "Skip_Corvesta": the skip layout with blocks 0 to 9 required good:
// a bad block there fails its socket at the scan and is never listed.  The
// NAND algorithm also marks this scheme's new bad blocks on the first
// program after a power-up.
#pragma once
#include "schemes/skip/SkipVariant.h"

class BBMgr_Skip_Corvesta : public RequiredGoodSkip<BBMgr_Skip_Corvesta> {
 public:
  static constexpr RequiredGoodRules kRules =
      RequiredGoodRules()
          .RequiredArea(RequiredGoodRules::Area::Fixed(0, 10))
          .Narrow(SPECIAL_BBMARK_LOW_OR, {5, 21, 37, 53})
          .Lines("BBMgr_Skip_Corvesta",
                 "BBMgr_Skip_Corvesta::ReportBadBlock() ERROR:  badblk#%d found within the block#%d~#%d is "
                 "not allowed\n");
  using RequiredGoodSkip::RequiredGoodSkip;
};
