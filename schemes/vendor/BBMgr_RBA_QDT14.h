// Scheme "RBAQDT14": block 0 holds the bad-block table in 528-byte sectors
// with Reed-Solomon parity (its other pages blank sectors); image blocks
// 1 .. 959 go one block up (2 .. 960); the RBA from 960 to the end replaces
// the bad ones, counted down from the last block (never taking 960, where
// image block 959 lands).
#pragma once
#include "schemes/vendor/ReservedAreaCore.h"

class BBMgrRBAQDT14 : public rba::ReservedAreaCore {
 public:
  BBMgrRBAQDT14(BB_SCHEME_CTOR_PARAMS) : ReservedAreaCore(kRules, BB_SCHEME_CTOR_ARGS) {}
  void Initialize() override;
  ~BBMgrRBAQDT14() override {}

  // Spare bytes 6..15 of a 528-byte sector from its first 518 bytes.
  static void Calculate_ECC(const uint8_t* sector, uint8_t* spare);

  static constexpr rba::Rules kRules = rba::Rules()
                                           .Table(rba::TableFormat::kRsSectors)
                                           .CopiesAt(rba::Copies::kBlockZero)
                                           .Counting(rba::Count::kListedBelow)
                                           .Others(rba::OtherPages::kBlankSectors)
                                           .ShiftOne()
                                           .DtorLine("BBMgrRBAQDT14: dtor\n")
                                           .Block0Line();

 protected:
  bool ListChecks() override;
};
