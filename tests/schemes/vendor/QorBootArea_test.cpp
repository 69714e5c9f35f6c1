// The QOR boot-area schemes on the scheme bench: the boot area from the
// geometry, replacements counted down from its last block, the limits.
#include <gtest/gtest.h>

#include "platform/LM_Phapi.h"
#include "schemes/vendor/BBMgr_QOR_No_Map.h"
#include "schemes/vendor/BBMgr_QOR_No_Map_Config.h"
#include "sim/SimOS.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"
#include "tests/schemes/DescriptorFields.h"

using bbmtest::Geometry;
using bbmtest::SchemeBench;
using testsupport::ErrorOf;
using testsupport::FailuresOf;
using testsupport::Logged;
using testsupport::OneFailureOn;

namespace {

desctest::Fields List(const QorRules& r) {
  desctest::Fields f;
  f.Enum("counted", r.format.counted, {"kEveryBadBlock", "kBootAreaOnly"});
  f.Text("too_many", r.texts.too_many);
  return f;
}

// How the members differ from the template (a default-made descriptor,
// 127's).
TEST(QorBootArea, MembersDescriptors) {
  const struct {
    const char* member;
    const QorRules& rules;
    const char* format;
    const char* texts;
  } rows[] = {
      {"127", BBMgrQOR_No_Map::kRules, "", ""},
      {"169 Config", BBMgrQOR_No_Map_Config::kRules, "counted=kBootAreaOnly", "too_many"},
  };
  const desctest::Fields reference = List(QorRules());
  for (const auto& row : rows) {
    SCOPED_TRACE(row.member);
    EXPECT_EQ(desctest::Changed(List(row.rules), reference), row.format);
    EXPECT_EQ(desctest::Changed(List(row.rules), reference, desctest::kTexts), row.texts);
  }
}

// Boot area and reserve per geometry; the blocks from the used part's end
// on leave the program list, committed.
TEST(QorBootArea, BootAreaFromTheGeometry) {
  struct Case {
    Geometry geo;
    uint32_t boot, reserve;
  };
  const Case cases[] = {
      {Geometry::Small512(), 1024, 32},
      {Geometry::ThisBuild(), 512, 32},
      {Geometry{"4096+128 x8", 2048, 64, 4096, 128, 8, 40, 0}, 256, 16},
  };
  for (uint32_t id : {127u, 169u})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(id) + " " + c.geo.label);
      SchemeBench b(c.geo, 2000);
      b.Build(id);
      auto* s = static_cast<QorBootArea*>(b.scheme());
      EXPECT_EQ(s->m_boot_blocks, c.boot);
      EXPECT_EQ(s->m_reserve_blocks, c.reserve);
      const uint32_t used = c.boot - c.reserve;
      EXPECT_EQ(s->NumBlocksProgGet(), used);
      EXPECT_EQ(s->NumBlocksReadGet(), used);
      EXPECT_GE(b.host().commits, 1);
      EXPECT_TRUE(b.host().pending[1].empty());
      EXPECT_EQ(b.host().disabled[1], testsupport::Range(used, c.geo.dev_blocks - 1));
      if (id == 169) {
        EXPECT_EQ(b.as<BBMgrQOR_No_Map_Config>()->m_allowed_bad, c.reserve);
      }
      b.Destroy();
    }
  SchemeBench shortImage(Geometry::ThisBuild(), 12);
  shortImage.Build(127);
  EXPECT_EQ(shortImage.scheme()->NumBlocksProgGet(), 12u);
  shortImage.Destroy();
}

// A geometry outside the table is refused before anything is allocated;
// the registry returns the pool block.
TEST(QorBootArea, UnknownGeometryLeavesNothingBehind) {
  for (uint32_t id : {127u, 169u}) {
    const uint32_t before = LM_Phapi::PoolLiveBlocks();
    SchemeBench b(Geometry::Wide16(), 4);  // 1024-word pages
    const auto e = ErrorOf([&] { b.Build(id); });
    EXPECT_EQ(e.code, 40u);
    EXPECT_EQ(e.msg, "Device with these parameters is not found in table");
    EXPECT_EQ(LM_Phapi::PoolLiveBlocks(), before);
    EXPECT_EQ(b.host().live_allocations(), 0u);
  }
}

