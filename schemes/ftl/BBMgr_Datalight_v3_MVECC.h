// Scheme "FlashFX Pro 3.0 with MarvelECC": the FlashFX 3.0 layout for
// targets whose NAND controller checks the Monahans 6-byte ECC: the BMP
// pages carry it in their spare area, and the map is built in one pass from
// the top of the device.
#pragma once
#include "schemes/ftl/FlashFx3Map.h"

class BBMgrDatalight_v3MVECC : public ffx3::BmpCore {
 public:
  BBMgrDatalight_v3MVECC(BB_SCHEME_CTOR_PARAMS) : BmpCore(kRules, BB_SCHEME_CTOR_ARGS) {}
  void Initialize() override;
  ~BBMgrDatalight_v3MVECC() override;
  bool BMPBufferGenerate() override;

  static constexpr ffx3::BmpRules kRules = [] {
    ffx3::BmpRules r;
    r.texts.dtor_line = "BBMgrDatalight_v3MVECC: dtor\n";
    return r;
  }();

  // The class's name for the 6-byte Monahans sector code.
  static void ECC_Monahans_6BYTE(const uint8_t* data, uint8_t* ecc, uint8_t width);
};
