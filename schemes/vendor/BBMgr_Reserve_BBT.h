// Scheme "BBM_Reserve_BBT": the Monahans relocation table on targets that
// keep their own table in block 4015, which must be good.
#pragma once
#include "bbm/codec/HammingCodes.h"
#include "schemes/vendor/MonahansTable.h"

class BBMgr_Reserve_BBT : public monahans::MonahansRelocation<BBMgr_Reserve_BBT> {
 public:
  using MonahansRelocation::MonahansRelocation;
  ~BBMgr_Reserve_BBT() override;
  static constexpr monahans::Rules kRules =
      monahans::Rules()
          .MustBeGood(4015, "Block 4015 is bad on Skt%d \n")
          .Lines("BBMgr_Monahans_AtmelECC::Initialize () m_dev_word_size = #%dByte\n",
                 "BBMgr_Monahans_AtmelECC: dtor\n");

  // The class's name for the 6-byte Monahans sector code.
  static void ECC_Monahans_6BYTE_2(const uint8_t* data, uint8_t* ecc, uint8_t width) {
    ::ECC_Monahans_6BYTE(data, ecc, width);
  }
};
