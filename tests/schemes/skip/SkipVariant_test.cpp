// The skip variants with checks and marks, on the scheme bench.
#include <gtest/gtest.h>

#include <typeinfo>

#include "schemes/skip/BBMgr_Block0OnlyType.h"
#include "schemes/skip/BBMgr_MorvathSkipType.h"
#include "schemes/skip/BBMgr_SKIP_OMAP4RZ4100.h"
#include "schemes/skip/BBMgr_SkipMPF.h"
#include "schemes/skip/BBMgr_SkipMPF_No_OMAP.h"
#include "schemes/skip/BBMgr_SkipMPF_OMAP.h"
#include "schemes/skip/BBMgr_SkipMPF_V21.h"
#include "schemes/skip/BBMgr_Skip_BBMark.h"
#include "schemes/skip/BBMgr_Skip_BCH24EC.h"
#include "schemes/skip/BBMgr_Skip_Corvesta.h"
#include "schemes/skip/BBMgr_Skip_KTW.h"
#include "schemes/skip/BBMgr_Skip_MX31.h"
#include "schemes/skip/BBMgr_Skip_MX51.h"
#include "schemes/skip/BBMgr_Skip_Monahans_ECC.h"
#include "schemes/skip/BBMgr_Skip_PRA.h"
#include "schemes/skip/BBMgr_Skip_RGB.h"
#include "schemes/skip/BBMgr_Skip_iMX51_2Kpage.h"
#include "schemes/skip/BBMgr_Skip_with_Check_image_ECC.h"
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

