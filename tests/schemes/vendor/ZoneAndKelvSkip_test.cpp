// The zone skip schemes 21 and 54 and the Kelv three-partition scheme 93 on
// the scheme bench: where logical blocks land per socket, the per-zone and
// per-partition limits with their lines, and the refused jobs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "schemes/vendor/BBMgr_1000_Logical_Block_Skip.h"
#include "schemes/vendor/BBMgr_1000_Logical_Block_Skip_2.h"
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

std::vector<uint32_t> Range(uint32_t first, uint32_t n) {
  std::vector<uint32_t> v;
  for (uint32_t i = 0; i < n; ++i) v.push_back(first + i);
  return v;
}

desctest::Fields List(const zoneskip::ZoneRules& r) {
  desctest::Fields f;
  f.Enum("zone0", r.format.zone0, {"kOneMore", "kThousand"});
  f.Num("max_bad", r.format.max_bad);
  return f;
}

}  // namespace

// How the zone members differ from the template (a default-made
// descriptor, 21's).
TEST(ZoneSkip, MembersDescriptors) {
  const struct {
    const char* member;
    const zoneskip::ZoneRules& rules;
    const char* format;
  } rows[] = {
      {"21", BBMgr_1000_Logical_Block_Skip::kRules, ""},
      {"54", BBMgr_2_1000_LogBlock_Skip::kRules, "zone0=kThousand max_bad=24"},
  };
  const desctest::Fields reference = List(zoneskip::ZoneRules());
  for (const auto& row : rows) {
    SCOPED_TRACE(row.member);
    EXPECT_EQ(desctest::Changed(List(row.rules), reference), row.format);
  }
}

// Zones of 1024 blocks: where the zone boundaries put logical blocks, with
// block 1024 bad on DUT 1 and two bad blocks in zone 0 on DUT 2.
TEST(ZoneSkip, LogicalBlocksPerZone) {
  struct Case {
    uint32_t id, logical;
    uint32_t last_of_zone0;  // its last logical block, at its own number
  };
  for (const Case& c : {Case{21, 4001, 1000}, Case{54, 4000, 999}}) {
    SCOPED_TRACE(c.id);
    SchemeBench b;
    b.PadImage(4096);
    b.Build(c.id);
    b.SetBadBlocks(1, {1024});
    b.SetBadBlocks(2, {3, 500});
    ASSERT_FALSE(b.PowerUp().stop);
    EXPECT_EQ(b.scheme()->NumBlocksProgGet(), c.logical);
    const uint32_t z1 = c.last_of_zone0 + 1;  // zone 1's first logical block
    EXPECT_EQ(b.Phys(0, c.last_of_zone0), c.last_of_zone0);
    EXPECT_EQ(b.Phys(0, z1), 1024u);
    EXPECT_EQ(b.Phys(1, z1), 1025u);
    EXPECT_EQ(b.Phys(1, z1 + 998), 2023u);
    EXPECT_EQ(b.Phys(0, z1 + 1000), 2048u);
    EXPECT_EQ(b.Phys(0, c.logical - 1), 4071u);
    EXPECT_EQ(b.Phys(2, 3), 4u);
    EXPECT_EQ(b.Phys(2, 499), 501u);
    EXPECT_EQ(b.Phys(2, z1), 1024u);  // each zone walks from its own start
  }
  // The image's own blocks on the bench, skipping DUT 2's bad block 3.
  SchemeBench small;
  small.Build(54);
  small.SetBadBlocks(2, {3});
  ASSERT_FALSE(small.PowerUp().stop);
  small.Program();
  small.ExpectSkipPlacement();
  EXPECT_TRUE(small.Verify().empty());
  small.Destroy();
}

// 22 bad blocks a zone pass the first class, 23 fail the socket; the second
// class takes up to the zone's 24 spare blocks.
TEST(ZoneSkip, BadBlocksPerZone) {
  struct Case {
    uint32_t id, bad;
    const char* line;  // null: passes
  };
  const Case cases[] = {
      {21, 22, nullptr},
      {21, 23, "Too many bad blocks in DUT2 (Zone 2: 23 blks)"},
      {54, 24, nullptr},
      {54, 25, "Too many bad blocks in DUT2 (Zone 2: 25 blks)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + "/" + std::to_string(c.bad));
    SchemeBench b;
    b.Build(c.id);
    b.SetBadBlocks(1, Range(2048 + 100, c.bad));
    b.SetBadBlocks(3, Range(10, c.bad - 1));
    EXPECT_FALSE(b.PowerUp().stop);
    const auto f = FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS);
    if (c.line == nullptr) {
      EXPECT_TRUE(f.empty());
      continue;
    }
    EXPECT_TRUE(Logged(b.host(), c.line)) << b.EventLog();
    ASSERT_TRUE(OneFailureOn(f, 0x2));
  }
}

