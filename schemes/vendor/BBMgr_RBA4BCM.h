// Scheme "BCM Rererved Style": 32 reserve blocks per 1024 at the top; the
// table (big-endian words) in page 0 of two good blocks of the table area
// below the RBA, with BCH-4 over GF(2^13) per 512-byte sector.
#pragma once
#include "schemes/vendor/ReservedAreaCore.h"

class BBMgrRBA4BCM : public rba::ReservedAreaCore {
 public:
  BBMgrRBA4BCM(BB_SCHEME_CTOR_PARAMS) : ReservedAreaCore(kRules, BB_SCHEME_CTOR_ARGS) {}
  void Initialize() override;
  ~BBMgrRBA4BCM() override {}

  static constexpr rba::Rules kRules = rba::Rules()
                                           .Table(rba::TableFormat::kBchM13)
                                           .CopiesAt(rba::Copies::kFirstAboveBelow)
                                           .DtorLine("BBMgrRBA4BCM: dtor\n");
};
