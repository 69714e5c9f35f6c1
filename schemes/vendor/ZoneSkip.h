// The zone core of the 1000-logical-block skip schemes: the device in zones
// of 1024 blocks, each holding 1000 logical blocks placed in order on the
// zone's good blocks from its first block, the zone's other 24 blocks taking
// its bad blocks.
//
// Writing a member: a class on ZoneSkipCore with a descriptor (ZoneRules
// below, handed to the constructor) that starts as "1000 Logical Block
// Skip"'s and names only what the member changes:
//
//   class BBMgr_Foo : public zoneskip::ZoneSkipCore {
//    public:
//     static constexpr zoneskip::ZoneRules kRules =
//         zoneskip::ZoneRules().ThousandInZone0().MaxBad(20);
//     BBMgr_Foo(BB_SCHEME_CTOR_PARAMS) : ZoneSkipCore(kRules, BB_SCHEME_CTOR_ARGS) {}
//     ~BBMgr_Foo() override;   // prints its dtor line
//   };
#pragma once
#include "bbm/BadBlockMgr.h"

namespace zoneskip {

constexpr uint32_t kZoneBlocks = 1024;
constexpr uint32_t kZoneLogical = 1000;
constexpr uint32_t kZoneSpare = kZoneBlocks - kZoneLogical;

// A member's descriptor; a default-made one is "1000 Logical Block Skip"'s.
// `format` is the placement and the limit.
struct ZoneRules {
  // The logical blocks of zone 0.
  enum class Zone0 : uint8_t {
    kOneMore,   // 0 .. 1000, zone z >= 1 1000z + 1 .. 1000z + 1000 (L at L + 24z - 1)
    kThousand,  // 0 .. 999 as every zone z: 1000z .. 1000z + 999 (L at L + 24z)
  };
  struct Format {
    Zone0 zone0 = Zone0::kOneMore;
    // A socket with more listed bad blocks in one zone fails with "Too many
    // bad blocks in DUT%d (Zone %d: %d blks)".
    uint32_t max_bad = 22;
    // Logical blocks zone 0 holds beyond 1000.
    constexpr uint32_t Zone0Extra() const { return zone0 == Zone0::kOneMore ? 1 : 0; }
  };
  Format format;

  constexpr ZoneRules ThousandInZone0() const {
    ZoneRules r = *this;
    r.format.zone0 = Zone0::kThousand;
    return r;
  }
  constexpr ZoneRules MaxBad(uint32_t n) const {
    ZoneRules r = *this;
    r.format.max_bad = n;
    return r;
  }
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
