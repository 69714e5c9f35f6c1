// Scheme "Monahans with BCH ECC": the Monahans relocation table with the
// boot-ROM BCH parity of the table page.
#pragma once
#include "schemes/vendor/MonahansTable.h"

class BBMgr_Monahans_with_BCH_ECC : public monahans::MonahansRelocation<BBMgr_Monahans_with_BCH_ECC> {
 public:
  using MonahansRelocation::MonahansRelocation;
  ~BBMgr_Monahans_with_BCH_ECC() override;
  static constexpr monahans::Rules kRules = monahans::Rules().Ecc(monahans::TableEcc::kBch);
};
