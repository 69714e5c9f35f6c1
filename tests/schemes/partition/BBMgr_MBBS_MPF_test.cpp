// Schemes 243 and 249: multi-strategy partitions ("ALG_MBBS: ..."), holes,
// pairs, U-Boot groups and skipping per socket; 249's flash bad-block table.
#include "schemes/partition/BBMgr_MBBS_MPF.h"
#include "schemes/partition/BBMgr_MBBS_MPF_BCH4.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/BadBlockMarkTable.h"
#include "bbm/codec/SectorCodes.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"

using bbmtest::Geometry;
using bbmtest::SchemeBench;
using testsupport::ErrorOf;
using testsupport::Logged;

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;

struct Part {
  uint32_t start, length, size;
};

void Partitions(SchemeBench& b, const std::vector<Part>& parts) {
  for (size_t n = 0; n < parts.size(); ++n) {
    const std::string p = "ALG_MBBS: Partition " + std::to_string(n);
    b.SetFeature(p + " Start", parts[n].start);
    b.SetFeature(p + " Length", parts[n].length);
    b.SetFeature(p + " Size", parts[n].size);
  }
}

void ExpectMap(SchemeBench& b, int dut, uint32_t first, const std::vector<uint32_t>& phys) {
  for (uint32_t i = 0; i < phys.size(); ++i)
    EXPECT_EQ(b.Phys(dut, first + i), phys[i]) << "DUT " << dut << " " << first + i;
}

// Without the BBS features: partition 0 without skipping, 1 in pairs, 2.. skip.
TEST(Mbbs, HolesPairsAndSkipPerSocket) {
  SchemeBench b(Geometry::Tiny(64, 4, 8), 64);
  Partitions(b, {{0, 8, 10}, {20, 10, 10}, {40, 5, 10}});
  b.Build(243);
  EXPECT_EQ(b.host().disabled[1].count(8), 1u);
  EXPECT_EQ(b.host().disabled[1].count(9), 1u);
  EXPECT_EQ(b.host().disabled[1].count(7), 0u);
  b.SetBadBlocks({{3, 0x1}, {9, 0x1}, {21, 0x2}, {41, 0x4}});
  ASSERT_FALSE(b.PowerUp().stop);
  ExpectMap(b, 0, 0, {0, 1, 2, kNone, 4, 5, 6, 7, 8, kNone});
  ExpectMap(b, 1, 0, {0, 1, 2, 3});
  ExpectMap(b, 1, 20, {kNone, kNone, 22, 23});
  ExpectMap(b, 0, 20, {20, 21, 22, 23});
  ExpectMap(b, 2, 40, {40, 42, 43});
  EXPECT_TRUE(b.host().failures.empty());
  b.Program();
  // A hole is left out on its socket only.
  b.ExpectBlocksBlank({{0, 3}, {1, 20}, {1, 21}});
  b.ExpectBlocksAt({{1, 3, 3}, {2, 3, 3}, {0, 21, 21}, {2, 41, 42}});
  EXPECT_TRUE(b.Verify().empty());
  EXPECT_TRUE(b.scheme()->BBMDisturbBlankCheck());
  ASSERT_TRUE(b.scheme()->HasSpecialBBmark());
  EXPECT_EQ(b.scheme()->GetSpecialBBmark()[0], SPECIAL_BBMARK_LOW_AND);
  EXPECT_EQ(b.scheme()->GetSpecialBBmark()[63], SPECIAL_BBMARK_END);
}

