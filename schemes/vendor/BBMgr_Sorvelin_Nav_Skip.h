// Scheme "Sorvelin Navigation large blocks": skip placement from block 0;
// on an 8-bit device the power-up scan looks for the factory mark in spare
// byte 5 only.  A 16-bit device gets no table of its own (the ordinary
// factory-mark scan runs).
#pragma once
#include "schemes/vendor/VendorSkip.h"

class BBMgr_Sorvelin_Nav_Skip : public VendorSkipBase {
 public:
  static constexpr uint32_t kMarkEntries = 64;

  BBMgr_Sorvelin_Nav_Skip(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_Sorvelin_Nav_Skip() override;

  // The mark table once, then the framework's.
  void Initialize() override;
  bool HasSpecialBBmark() override { return m_pSpecialBBmark != nullptr; }
  uint16_t* GetSpecialBBmark() override { return m_pSpecialBBmark; }

  uint16_t* m_pSpecialBBmark;  // host memory, owned; null on a 16-bit device
};
