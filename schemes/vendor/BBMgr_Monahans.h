// Scheme "Monahans BBM": every image block at its own number, bad blocks
// replaced from a reserve pool at the top of the device, the relocation
// table in the last page of block 0 with the 6-byte Monahans ECC of its
// sectors.
#pragma once
#include "schemes/vendor/MonahansTable.h"

class BBMgr_Monahans : public monahans::MonahansRelocation<BBMgr_Monahans> {
 public:
  using MonahansRelocation::MonahansRelocation;
  ~BBMgr_Monahans() override;
  static constexpr monahans::Rules kRules = monahans::Rules();  // the template
};
