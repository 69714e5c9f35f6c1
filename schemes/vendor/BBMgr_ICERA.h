// Scheme 152 "BBM ICERA": the header-copy layout (IceraHeaderLayout) with a
// 2-byte Hamming-family code per 528-byte fragment of the header pages.
#pragma once
#include "schemes/vendor/IceraHeaderLayout.h"

class BBMgr_ICERA : public IceraHeaderLayout {
 public:
  static constexpr IceraRules kRules = IceraRules();  // the template
  BBMgr_ICERA(BB_SCHEME_CTOR_PARAMS) : IceraHeaderLayout(kRules, BB_SCHEME_CTOR_ARGS) {}

  // The 16-bit fragment code of `len` bytes (a multiple of 4).
  uint32_t mphalnand_ECCCalculate(const uint8_t* data, uint32_t len);

 protected:
  // Fragments in ascending order, each computed with its own field 0, so a
  // later fragment covers the fields written before it.
  void EccFieldsWrite(uint8_t* page) override;
  bool EccFieldsSound(int index, int dut, uint8_t* page) override;
};