TEST(Mbbs, AGroupWithoutRoomFailsItsSocket) {
  SchemeBench b(Geometry::Tiny(64, 4, 8), 64);
  Partitions(b, {{4, 2, 2}, {6, 2, 2}, {20, 2, 4}});
  b.SetFeature("ALG_MBBS: BBS 0 partition", 1);  // 0 and 1 without skipping
  b.SetFeature("ALG_MBBS: BBS 1 partition", 2);  // 2 in pairs
  b.Build(243);
  b.SetBadBlocks({{4, 0x1}, {5, 0x1}, {21, 0x2}, {22, 0x2}});
  b.PowerUp();
  EXPECT_TRUE(Logged(b.host(), "Not enough blocks in partition 0 on SKT 4 \n"));
  EXPECT_TRUE(Logged(b.host(), "Not enough blocks in partition 2 on SKT 3 \n"));
  ASSERT_EQ(b.host().failures.size(), 2u);
  // The rest of DUT 0's group is not mapped.
  EXPECT_EQ(b.Phys(0, 6), kNone);
  EXPECT_EQ(b.Phys(1, 6), 6u);
}

TEST(Mbbs, PartitionsOutsideTheRulesAreRefusedOrSkipped) {
  struct Case {
    std::vector<Part> parts;
    uint32_t bbs0, bbs1;
    const char* msg;  // nullptr: accepted
  };
  const Case cases[] = {
      {{{0, 11, 10}}, 0, 1, "Partition size too small for data."},
      {{{0, 5, 10}, {9, 5, 10}}, 0, 1, "Partition overlap."},
      {{{0, 5, 10}, {60, 4, 5}}, 0, 1, "Partition End Address exceeds device size."},
      {{{0, 5, 10}}, 16, 17, "BBS Partition index error."},
      {{{0, 5, 10}}, 3, 3, "BBS Partition index error."},
      // A partition behind one not defined.
      {{{0, 5, 10}, {kNone, 0, 0}, {61, 2, 3}}, 0, 1, "Partition overlap."},
      // A pair partition of odd size ending at the device's last block; the
      // pair group's partition 2 is not defined.
      {{{0, 5, 10}, {61, 2, 3}}, 0, 2, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msg ? c.msg : "accepted");
    SchemeBench b(Geometry::Tiny(64, 4, 8), 64);
    std::vector<Part> parts = c.parts;
    Partitions(b, parts);
    for (size_t n = 0; n < parts.size(); ++n)
      if (parts[n].start == kNone)
        b.host().features.erase("ALG_MBBS: Partition " + std::to_string(n) + " Start");
    b.SetFeature("ALG_MBBS: BBS 0 partition", c.bbs0);
    b.SetFeature("ALG_MBBS: BBS 1 partition", c.bbs1);
    const sim::HostException e = ErrorOf([&] { b.Build(243); });
    if (c.msg) {
      EXPECT_EQ(e.code, 553u);
      EXPECT_EQ(e.msg, c.msg);
      continue;
    }
    ASSERT_EQ(e.code, 0u) << e.msg;
    b.SetBadBlocks({{62, 0x1}});
    b.PowerUp();
    ExpectMap(b, 0, 61, {kNone, kNone, 63});
    ExpectMap(b, 1, 61, {61, 62, 63});
  }
}

// ---- 249 ----

// P0: U-Boot area 0..8 (groups of 3, 6 data blocks), P1: skip 9..4095 with
// 4000 data blocks; the tables in the top blocks.
void Bch4Job(SchemeBench& b, const std::vector<Part>& parts = {{0, 6, 9}, {9, 4000, 4087}}) {
  Partitions(b, parts);
  b.SetFeature("MBBS BCH4: Blocks Group for U-Boot", 3);
}

std::vector<uint8_t> TablePage(const std::vector<uint32_t>& bad, const char* pattern, uint8_t version) {
  std::vector<uint8_t> logical(2112, 0xFF);
  for (uint32_t blk : bad) logical[blk / 4] &= uint8_t(~(3u << (2 * (blk % 4))));
  for (int k = 0; k < 4; ++k) ecc::sector::Bch4M13(&logical[512 * k], &logical[2048 + 8 * k]);
  std::copy(pattern, pattern + 4, logical.begin() + 2048 + 56);
  logical[2048 + 60] = version;
  std::vector<uint8_t> physical(2112, 0xFF);
  for (int k = 0; k < 4; ++k) {
    std::copy(&logical[512 * k], &logical[512 * k] + 512, &physical[520 * k]);
    std::copy(&logical[2048 + 8 * k], &logical[2048 + 8 * k] + 8, &physical[520 * k + 512]);
  }
  std::copy(logical.begin() + 2048 + 32, logical.end(), physical.begin() + 2080);
  return physical;
}

