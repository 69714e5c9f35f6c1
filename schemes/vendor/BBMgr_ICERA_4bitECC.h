// Scheme 240 "BBM ICERA 4bit ECC": the header-copy layout
// (IceraHeaderLayout) with 8 bytes of BCH-4 parity per 528-byte fragment of
// the header pages (the last fragment covers its first 520 bytes), and the
// last block of boot copy 3 in header bytes 56-59.
#pragma once
#include "schemes/vendor/IceraHeaderLayout.h"

class BBMgr_ICERA_4bitECC : public IceraHeaderLayout {
 public:
  static constexpr IceraRules kRules = IceraRules().LastBootBlockField().Name("BBMgr_ICERA_4bitECC");
  BBMgr_ICERA_4bitECC(BB_SCHEME_CTOR_PARAMS) : IceraHeaderLayout(kRules, BB_SCHEME_CTOR_ARGS) {}

  // Every parity field of a page in stream order, fragments ascending.
  void Calculate4bitECC(uint8_t* page);
  // The 8 parity bytes of `len` bytes.
  void CalculateParity(const uint8_t* data, int len, uint8_t* parity);

 protected:
  void EccFieldsWrite(uint8_t* page) override { Calculate4bitECC(page); }
  // The spare area as read against the one recomputed over the page.
  bool EccFieldsSound(int index, int dut, uint8_t* page) override;
};
