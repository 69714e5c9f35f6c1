// Scheme "RBAQDT25": fixed numbers on a 2048-block layout: user blocks from
// 0, table blocks 1976 and 1977, the RBA from 1984 to the end; the table
// (big-endian words) in page 0 of the lowest good block from 1976 and the
// highest good one below the RBA, their other pages a zero page; BCH-4
// over GF(2^14) on every page the scheme writes.
#pragma once
#include "schemes/vendor/ReservedAreaCore.h"

class BBMgrRBAQDT25 : public rba::ReservedAreaCore {
 public:
  BBMgrRBAQDT25(BB_SCHEME_CTOR_PARAMS) : ReservedAreaCore(kRules, BB_SCHEME_CTOR_ARGS) {}
  void Initialize() override;
  ~BBMgrRBAQDT25() override {}

  static constexpr rba::Rules kRules = rba::Rules()
                                           .Table(rba::TableFormat::kBchM14)
                                           .CopiesAt(rba::Copies::kLowestHighest)
                                           .Counting(rba::Count::kListedBelow)
                                           .Others(rba::OtherPages::kZeroPage)
                                           .DtorLine("BBMgrRBAQDT25: dtor\n")
                                           .Block0Line();

 protected:
  // The fixed numbers of the class: first table block, RBA start.
  void Layout(uint32_t firstTable, uint32_t rbaStart);
};