TEST(MbbsBch4, TablesInTheTopGoodBlocksPerSocket) {
  SchemeBench b(Geometry::ThisBuild(), 12);
  b.PadImage(4096);
  Bch4Job(b);
  b.Build(249);
  b.SetBadBlocks({{5, 0x1}, {4095, 0x2}, {7, 0x4}, {8, 0x4}});
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_EQ(b.Phys(0, 5), kNone);
  EXPECT_EQ(b.Phys(2, 6), 6u);
  EXPECT_EQ(b.Phys(0, 9), 9u);
  EXPECT_EQ(b.Phys(1, 4095), 4094u);
  EXPECT_EQ(b.Phys(1, 4094), 4093u);
  b.Program();
  struct Row {
    int dut;
    std::vector<uint32_t> bad;
    uint32_t main, mirror;
  };
  for (const Row& r : {Row{0, {5}, 4095, 4094}, Row{1, {4095}, 4094, 4093}, Row{2, {7, 8}, 4095, 4094},
                       Row{3, {}, 4095, 4094}}) {
    SCOPED_TRACE(r.dut);
    ASSERT_NE(b.DevicePage(r.dut, r.main, 0), nullptr);
    EXPECT_EQ(*b.DevicePage(r.dut, r.main, 0), TablePage(r.bad, "Bbt0", 0xFF));
    EXPECT_EQ(*b.DevicePage(r.dut, r.mirror, 0), TablePage(r.bad, "1tbB", 0xFF));
    for (uint32_t page = 1; page < 64; ++page) {
      EXPECT_FALSE(b.Programmed(r.dut, r.main, page));
      EXPECT_FALSE(b.Programmed(r.dut, r.mirror, page));
    }
  }
  // Block 5 bad: table byte 1 is F3.
  b.ExpectPageBytes(0, 4095, 0, 0, {0xFF, 0xF3, 0xFF});
  b.ExpectPageBytes(0, 4095, 0, 2104, {'B', 'b', 't', '0', 0xFF});
  EXPECT_TRUE(b.Verify().empty());
}

TEST(MbbsBch4, AnExistingTableIsReadBackInsteadOfTheMarks) {
  SchemeBench b(Geometry::ThisBuild(), 12);
  b.PadImage(4096);
  Bch4Job(b);
  b.Build(249);
  b.SetBadBlocks({{5, 0x1}, {300, 0x8}});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  // The next power-up finds the tables on every socket.
  b.SetFeature("bad block detection", 1);
  const bbmtest::PowerUpResult r = b.PowerUp();
  ASSERT_FALSE(r.stop);
  EXPECT_TRUE(r.scheme_map);
  EXPECT_EQ(r.map[5], 0x1);
  EXPECT_EQ(r.map[300], 0x8);
  EXPECT_EQ(r.map[6], 0);
  b.EraseAll();
  b.Program();
  EXPECT_EQ(*b.DevicePage(0, 4095, 0), TablePage({5}, "Bbt0", 0x00));  // version FF + 1
  EXPECT_EQ(*b.DevicePage(3, 4094, 0), TablePage({300}, "1tbB", 0x00));
}