// Every variant lays the image out as the plain skip scheme: logical block
// n on the n-th good block of each socket, with bad blocks that differ per
// socket.
TEST(SkipVariant, EveryVariantPlacesTheImageOnTheGoodBlocks) {
  struct Case {
    uint32_t id;
    const char* name;
    const std::type_info& type;
  };
  const Case cases[] = {
      {60, "Skip with Specail Bad Block Mark", typeid(BBMgr_Skip_BBMark)},
      {88, "Skip_Corvesta", typeid(BBMgr_Skip_Corvesta)},
      {94, "Skip with Required Good Blocks", typeid(BBMgr_Skip_RGB)},
      {107, "Skip Bad Blocks within PrivateArea", typeid(BBMgr_Skip_PRA)},
      {192, "Skip With Monahans ECC", typeid(BBMgr_Skip_Monahans_ECC)},
      {251, "Skip BCH24-EC", typeid(BBMgr_Skip_BCH24EC)},
      {254, "Skip with Check image ECC", typeid(BBMgr_Skip_with_Check_image_ECC)},
      {228, "SKIP OMAP4RZ4100", typeid(BBMgr_SKIP_OMAP4RZ4100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeBench b(Geometry::ThisBuild(), 24);
    b.SetFeature("Bad Block Marker Offset", 2);
    b.SetFeature("Required good block area: Start block", 30);
    b.SetFeature("Required good block area: Number of blocks", 2);
    b.SetFeature("Blocks of Private Area", 100);
    b.Build(c.id);
    EXPECT_EQ(b.host().event_log.front(), std::string("Bad blocking scheme = ") + c.name);
    EXPECT_TRUE(typeid(*b.scheme()) == c.type);
    b.SetBadBlocks({{11, 0x1}, {12, 0x3}, {20, 0x4}, {40, 0x8}});
    ASSERT_FALSE(b.PowerUp().stop);
    b.Program();
    b.ExpectSkipPlacement();
    b.ExpectBlocksAt({{0, 11, 13}, {1, 11, 11}, {1, 12, 13}, {2, 20, 21}, {3, 23, 23}});
    EXPECT_TRUE(b.Verify().empty());
    b.Destroy();
  }
}

// The other skip schemes: each id builds its class, announced by its name.
TEST(SkipVariant, EveryOtherSkipIdBuildsItsClassUnderItsName) {
  struct Case {
    uint32_t id;
    const char* name;
    const std::type_info& type;
  };
  const Case cases[] = {
      {209, "Block 0 Only", typeid(BBMgr_Block0OnlyType)},
      {66, "Skip with Partition style", typeid(BBMgr_SkipMPF)},
      {120, "Skip with Partition style", typeid(BBMgr_SkipMPF_OMAP)},
      {149, "Skip with Partition style", typeid(BBMgr_SkipMPF_No_OMAP)},
      {215, "Skip with Partition V21 style", typeid(BBMgr_SkipMPF_V21)},
      {203, "Mixed style Multiple Partition", typeid(BBMgr_MorvathSkipType)},
      {84, "Skip with KTW", typeid(BBMgr_Skip_KTW)},
      {134, "Skip_MX31", typeid(BBMgr_Skip_MX31)},
      {177, "Skip_MX51", typeid(BBMgr_Skip_MX51)},
      {197, "Skip_iMX51_2Kpage", typeid(BBMgr_Skip_iMX51_2Kpage)},
  };
  SchemeBench b;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    b.host().event_log.clear();
    b.Construct(c.id);
    ASSERT_NE(b.scheme(), nullptr);
    EXPECT_EQ(b.host().event_log.back(), std::string("Bad blocking scheme = ") + c.name);
    EXPECT_TRUE(typeid(*b.scheme()) == c.type);
    b.Destroy();
  }
}

// Scheme 60's special-mark table: 32 entries whatever the spare size, the
// device's own mark units and the job's offset, by device width and masks.
TEST(SkipVariant, BBMarkTableFromOffsetAndMasks) {
  struct Case {
    Geometry geo;
    uint32_t offset;
    int masks;                                         // -1: not given
    std::vector<std::pair<uint32_t, uint16_t>> codes;  // entries other than 0 (end aside)
  };
  const Case cases[] = {
      {Geometry::ThisBuild(), 2, -1, {{0, 3}, {2, 3}, {5, 3}}},
      {Geometry::ThisBuild(), 31, 0, {{0, 3}, {5, 3}}},  // the end code stays
      {Geometry::Wide16(), 2, 1, {{0, 3}, {5, 3}}},      // units 1..4 never marked
      {Geometry::Wide16(), 7, -1, {{0, 1}, {5, 1}, {7, 1}}},
      {Geometry::Wide16(), 9, 2, {{0, 5}, {5, 5}, {9, 5}}},
      {Geometry::Wide16(), 9, 7, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.geo.label) + " offset " + std::to_string(c.offset) + " masks " +
                 std::to_string(c.masks));
    SchemeBench b(c.geo);
    b.SetFeature("Bad Block Marker Offset", c.offset);
    if (c.masks >= 0) b.SetFeature("Bad Block Mark Masks", uint32_t(c.masks));
    b.Build(60);
    ASSERT_TRUE(b.scheme()->HasSpecialBBmark());
    const uint16_t* t = b.scheme()->GetSpecialBBmark();
    std::vector<uint16_t> want(32, 0);
    for (const auto& e : c.codes) want[e.first] = e.second;
    want[31] = 15;
    EXPECT_EQ(std::vector<uint16_t>(t, t + 32), want);
    // A second Initialize keeps the table.
    b.scheme()->Initialize();
    EXPECT_EQ(b.scheme()->GetSpecialBBmark(), t);
    b.Destroy();  // the table goes back to the host
  }
}

