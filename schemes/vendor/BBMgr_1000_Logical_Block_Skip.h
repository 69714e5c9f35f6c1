// Scheme "1000 Logical Block Skip": zones of 1024 blocks, zone 0 holding
// logical blocks 0 .. 1000, zone z >= 1 1000z + 1 .. 1000z + 1000; at most
// 22 bad blocks a zone.  "Bad Block Marker Offset" 1 moves the factory mark
// to spare byte 53 (2048-word pages only).
#pragma once
#include "schemes/vendor/ZoneSkip.h"

class BBMgr_1000_Logical_Block_Skip : public zoneskip::ZoneSkipCore {
 public:
  static constexpr zoneskip::ZoneRules kRules = zoneskip::ZoneRules();  // the template
  BBMgr_1000_Logical_Block_Skip(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_1000_Logical_Block_Skip() override;
};
