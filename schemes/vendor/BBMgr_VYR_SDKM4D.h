// Scheme "VYR File System for SDKM4D": skip placement from block 0; blocks 0
// (MBBS) and 1 (IFBS) must be good on every socket; the power-up scan finds
// a factory mark only where spare units 0, 1 and 5 all carry it.
#pragma once
#include "schemes/vendor/VendorSkip.h"

class BBMgr_VYR_SDKM4D : public VendorSkipBase {
 public:
  static constexpr uint32_t kMarkEntries = 9;  // room of the table; 7 written

  BBMgr_VYR_SDKM4D(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_VYR_SDKM4D() override;

  // The framework's, then the mark table once (a later call keeps it).
  void Initialize() override;
  // The framework's checks, then a bad block 0 or 1 fails its socket.
  bool BadBlocksReadNotify() override;
  bool HasSpecialBBmark() override { return true; }
  uint16_t* GetSpecialBBmark() override { return m_pSpecialBBmark; }

  uint16_t* m_pSpecialBBmark;  // host memory, owned
};
