// Scheme "1000 Logical Block Skip 2.0": zones of 1024 blocks, zone z holding
// logical blocks 1000z .. 1000z + 999; a zone with more bad blocks than its
// 24 spare blocks fails the socket.
#pragma once
#include "schemes/vendor/ZoneSkip.h"

class BBMgr_2_1000_LogBlock_Skip : public zoneskip::ZoneSkipCore {
 public:
  static constexpr zoneskip::ZoneRules kRules =
      zoneskip::ZoneRules().ThousandInZone0().MaxBad(zoneskip::kZoneSpare);
  BBMgr_2_1000_LogBlock_Skip(BB_SCHEME_CTOR_PARAMS) : ZoneSkipCore(kRules, BB_SCHEME_CTOR_ARGS) {}
  ~BBMgr_2_1000_LogBlock_Skip() override;
};
