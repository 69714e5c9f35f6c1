// Scheme "Monahans with AtmelECC": the Monahans relocation table with the
// 2 x 3-byte code of each sector's halves on the table page.
#pragma once
#include "bbm/codec/HammingCodes.h"
#include "schemes/vendor/MonahansTable.h"

class BBMgr_Monahans_AtmelECC : public monahans::MonahansRelocation<BBMgr_Monahans_AtmelECC> {
 public:
  using MonahansRelocation::MonahansRelocation;
  ~BBMgr_Monahans_AtmelECC() override;
  static constexpr monahans::Rules kRules =
      monahans::Rules()
          .Ecc(monahans::TableEcc::kAtmel)
          .Lines("BBMgr_Monahans_AtmelECC::Initialize () m_dev_word_size = #%dByte\n",
                 "BBMgr_Monahans_AtmelECC: dtor\n");
  bool m_bEccByteSwap = false;  // "ECC Byte Swap Enable": the code bytes unswapped on 16-bit devices

  // The class's names for its codes: 6 bytes over 512, 3 over 256.
  static void ECC_Monahans_2_3BByte(const uint8_t* data, uint8_t* ecc) {
    ecc::hamming::ECC_Monahans_2_3BByte(data, ecc);
  }
  static void Compute256(const uint8_t* data, uint8_t* code) { ecc::hamming::Compute256(data, code); }
};