TEST(SkipVariant, BBMarkRefusesAMissingOrOutsideOffset) {
  SchemeBench missing;
  auto e = ErrorOf([&] { missing.Build(60); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.msg, "Missing parameter: Bad Block Marker Offset");

  SchemeBench outside;
  outside.SetFeature("Bad Block Marker Offset", 32);
  e = ErrorOf([&] { outside.Build(60); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.file, "BBMgr_Skip_BBMark");
  EXPECT_EQ(outside.host().live_allocations(), 0u);
}

std::string AreaText(const RequiredGoodRules::Area& a) {
  if (a.from_job) return "FromJob()";
  return "Fixed(" + std::to_string(a.start) + "," + std::to_string(a.count) + ")";
}
std::string NarrowText(const RequiredGoodRules::NarrowMarks& m) {
  std::string s = std::to_string(m.code) + "@";
  for (uint32_t i = 0; i < m.count; ++i) s += (i ? "," : "") + std::to_string(m.at[i]);
  return s;
}
desctest::Fields List(const RequiredGoodRules& r) {
  desctest::Fields f;
  f.Value("area", AreaText(r.format.area));
  f.Value("narrow", NarrowText(r.format.narrow));
  f.Text("class_name", r.texts.class_name);
  f.Text("refused_fmt", r.texts.refused_fmt);
  return f;
}

// How the required-good members differ from the template (a default-made
// descriptor, "Skip with Required Good Blocks").
TEST(SkipVariant, RequiredGoodMembersDescriptors) {
  const struct {
    const char* member;
    const RequiredGoodRules& rules;
    const char* format;
    const char* texts;
  } rows[] = {
      {"Skip_RGB", BBMgr_Skip_RGB::kRules, "", ""},
      {"Skip_Corvesta", BBMgr_Skip_Corvesta::kRules, "area=Fixed(0,10) narrow=4@5,21,37,53",
       "class_name refused_fmt"},
  };
  const desctest::Fields reference = List(RequiredGoodRules());
  for (const auto& row : rows) {
    SCOPED_TRACE(row.member);
    EXPECT_EQ(desctest::Changed(List(row.rules), reference), row.format);
    EXPECT_EQ(desctest::Changed(List(row.rules), reference, desctest::kTexts), row.texts);
  }
}

// Schemes 88 and 94: a bad block inside the required-good area is reported
// as a socket failure at block x 4096 + 2048 and never listed; one beside
// the area is listed and counted.
TEST(SkipVariant, RequiredGoodAreaRefusesItsBadBlocks) {
  struct Case {
    uint32_t id;
    uint32_t refused, listed;
    const char* line;
  };
  const Case cases[] = {
      {88, 9, 10,
       "BBMgr_Skip_Corvesta::ReportBadBlock() ERROR:  badblk#9 found within the block#0~#9 is not "
       "allowed\n"},
      {94, 41, 43,
       "BBMgr_Skip_RGB::ReportBadBlock() ERROR:  badblk#41 found within the block#40~#42 is not "
       "allowed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    SchemeBench b;
    b.SetFeature("Required good block area: Start block", 40);
    b.SetFeature("Required good block area: Number of blocks", 3);
    b.Build(c.id);
    b.SetBadBlocks(1, {c.refused, c.listed});
    b.host().fail_policy = [](const sim::SocketFailure&) { return true; };
    sim::os::clear_debug_output();
    ASSERT_FALSE(b.PowerUp().stop);
    const auto f = FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS);
    ASSERT_TRUE(OneFailureOn(f, 0x02));
    EXPECT_EQ(f[0].address, c.refused * 4096 + 2048);
    EXPECT_EQ(f[0].value, 0u);
    EXPECT_NE(sim::os::debug_output().find(c.line), std::string::npos);
    uint32_t* list = nullptr;
    ASSERT_EQ(b.scheme()->GetBadBlockTable(1, &list), 1u);
    EXPECT_EQ(list[0], c.listed);
    EXPECT_EQ(b.scheme()->m_bad_blk_found[1], 1u);
    // A host that cannot go on ends the power-up.
    b.host().fail_policy = [](const sim::SocketFailure&) { return false; };
    EXPECT_EQ(b.scheme()->ReportBadBlock(0x2, c.refused), 1);
    EXPECT_FALSE(b.scheme()->HasSpecialBBmark());
    b.Destroy();
  }
}

TEST(SkipVariant, RequiredGoodTablesAndErrors) {
  // The tables each scheme builds (not offered to the algorithm).
  SchemeBench corvesta;
  corvesta.Build(88);
  std::vector<uint16_t> want(64, 0);
  want[5] = want[21] = want[37] = want[53] = 4;
  want[63] = 15;
  const uint16_t* t = corvesta.scheme()->GetSpecialBBmark();
  EXPECT_EQ(std::vector<uint16_t>(t, t + 64), want);
  corvesta.Destroy();

  SchemeBench rgb;
  rgb.SetFeature("Required good block area: Start block", 0);
  auto e = ErrorOf([&] { rgb.Build(94); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.msg, "Missed Special Feature 'Required good block area: Number of blocks'");

  SchemeBench small(Geometry::Small512());
  e = ErrorOf([&] { small.Build(88); });
  EXPECT_EQ(e.msg, "Only Large page devices supportted by this BBM now");

  SchemeBench early;
  early.Construct(88);
  e = ErrorOf([&] { early.scheme()->ReportBadBlock(1, 3); });
  EXPECT_EQ(e.code, 32u);
  EXPECT_EQ(e.msg, "not intialized");
}

TEST(SkipVariant, PrivateAreaBoundsTheBlocksWritten) {
  SchemeBench b(Geometry::ThisBuild(), 100);
  b.SetFeature("Blocks of Private Area", 20);
  b.Build(107);
  EXPECT_EQ(b.scheme()->NumBlocksProgGet(), 20u);
  EXPECT_EQ(b.scheme()->NumBlocksReadGet(), 20u);
  b.SetBadBlocks(2, {4});
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_EQ(b.Program().blocks, 20u);
  EXPECT_EQ(b.WrittenBlocks(2).size(), 20u);
  EXPECT_EQ(b.Phys(2, 19), 20u);

  for (uint32_t blocks : {4096u - 80u, 4096u - 79u}) {
    SchemeBench c;
    c.SetFeature("Blocks of Private Area", blocks);
    const auto e = ErrorOf([&] { c.Build(107); });
    EXPECT_EQ(e.code, blocks == 4016 ? 0u : 553u) << blocks;
    if (e.code) {
      EXPECT_EQ(e.msg, "the value of 'Blocks of Private Area' is over range!");
    }
  }
  SchemeBench missing;
  EXPECT_EQ(ErrorOf([&] { missing.Build(107); }).msg, "Missed Special Feature 'Blocks of Private Area'");
}

TEST(SkipVariant, Block0OnlyKeepsBlock0AndTheLastBlockInTheProgramList) {
  SchemeBench b(Geometry::ThisBuild(), 2);
  b.PadImage(4100);
  b.host().disabled[1] = {0, 4095};
  b.Build(209);
  EXPECT_EQ(b.host().disabled[1], testsupport::Range(1, 4095));
  EXPECT_TRUE(b.host().disabled[0].empty());
  EXPECT_EQ(b.scheme()->NumBlocksProgGet(), 4096u);
  SchemeBench c(Geometry::ThisBuild(), 4);
  c.Build(209);
  EXPECT_EQ(c.host().disabled[1], testsupport::Range(1, 4094));
  c.SetBadBlocks(0, {2});
  ASSERT_FALSE(c.PowerUp().stop);
  c.Program();
  EXPECT_EQ(c.WrittenBlocks(0), (std::set<uint32_t>{0}));
}

// Block 0 used in place: scheme 254 fails no socket for a bad block 0,
// scheme 228 does; both put logical 0 on physical 0 and walk the rest.
TEST(SkipVariant, Block0PinnedWithABadBlock0) {
  for (uint32_t id : {254u, 228u}) {
    SCOPED_TRACE(id);
    SchemeBench b;
    b.Build(id);
    b.SetBadBlocks(1, {0});
    b.host().fail_policy = [](const sim::SocketFailure&) { return true; };
    ASSERT_FALSE(b.PowerUp().stop);
    EXPECT_EQ(b.Phys(1, 0), 0u);
    EXPECT_EQ(b.Phys(1, 1), 2u);
    EXPECT_EQ(b.Phys(0, 1), 1u);
    const bool failed = !FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS).empty();
    EXPECT_EQ(failed, id == 228);
    EXPECT_EQ(Logged(b.host(), "Block 0 is bad on Skt3"), id == 228);
    EXPECT_EQ(b.scheme()->NeedBBMStyleErase(), id == 254);
  }
  // 254 keeps the other base checks: the required-good area.
  SchemeBench area;
  area.SetFeature("Required good block area: Start block", 5);
  area.SetFeature("Required good block area: Number of blocks", 2);
  area.Build(254);
  area.SetBadBlocks(3, {0, 6});
  area.host().fail_policy = [](const sim::SocketFailure&) { return true; };
  ASSERT_FALSE(area.PowerUp().stop);
  EXPECT_TRUE(Logged(area.host(), "Bad block in Required good block area on Skt1"));
}

TEST(SkipVariant, TranslationPastTheDeviceIsError40) {
  for (uint32_t id : {192u, 60u, 254u}) {
    SCOPED_TRACE(id);
    SchemeBench b(Geometry::Tiny(16, 4, 4));
    b.SetFeature("Bad Block Marker Offset", 1);
    b.Build(id);
    b.SetBadBlocks(2, {13, 14});
    ASSERT_FALSE(b.PowerUp().stop);
    uint32_t phys[4];
    b.scheme()->BlockNumTranslate(13, phys);
    EXPECT_EQ(phys[2], 15u);
    const auto e = ErrorOf([&] { b.scheme()->BlockNumTranslate(14, phys); });
    EXPECT_EQ(e.code, 40u);
  }
}

}  // namespace