TEST(ZoneSkip, RefusedDevicesAndTheMarkOffset) {
  for (uint32_t id : {21u, 54u}) {
    SchemeBench b(Geometry::Tiny(1000, 4, 8));
    const auto e = ErrorOf([&] { b.Build(id); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.msg, "Device does not contain the correct number of blocks for this method");
    EXPECT_EQ(e.file, id == 21 ? "BBMgr_1000_Logical_Block_Skip" : "BBMgr_2_1000_LogBlock_Skip");
  }
  SchemeBench big;
  big.SetFeature("Bad Block Marker Offset", 1);
  big.Build(21);
  EXPECT_EQ(big.mark_offset(), 53u);
  SchemeBench small(Geometry::Small512());
  small.SetFeature("Bad Block Marker Offset", 1);
  const auto e = ErrorOf([&] { small.Build(21); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.msg, "Invalid setting for \"BB Marker Offset\"");
  // The second class does not read it.
  SchemeBench other;
  other.SetFeature("Bad Block Marker Offset", 1);
  other.Build(54);
  EXPECT_EQ(other.mark_offset(), 0u);
}

namespace {

// T = 10, O = 100, boot reserve 2, tokens reserve 5.
void KelvFeatures(SchemeBench& b, uint32_t boot = 2, uint32_t tokens = 5, uint32_t T = 10, uint32_t O = 100) {
  b.SetFeature("KMP: BootCode Parition MaxBB", boot);
  b.SetFeature("KMP: Tokens Parition MaxBB", tokens);
  b.SetFeature("KMP: Tokens Parition Physical Block starts", T);
  b.SetFeature("KMP: OS Image Parition Physical Block starts", O);
}

}  // namespace

// Each partition skips from its own start; the reserves get no image data;
// a reserve block reads the highest block good on every socket.
TEST(KelvMultiPartition, PartitionsSkipFromTheirStarts) {
  SchemeBench b(Geometry::ThisBuild(), 12);
  KelvFeatures(b);
  b.Build(93);
  b.SetBadBlocks(1, {3});
  b.SetBadBlocks(2, {10, 11});
  b.SetBadBlocks(3, {4095});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  b.ExpectBlocksAt(
      {{bbmtest::kEveryDut, 0, 0}, {1, 3, 4}, {1, 7, 8}, {0, 7, 7}, {2, 10, 12}, {2, 11, 13}, {1, 10, 10}});
  // Blocks 8 and 9 are the boot reserve: nothing of them is written.
  b.ExpectBlocksBlank({{0, 8}, {0, 9}, {2, 8}, {2, 9}});
  EXPECT_TRUE(b.Verify().empty());
  EXPECT_EQ(b.Phys(0, 8), 4094u);
  EXPECT_EQ(b.Phys(3, 97), 4094u);
  EXPECT_EQ(b.Phys(0, 100), 100u);
  b.Destroy();

  SchemeBench n;
  n.PadImage(4096);
  KelvFeatures(n);
  n.Build(93);
  EXPECT_EQ(n.scheme()->NumBlocksProgGet(), 4023u);
  // With the top 73 blocks bad on some socket, no block above the image is
  // left for the reserve.
  n.SetBadBlocks(0, Range(4023, 73));
  ASSERT_FALSE(n.PowerUp().stop);
  const auto e = ErrorOf([&] { n.Phys(0, 8); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.msg, "Too many BadBlocks ERROR: Please use another chip to load!");
}

// Too many bad blocks in a partition fail the socket (DUT by index);
// block 10 counts for the tokens partition.
TEST(KelvMultiPartition, PartitionLimits) {
  struct Case {
    std::vector<uint32_t> bad;
    const char* line;
  };
  const Case cases[] = {
      {{1, 2, 3}, "There are too many bad blocks#3 in bootcode partition on DUT1 \n"},
      {{10, 20, 30, 40, 50, 60}, "There are too many bad blocks#6 in tokens partition on DUT1 \n"},
      {Range(200, 74), "There are too many bad blocks#74 in OS image partition on DUT1 \n"},
      {{1, 2, 10, 11, 12, 13, 14}, nullptr},
      {Range(200, 73), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bad.size());
    SchemeBench b;
    KelvFeatures(b);
    b.Build(93);
    b.SetBadBlocks(1, c.bad);
    EXPECT_FALSE(b.PowerUp().stop);
    const auto f = FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS);
    if (c.line == nullptr) {
      EXPECT_TRUE(f.empty());
      continue;
    }
    EXPECT_TRUE(Logged(b.host(), c.line)) << b.EventLog();
    ASSERT_TRUE(OneFailureOn(f, 0x2));
  }
}

TEST(KelvMultiPartition, RefusedParameters) {
  struct Case {
    int missing;  // feature left out, -1 none
    uint32_t boot, tokens, T, O;
    const char* msg;
  };
  const char* const names[] = {"KMP: BootCode Parition MaxBB", "KMP: Tokens Parition MaxBB",
                               "KMP: Tokens Parition Physical Block starts",
                               "KMP: OS Image Parition Physical Block starts"};
  const Case cases[] = {
      {0, 2, 5, 10, 100, "Missed Special Feature 'KMP: BootCode Parition MaxBB'"},
      {1, 2, 5, 10, 100, "Missed Special Feature 'KMP: Tokens Parition MaxBB'"},
      {2, 2, 5, 10, 100, "Missed KMP: Tokens Parition Physical Block starts'"},
      {3, 2, 5, 10, 100, "Missed KMP: OS Image Parition Physical Block starts'"},
      {-1, 11, 5, 10, 100, "ERROR: m_dwBootCodeMaxBB>m_dwTokensPhyStartBlock"},
      {-1, 2, 90, 10, 100, "ERROR: m_dwTokensMaxBB>=m_dwOSImagePhyStartBlock-m_dwTokensPhyStartBlock"},
      {-1, 2, 0, 100, 10, "ERROR: m_dwTokensMaxBB>=m_dwOSImagePhyStartBlock-m_dwTokensPhyStartBlock"},
      {-1, 2, 5, 10, 4096, "ERROR: m_dwOSImagePhyStartBlock>=device blocks"},
  };
  for (const Case& c : cases) {
    SchemeBench b;
    KelvFeatures(b, c.boot, c.tokens, c.T, c.O);
    if (c.missing >= 0) b.host().features.erase(names[c.missing]);
    const auto e = ErrorOf([&] { b.Build(93); });
    EXPECT_EQ(e.code, 553u) << c.msg;
    EXPECT_EQ(e.msg, c.msg);
  }
}
