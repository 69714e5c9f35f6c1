// The zone core of the 1000-logical-block skip schemes: the device in zones
// of 1024 blocks, each holding 1000 logical blocks placed in order on the
// zone's good blocks from its first block, the zone's other 24 blocks taking
// its bad blocks.  A class declares its ZoneRules:
//   zone0_extra   1: zone 0 holds logical blocks 0 .. 1000 and zone z >= 1
//                 1000z + 1 .. 1000z + 1000 (first physical block of L:
//                 L + 24z - 1); 0: zone z holds 1000z .. 1000z + 999 (L + 24z)
//   max_bad       a socket with more listed bad blocks in one zone fails
//                 with "Too many bad blocks in DUT%d (Zone %d: %d blks)"
//   file          the class's source file, named in its errors
#pragma once
#include "bbm/BadBlockMgr.h"

namespace zoneskip {

constexpr uint32_t kZoneBlocks = 1024;
constexpr uint32_t kZoneLogical = 1000;
constexpr uint32_t kZoneSpare = kZoneBlocks - kZoneLogical;

struct ZoneRules {
  uint32_t zone0_extra;
  uint32_t max_bad;
  const char* file;
};

class ZoneSkipCore : public BadBlockMgr {
 public:
  ZoneSkipCore(const ZoneRules& rules, BB_SCHEME_CTOR_PARAMS)
      : BadBlockMgr(BB_SCHEME_CTOR_ARGS), m_wZones(0), m_rules(rules) {}
  void Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  bool BadBlocksReadNotify() override;

  uint16_t m_wZones;

 protected:
  uint16_t ZonesOfDevice() const { return uint16_t(m_dev_blocks / kZoneBlocks); }

 private:
  const ZoneRules& m_rules;
};

}  // namespace zoneskip