TEST(MbbsBch4, InitVersionAndMustBeGoodBlocks) {
  SchemeBench b(Geometry::ThisBuild(), 12);
  b.PadImage(4096);
  Bch4Job(b);
  b.SetFeature("MBBS BCH4: BB-Table Init Version", 5);
  b.SetFeature("Good Block 0 number", 10);
  b.SetFeature("Good Block 1 number", 4096);  // outside the device: ignored
  b.Build(249);
  EXPECT_TRUE(Logged(b.host(), "Good block information start"));
  EXPECT_TRUE(Logged(b.host(), "0. block 10 must be good"));
  EXPECT_FALSE(Logged(b.host(), "1. block 4096 must be good"));
  EXPECT_TRUE(Logged(b.host(), "Good block information end"));
  b.SetBadBlocks({{10, 0x4}, {11, 0x1}});
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_TRUE(Logged(b.host(), "Dut 2 found bad block at 10"));
  const auto f = testsupport::FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS);
  ASSERT_TRUE(testsupport::OneFailureOn(f, 0x4));
  EXPECT_EQ(f[0].value, 255u);
  b.Program();
  EXPECT_EQ(*b.DevicePage(0, 4095, 0), TablePage({11}, "Bbt0", 5));
}

TEST(MbbsBch4, TableBlocksAndData) {
  // The table range in a reserve, logical blocks 4094 and 4095 in the last
  // partition's data: a warning for each.
  {
    SchemeBench b;
    Bch4Job(b, {{0, 3, 3}, {3, 100, 200}, {203, 3893, 3893}});
    b.SetFeature("BB-Table location", 150);
    b.Build(249);
    EXPECT_TRUE(Logged(b.host(), "Warning: BBT reserved block 4095 may be replaced with BBT information!\n"));
    EXPECT_TRUE(Logged(b.host(), "Warning: BBT reserved block 4094 may be replaced with BBT information!\n"));
  }
  // Four bad blocks push partition 1's last data blocks onto the tables'
  // blocks on DUT 3.
  SchemeBench b;
  Bch4Job(b, {{0, 6, 9}, {9, 4083, 4087}});
  b.Build(249);
  b.SetBadBlocks({{100, 0x8}, {101, 0x8}, {102, 0x8}, {103, 0x8}});
  b.PowerUp();
  EXPECT_TRUE(Logged(b.host(), "BB-Table block 4094 holds data of partition 1 on SKT 1 \n")) << b.EventLog();
  ASSERT_TRUE(testsupport::OneFailureOn(b.host().failures, 0x8));
}

TEST(MbbsBch4, RefusedJobs) {
  struct Case {
    Geometry g;
    std::vector<Part> parts;
    std::vector<std::pair<std::string, uint32_t>> features;
    const char* msg;
  };
  const Case cases[] = {
      {Geometry::Small512(), {{0, 6, 9}}, {}, "This BBM only support large page device."},
      {Geometry::ThisBuild(),
       {{0, 6, 9}},
       {{"MBBS BCH4: Blocks Group for U-Boot", 0}},
       "U-Boot Size must be multiple of Blocks Group."},
      {Geometry::ThisBuild(), {{0, 4, 9}}, {}, "U-Boot Size must be multiple of Blocks Group."},
      {Geometry::ThisBuild(),
       {{0, 6, 9}},
       {{"BB-Table location", 4096}},
       "BB-Table location or reserved block number error."},
      {Geometry::ThisBuild(),
       {{0, 6, 9}},
       {{"BB-Table reserved block number", 1}},
       "BB-Table location or reserved block number error."},
      {Geometry::ThisBuild(),
       {{0, 6, 9}, {9, 4085, 4087}},
       {},
       "BB-Table blocks 4092..4095 overlap the data of partition 1."},
      {Geometry::ThisBuild(), {{0, 6, 9}}, {{"ALG_MBBS: BBS 0 partition", 16}}, "BBS Partition index error."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msg);
    SchemeBench b(c.g);
    Bch4Job(b, c.parts);
    for (const auto& f : c.features) b.SetFeature(f.first, f.second);
    const sim::HostException e = ErrorOf([&] { b.Build(249); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.msg, c.msg);
  }
}

}  // namespace
