// Scheme "Datalight FlashFX Pro 3.0": the image in place below a reserved
// block area at the top of the device, bad blocks replaced from the top of
// the area down, and two copies of the FlashFX 3.0 block-map page on the
// highest pair of good reserve blocks.
#pragma once
#include "schemes/ftl/FlashFx3Map.h"

class BBMgrDatalight_v3 : public ffx3::BmpCore {
 public:
  BBMgrDatalight_v3(BB_SCHEME_CTOR_PARAMS) : BmpCore(kRules, BB_SCHEME_CTOR_ARGS) {}
  void Initialize() override;
  ~BBMgrDatalight_v3() override;
  bool BMPBufferGenerate() override;
  // Socket skt's map: bad reserve blocks, the BMP pair, the replacements
  // (from the top when fromTop, else from below the pair); the upper block
  // of the pair.
  virtual uint32_t BlockMapGenerate(int skt, uint32_t* map, bool fromTop);

  // The family's template (210 and 212 take it as they stand).
  static constexpr ffx3::BmpRules kRules = [] {
    ffx3::BmpRules r;
    r.texts.dtor_line = "BBMgrDatalight_v3: dtor\n";
    return r;
  }();

  // The FlashFX sector code (ecc::hamming::DclEccGenerate).
  static uint32_t DclEccGenerate(const uint8_t* data, uint32_t count);
};
