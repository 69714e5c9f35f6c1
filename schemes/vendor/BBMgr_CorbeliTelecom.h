// Scheme "CORBELI": 20 reserve blocks per 1024 just below the last two
// blocks, bad user blocks replaced from the top of that area down, the
// table (81 7E, count, 16-bit pairs) in page 0 of the table copies with a
// 3-byte code at spare bytes 6..8.
#pragma once
#include "schemes/vendor/ReservedAreaCore.h"

class BBMgrCORBELI : public rba::ReservedAreaCore {
 public:
  BBMgrCORBELI(BB_SCHEME_CTOR_PARAMS) : ReservedAreaCore(kRules, BB_SCHEME_CTOR_ARGS) {}
  void Initialize() override;
  ~BBMgrCORBELI() override {}

  // The table page's 3-byte code of 512 bytes.
  static void Calculate_ECC(const uint8_t* data, uint8_t* ecc3);

  static constexpr rba::Rules kRules = rba::Rules();  // the template
};
