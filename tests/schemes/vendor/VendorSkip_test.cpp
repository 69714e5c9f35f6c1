// The vendor skip schemes (VYR file system, the two navigation schemes) and
// the ignore-bad-block scheme, on the scheme bench.
#include <gtest/gtest.h>

#include <typeinfo>

#include "platform/LM_Phapi.h"
#include "schemes/vendor/BBMgr_Mirdon_Nav_Skip.h"
#include "schemes/vendor/BBMgr_None_IgnoreBB.h"
#include "schemes/vendor/BBMgr_Sorvelin_Nav_Skip.h"
#include "schemes/vendor/BBMgr_VYR_SDKM4D.h"
#include "sim/SimOS.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"

using bbmtest::Geometry;
using bbmtest::SchemeBench;
using testsupport::ErrorOf;
using testsupport::FailuresOf;
using testsupport::Logged;

namespace {

std::vector<uint16_t> TableOf(BadBlockMgr* s) {
  std::vector<uint16_t> t;
  const uint16_t* p = s->GetSpecialBBmark();
  for (int i = 0; p && i < 64; ++i) {
    t.push_back(p[i]);
    if (p[i] == SPECIAL_BBMARK_END) break;
  }
  return t;
}

// Skip placement from block 0 on every socket, the image pages unchanged,
// the framework's limits; each id builds its class under its name, with
// its own destructor line.
TEST(VendorSkip, SkipSchemesPlaceTheImageOnTheGoodBlocks) {
  struct Case {
    uint32_t id;
    const char* name;
    const std::type_info& type;
    const char* dtor;
  };
  const Case cases[] = {
      {23, "Mirdon Navigation Skip", typeid(BBMgr_Mirdon_Nav_Skip), "BBMgr_Mirdon_Nav_Skip: dtor\n"},
      {150, "Sorvelin Navigation large blocks", typeid(BBMgr_Sorvelin_Nav_Skip),
       "BBMgr_Sorvelin_Nav_Skip: dtor\n"},
      {146, "VYR File System for SDKM4D", typeid(BBMgr_VYR_SDKM4D), "BBMgr_VYR_SDKM4D:\tdtor\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeBench b(Geometry::ThisBuild(), 12);
    b.Build(c.id);
    EXPECT_EQ(b.host().event_log.front(), std::string("Bad blocking scheme = ") + c.name);
    EXPECT_TRUE(typeid(*b.scheme()) == c.type);
    b.SetBadBlocks({{2, 0x8}, {3, 0x9}, {4, 0x1}, {6, 0x6}});
    ASSERT_FALSE(b.PowerUp().stop);
    b.Program();
    b.ExpectSkipPlacement();
    b.ExpectBlocksAt({{3, 1, 1}, {3, 2, 4}, {0, 3, 5}, {0, 4, 6}, {1, 6, 7}, {2, 11, 12}});
    EXPECT_TRUE(b.Verify().empty());
    EXPECT_EQ(b.scheme()->NumBlocksProgGet(), 12u);
    sim::os::clear_debug_output();
    b.Destroy();
    EXPECT_NE(sim::os::debug_output().find(c.dtor), std::string::npos);
  }
  // A bad block 0 (which fails the socket in the framework's checks) is
  // walked past like any other.
  SchemeBench zero(Geometry::ThisBuild(), 4);
  zero.Build(23);
  zero.SetBadBlocks(3, {0, 2});
  zero.PowerUp();
  EXPECT_EQ(zero.Phys(3, 0), 1u);
  EXPECT_EQ(zero.Phys(3, 1), 3u);
  EXPECT_EQ(zero.Phys(3, 2), 4u);
  zero.Destroy();
  // At most the device's blocks less the bad-block maximum.
  SchemeBench big(Geometry::Tiny(1024, 4, 20), 1024);
  big.Build(23);
  EXPECT_EQ(big.scheme()->NumBlocksProgGet(), 1004u);
  big.Destroy();
}

// The walk's end: a block pushed past the device is error 40 on any socket,
// active or not.
TEST(VendorSkip, WalkPastTheDeviceIsAnError) {
  SchemeBench b(Geometry::Tiny(16, 4, 4), 12);
  b.Build(150);
  b.SetBadBlocks(2, {12, 13, 14, 15});
  ASSERT_FALSE(b.PowerUp().stop);
  uint32_t phys[4];
  b.scheme()->BlockNumTranslate(11, phys);
  EXPECT_EQ(phys[2], 11u);
  const auto e = ErrorOf([&] { b.scheme()->BlockNumTranslate(12, phys); });
  EXPECT_EQ(e.code, 40u);
  EXPECT_EQ(e.file, "BBMgr_Sorvelin_Nav_Skip");
  b.Destroy();
}

// The mark tables: VYR examines units 0, 1 and 5 on either width; Sorvelin
// byte 5 on an 8-bit device and has no table on a 16-bit one.
TEST(VendorSkip, SpecialMarkTables) {
  using V = std::vector<uint16_t>;
  struct Case {
    uint32_t id;
    Geometry geo;
    bool has;
    V table;
  };
  V sorvelin(64, 0);
  sorvelin[5] = 3;
  sorvelin[63] = 15;
  const Case cases[] = {
      {146, Geometry::ThisBuild(), true, V{3, 3, 0, 0, 0, 3, 15}},
      {146, Geometry::Wide16(), true, V{3, 3, 0, 0, 0, 3, 15}},
      {150, Geometry::ThisBuild(), true, sorvelin},
      {150, Geometry::Wide16(), false, V{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " " + c.geo.label);
    SchemeBench b(c.geo, 4);
    b.Build(c.id);
    EXPECT_EQ(b.scheme()->HasSpecialBBmark(), c.has);
    EXPECT_EQ(TableOf(b.scheme()), c.table);
    // A second Initialize keeps the table.
    const uint16_t* first = b.scheme()->GetSpecialBBmark();
    b.scheme()->Initialize();
    EXPECT_EQ(b.scheme()->GetSpecialBBmark(), first);
    b.Destroy();  // the table goes back to the host
  }
}

TEST(VendorSkip, MarkTableErrors) {
  struct Case {
    uint32_t id;
    uint8_t width;
    uint32_t fail_alloc;
    uint32_t code;
    const char* msg;
  };
  const Case cases[] = {
      {146, 32, 0, 553, "device\tdata width specified niether 16\tnor\t8!?"},
      {150, 32, 0, 553, "device data width specified niether 16 nor 8!?"},
      {146, 8, 0, 553, "No memory for the special bad block mark table"},
      {150, 8, 0, 553, "No memory for the special bad block mark table"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msg);
    SchemeBench b(Geometry::ThisBuild(), 4);
    b.params().dev_width_bits = c.width;
    ASSERT_NE(b.Construct(c.id), nullptr);
    if (c.width == 8) b.host().fail_alloc_at = 1;  // the table is the first host memory asked for
    const auto e = ErrorOf([&] { b.scheme()->Initialize(); });
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.msg, c.msg);
    EXPECT_EQ(b.scheme()->GetSpecialBBmark(), nullptr);
    b.Destroy();
  }
}

// VYR: a bad MBBS (0) or IFBS (1) block fails its socket only, with the
// raw DUT index plus one; the host's "stop" ends the job.
TEST(VendorSkip, VyrNeedsBlocksZeroAndOne) {
  SchemeBench b(Geometry::ThisBuild(), 4);
  b.Build(146);
  b.SetBadBlocks({{0, 0x4}, {1, 0x5}, {2, 0x2}});
  EXPECT_FALSE(b.PowerUp().stop);
  EXPECT_TRUE(Logged(b.host(), "\tMBBS block of DUT3\tis bad\n"));
  EXPECT_TRUE(Logged(b.host(), "\tIFBS block of DUT1\tis bad\n"));
  EXPECT_TRUE(Logged(b.host(), "\tIFBS block of DUT3\tis bad\n"));
  // The framework's own block-0 check comes first (value 1), then the
  // scheme's reports (value 0).
  EXPECT_TRUE(Logged(b.host(), "Block 0 is bad on Skt2"));
  const auto f = FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS);
  ASSERT_EQ(f.size(), 4u);
  EXPECT_EQ(f[0].mask, 0x4);
  EXPECT_EQ(f[0].value, 1u);
  EXPECT_EQ(f[1].mask, 0x1);  // DUT 0's block 1
  EXPECT_EQ(f[2].mask, 0x4);
  EXPECT_EQ(f[3].mask, 0x4);
  for (size_t i = 1; i < f.size(); ++i) EXPECT_EQ(f[i].value, 0u);
  b.Destroy();

  SchemeBench stop(Geometry::ThisBuild(), 4);
  stop.Build(146);
  stop.host().fail_policy = [](const sim::SocketFailure&) { return false; };
  stop.SetBadBlocks(1, {1});
  EXPECT_TRUE(stop.PowerUp().stop);
  stop.Destroy();
}

// None_IgnoreBB: identity, each socket's bad blocks left unprogrammed,
// block 0 programmed whatever its mark, no limit.
TEST(VendorSkip, IgnoreBadBlocksDropsThemPerSocket) {
  SchemeBench b(Geometry::ThisBuild(), 10);
  b.Build(273);
  EXPECT_EQ(b.host().event_log.front(), "Bad blocking scheme = None_IgnoreBB");
  std::map<uint32_t, uint8_t> bad = {{0, 0x1}, {7, 0x2}};
  for (uint32_t blk = 100; blk < 200; ++blk) bad[blk] = 0x8;  // over any limit
  b.SetBadBlocks(bad);
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_TRUE(b.host().failures.empty());
  uint32_t phys[4];
  b.scheme()->BlockNumTranslate(7, phys);
  EXPECT_EQ(phys[0], 7u);
  EXPECT_EQ(phys[1], 0u);
  sim::os::clear_debug_output();
  b.Program();
  const std::string dbg = sim::os::debug_output();
  EXPECT_NE(dbg.find("   Drop Block 7, Skt 3\n"), std::string::npos);
  EXPECT_EQ(dbg.find("Drop Block 7, Skt 4"), std::string::npos);
  EXPECT_EQ(dbg.find("Drop Block 0"), std::string::npos);
  for (uint32_t blk = 0; blk < 10; ++blk)
    for (int d = 0; d < 4; ++d)
      if (!(blk == 7 && d == 1)) b.ExpectPageIsImage(d, blk, 2, blk, 2);
  for (uint32_t p = 0; p < 64; ++p) EXPECT_FALSE(b.Programmed(1, 7, p));
  // Block 0 is programmed over its mark: the mark's spare byte is all that
  // differs.
  b.ExpectPageIsImage(0, 0, 0, 0, 0, 2048);
  const auto faults = b.Verify();
  ASSERT_EQ(faults.size(), 2u);
  for (const auto& f : faults) {
    EXPECT_EQ(f.dut, 0);
    EXPECT_EQ(f.phys_blk, 0u);
    EXPECT_EQ(f.byte, 2048u);
  }
  // The read count is the image's; a block past the device is refused.
  EXPECT_EQ(b.scheme()->NumBlocksReadGet(), 10u);
  EXPECT_EQ(ErrorOf([&] { b.scheme()->BlockNumTranslate(4096, phys); }).code, 40u);
  sim::os::clear_debug_output();
  b.Destroy();
  EXPECT_NE(sim::os::debug_output().find("BBMgr_None: dtor\n"), std::string::npos);
}

TEST(VendorSkip, IgnoreBadBlocksMarkerOffsetAndMaps) {
  SchemeBench big;
  big.SetFeature("Bad Block Marker Offset", 1);
  big.Build(273);
  EXPECT_EQ(big.mark_offset(), 48u);
  big.Destroy();

  SchemeBench other;
  other.SetFeature("Bad Block Marker Offset", 2);
  other.Build(273);
  EXPECT_EQ(other.mark_offset(), 0u);
  other.Destroy();

  const uint32_t before = LM_Phapi::PoolLiveBlocks();
  SchemeBench small(Geometry::Small512(), 4);
  small.SetFeature("Bad Block Marker Offset", 1);
  const auto e = ErrorOf([&] { small.Build(273); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.msg, "Invalid setting for \"BB Marker Offset\"");
  EXPECT_EQ(LM_Phapi::PoolLiveBlocks(), before);

  SchemeBench nomem;
  ASSERT_NE(nomem.Construct(273), nullptr);
  nomem.host().fail_alloc_at = 2;  // the second socket's map
  const auto m = ErrorOf([&] { nomem.scheme()->Initialize(); });
  EXPECT_EQ(m.code, 553u);
  EXPECT_EQ(m.msg, "No memory for the block maps");
  nomem.Destroy();
}

}  // namespace
