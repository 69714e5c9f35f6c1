// Scheme "Monahans with InternalECC V2": the Monahans relocation table
// with the on-chip ECC on from block "OMAP ECC Block Cnt"; the table page
// carries the 6-byte code, or erased on-chip code bytes when block 0 is
// itself under the on-chip ECC.
#pragma once
#include "bbm/codec/HammingCodes.h"
#include "schemes/vendor/MonahansTable.h"

class BBMgr_Monahans_InternalECC_V2 : public monahans::MonahansRelocation<BBMgr_Monahans_InternalECC_V2> {
 public:
  using MonahansRelocation::MonahansRelocation;
  ~BBMgr_Monahans_InternalECC_V2() override;
  static constexpr monahans::Rules kRules =
      monahans::Rules()
          .Ecc(monahans::TableEcc::kInternalV2)
          .OnChip(monahans::OnChipEcc::kFromStartBlock)
          .Lines("BBMgr_Monahans_InternalECC_V2::Initialize () m_dev_word_size = #%dByte\n",
                 "BBMgr_Monahans_InternalECC_V2: dtor\n");
  int32_t m_lOnChipEccStartBlk = 1;

  // The class's name for the 6-byte Monahans sector code.
  static void ECC_Monahans_6BYTE(const uint8_t* data, uint8_t* ecc, uint8_t width) {
    ::ECC_Monahans_6BYTE(data, ecc, width);
  }  // "OMAP ECC Block Cnt": first block under the on-chip ECC
};
