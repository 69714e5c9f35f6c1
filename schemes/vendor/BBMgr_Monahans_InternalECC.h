// Scheme "Monahans with InternalECC": the Monahans relocation table on
// devices whose on-chip ECC is on for every block; the table page leaves
// the on-chip code's spare bytes erased.
#pragma once
#include "schemes/vendor/MonahansTable.h"

class BBMgr_Monahans_InternalECC : public monahans::MonahansRelocation<BBMgr_Monahans_InternalECC> {
 public:
  using MonahansRelocation::MonahansRelocation;
  ~BBMgr_Monahans_InternalECC() override;
  static constexpr monahans::Rules kRules =
      monahans::Rules()
          .Ecc(monahans::TableEcc::kInternal)
          .OnChip(monahans::OnChipEcc::kEveryBlock)
          .Lines("BBMgr_Monahans_InternalECC::Initialize () m_dev_word_size = #%dByte\n",
                 "BBMgr_Monahans_InternalECC: dtor\n");
};