// Bad blocks of the used part take the good blocks counted down from the
// boot area's last one; good blocks keep their number; per socket.
TEST(QorBootArea, ReplacementsFromTheBootAreaTop) {
  SchemeBench b(Geometry::ThisBuild(), 16);
  b.Build(127);
  // DUT 0: 5, 7; DUT 1: 5, 7, 511; DUT 2: none; DUT 3: 3, the reserve's
  // 508 and 510 (below the 511 it takes: not counted) and a block past the
  // boot area.
  b.SetBadBlocks({{3, 0x8}, {5, 0x3}, {7, 0x3}, {508, 0x8}, {510, 0x8}, {511, 0x2}, {900, 0x8}});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  // clang-format off
  b.ExpectBlocksAt({{0, 5, 511}, {0, 7, 510}, {0, 6, 6}, {1, 5, 510}, {1, 7, 509},
                    {2, 5, 5}, {2, 7, 7}, {3, 3, 511}, {3, 5, 5}});
  // clang-format on
  EXPECT_TRUE(b.Verify().empty());
  EXPECT_TRUE(b.host().failures.empty());
  b.Destroy();
}

// The limits: 127 counts every bad block of the device against the
// reserve, 169 only those of the boot area against its own limit; a socket
// over it fails and still gets its map.
TEST(QorBootArea, Limits) {
  std::vector<uint32_t> beyond;  // 33 bad blocks past the boot area
  for (uint32_t k = 0; k < 33; ++k) beyond.push_back(1000 + k);
  {
    SchemeBench b(Geometry::ThisBuild(), 8);
    b.Build(127);
    b.SetBadBlocks(2, beyond);
    EXPECT_FALSE(b.PowerUp().stop);
    EXPECT_TRUE(Logged(b.host(), "Too many bad blocks in SKT2 (33 bad blks)"));
    const auto f = FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS);
    ASSERT_TRUE(OneFailureOn(f, 0x4));
    EXPECT_EQ(f[0].value, 1u);
    b.Destroy();
  }
  {
    SchemeBench b(Geometry::ThisBuild(), 8);
    b.Build(169);
    b.SetBadBlocks(2, beyond);
    EXPECT_FALSE(b.PowerUp().stop);
    EXPECT_TRUE(b.host().failures.empty());
    b.Destroy();
  }
  // 169 with 40 allowed: 40 boot-area bad blocks pass the limit; with 33 of
  // them in the used part only 32 reserve blocks remain: the map build ends
  // the operation.
  std::vector<uint32_t> boot40;
  for (uint32_t k = 0; k < 33; ++k) boot40.push_back(10 + k);
  for (uint32_t k = 0; k < 7; ++k) boot40.push_back(500 + k);
  {
    SchemeBench b(Geometry::ThisBuild(), 8);
    b.SetFeature("# of Allowable Bad Blocks in Boot Area", 40);
    b.Build(169);
    EXPECT_EQ(b.as<BBMgrQOR_No_Map_Config>()->m_allowed_bad, 40u);
    b.SetBadBlocks(1, boot40);
    const auto e = ErrorOf([&] { b.PowerUp(); });
    EXPECT_EQ(e.code, 40u);
    EXPECT_EQ(e.msg, "Too many bad blocks in Device");
    EXPECT_FALSE(testsupport::LogHas(b.host(), "Too many bad blocks in Boot Storage Area"));
    b.Destroy();
  }
  {
    // A limit below the reserve: 11 boot-area bad blocks fail the socket,
    // and its map is still built.
    SchemeBench b(Geometry::ThisBuild(), 8);
    b.SetFeature("# of Allowable Bad Blocks in Boot Area", 10);
    b.Build(169);
    b.SetBadBlocks(0, {1, 2, 3, 4, 5, 6, 500, 501, 502, 503, 511});
    EXPECT_FALSE(b.PowerUp().stop);
    EXPECT_TRUE(Logged(b.host(), "Too many bad blocks in Boot Storage Area of SKT4 (11 bad blks)"));
    EXPECT_EQ(b.Phys(0, 1), 510u);
    EXPECT_EQ(b.Phys(0, 6), 505u);
    b.Destroy();
  }
  sim::os::clear_debug_output();
  {
    SchemeBench b(Geometry::ThisBuild(), 8);
    b.Build(169);
    b.Destroy();
  }
  EXPECT_NE(sim::os::debug_output().find("BBMgrQOR_No_Map_Config: dtor\n"), std::string::npos);
}

}  // namespace
