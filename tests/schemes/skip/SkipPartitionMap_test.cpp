// The partitioned skip schemes (66, 120, 149, 215, 203), on the scheme bench.
#include <gtest/gtest.h>

#include "schemes/skip/BBMgr_MorvathSkipType.h"
#include "schemes/skip/BBMgr_SkipMPF.h"
#include "schemes/skip/BBMgr_SkipMPF_No_OMAP.h"
#include "schemes/skip/BBMgr_SkipMPF_OMAP.h"
#include "schemes/skip/BBMgr_SkipMPF_V21.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"
#include "tests/schemes/DescriptorFields.h"

using bbmtest::Geometry;
using bbmtest::SchemeBench;
using testsupport::ErrorOf;
using testsupport::FailuresOf;
using testsupport::Logged;
using testsupport::OneFailureOn;
using testsupport::Range;

namespace {

constexpr uint32_t kPagesPerBlock = 64;

// "SMP Partition Number" and the rows (start page, end page, length in pages).
struct SmpRow {
  uint32_t start, end, length;
};
void SetSmp(SchemeBench& b, const std::vector<SmpRow>& rows) {
  b.SetFeature("SMP Partition Number", uint32_t(rows.size()));
  for (size_t p = 0; p < rows.size(); ++p) {
    const std::string n = "SMP Partition " + std::to_string(p + 1);
    b.SetFeature(n + " Start", rows[p].start);
    b.SetFeature(n + " End", rows[p].end);
    b.SetFeature(n + " Length", rows[p].length);
  }
}
// A partition of whole blocks: first, last block, data blocks.
SmpRow Blocks(uint32_t first, uint32_t last, uint32_t length, uint32_t ppb = kPagesPerBlock) {
  return {first * ppb, last * ppb + ppb - 1, length * ppb};
}

std::set<uint32_t> Union(std::set<uint32_t> a, const std::set<uint32_t>& b) {
  a.insert(b.begin(), b.end());
  return a;
}

desctest::Fields List(const skipmpf::SkipMapRules& r) {
  desctest::Fields f;
  f.Enum("no_data_out", r.no_data_out, {"kEveryPartition", "kAllButTheFirst"});
  f.Num("outside_disabled", r.outside_disabled);
  f.Num("boot_copies", r.boot_copies);
  f.Num("mark_table", r.mark_table);
  return f;
}

// How the members differ from the template (a default-made descriptor,
// 66's); 215's pairs are its PairRun.  The family has no texts.
TEST(SkipPartitionMap, MembersDescriptors) {
  const struct {
    const char* member;
    const skipmpf::SkipMapRules& rules;
    const char* format;
  } rows[] = {
      {"66", BBMgr_SkipMPF::kRules, ""},
      {"120 OMAP", BBMgr_SkipMPF_OMAP::kRules,
       "no_data_out=kAllButTheFirst outside_disabled=false boot_copies=true mark_table=false"},
      {"149 No OMAP", BBMgr_SkipMPF_No_OMAP::kRules,
       "no_data_out=kAllButTheFirst outside_disabled=false mark_table=false"},
      {"215 V21", BBMgr_SkipMPF_V21::kRules, ""},
  };
  const desctest::Fields reference = List(skipmpf::SkipMapRules());
  for (const auto& row : rows) {
    SCOPED_TRACE(row.member);
    EXPECT_EQ(desctest::Changed(List(row.rules), reference), row.format);
  }
}

// Pages to blocks (length rounded up), the program list, and the per-socket
// maps of scheme 66 and its V21 form, which place the same way outside the
// pair range.
TEST(SkipPartitionMap, PartitionsInPagesAndTheirMaps) {
  for (uint32_t id : {66u, 215u}) {
    SCOPED_TRACE(id);
    SchemeBench b;
    SetSmp(b, {{0, 6399, 5000}, {6400, 262143, 192000}});
    b.SetFeature("SWP: Special Range Start Block", 4000);  // in no partition's data
    b.SetFeature("SWP: Special Range End Block", 4001);
    b.Build(id);
    auto* s = b.as<BBMgr_SkipMPF>();
    if (s) {
      EXPECT_EQ(s->m_dwDevicePartitionLength[0], 79u);
      EXPECT_EQ(s->m_dwDevicePartitionLength[1], 3000u);
      EXPECT_EQ(s->m_dwPartitionNoDataBlocks[0], 21u);
    }
    EXPECT_EQ(b.host().disabled[1], Union(Range(79, 99), Range(3100, 4095)));
    b.SetBadBlocks({{5, 0x1}, {6, 0x1}, {150, 0x2}});
    ASSERT_FALSE(b.PowerUp().stop);
    EXPECT_EQ(b.Phys(0, 4), 4u);
    EXPECT_EQ(b.Phys(0, 5), 7u);
    EXPECT_EQ(b.Phys(0, 97), 99u);
    EXPECT_EQ(b.Phys(0, 98), 100u);  // pushed past the partition's end
    EXPECT_EQ(b.Phys(0, 100), 100u);
    EXPECT_EQ(b.Phys(1, 149), 149u);
    EXPECT_EQ(b.Phys(1, 150), 151u);
    EXPECT_EQ(b.Phys(2, 5), 5u);
    EXPECT_TRUE(b.scheme()->HasSpecialBBmark());
    b.Destroy();
  }
}

// Scheme 66 on a small device, programmed: each partition's blocks on its
// own good blocks per socket, nothing outside the partitions.
TEST(SkipPartitionMap, ProgramsEachPartitionOnItsGoodBlocks) {
  SchemeBench b(Geometry::Tiny(32, 4, 4), 32);
  const uint32_t ppb = 4;
  b.SetFeature("SMP Partition Number", 2);
  b.SetFeature("SMP Partition 1 Start", 2 * ppb);
  b.SetFeature("SMP Partition 1 End", 9 * ppb + 3);
  b.SetFeature("SMP Partition 1 Length", 5 * ppb - 1);  // 5 blocks, rounded up
  b.SetFeature("SMP Partition 2 Start", 12 * ppb);
  b.SetFeature("SMP Partition 2 End", 20 * ppb);  // block 20, rounded down
  b.SetFeature("SMP Partition 2 Length", 6 * ppb);
  b.Build(66);
  b.SetBadBlocks({{3, 0x1}, {13, 0x2}, {14, 0x2}});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  b.ExpectBlocksAt(
      {{0, 2, 2}, {0, 3, 4}, {0, 6, 7}, {0, 12, 12}, {1, 12, 12}, {1, 13, 15}, {1, 17, 19}, {2, 17, 17}});
  EXPECT_EQ(b.WrittenBlocks(0), Union(Union({2}, Range(4, 7)), Range(12, 17)));
  EXPECT_EQ(b.WrittenBlocks(1), Union(Range(2, 6), Union({12}, Range(15, 19))));
  EXPECT_TRUE(b.Verify().empty());
  b.Destroy();
}

// A partition whose bad blocks exceed its reserve: the line with the
// 0-based partition index and the socket's label, that socket failed, the
// map built all the same.
TEST(SkipPartitionMap, APartitionWithoutRoomFailsItsSocket) {
  SchemeBench b;
  SetSmp(b, {Blocks(0, 99, 79), Blocks(100, 4095, 3000)});
  b.Build(66);
  std::vector<uint32_t> bad;
  for (uint32_t i = 0; i < 22; ++i) bad.push_back(10 + i);
  b.SetBadBlocks(2, bad);
  b.host().fail_policy = [](const sim::SocketFailure&) { return true; };
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_TRUE(Logged(b.host(), "Not enough blocks in partition 0 on DUT2 \n"));
  ASSERT_TRUE(OneFailureOn(b.host(), AlgorithmTypes::DEV_OP_ACCESS, 0x4));
  EXPECT_EQ(b.Phys(2, 10), 32u);
}

// V21: the pair range goes in pairs of good blocks side by side, wherever
// the single mapping before it ended.
TEST(SkipPartitionMap, V21PlacesTheSpecialRangeInPairs) {
  struct Case {
    std::vector<uint32_t> bad;
    std::vector<std::pair<uint32_t, uint32_t>> log_phys;
  };
  const Case cases[] = {
      {{11}, {{9, 9}, {10, 12}, {11, 13}, {12, 14}, {13, 15}, {14, 16}}},
      {{10, 11, 20}, {{10, 12}, {11, 13}, {13, 15}, {14, 16}, {17, 19}, {18, 21}}},
      {{3, 13}, {{2, 2}, {3, 4}, {9, 10}, {10, 11}, {11, 12}, {12, 15}, {13, 16}, {14, 17}}},
  };
  for (const Case& c : cases) {
    SchemeBench b;
    SetSmp(b, {Blocks(0, 99, 60)});
    b.SetFeature("SWP: Special Range Start Block", 10);
    b.SetFeature("SWP: Special Range End Block", 13);
    b.Build(215);
    b.SetBadBlocks(0, c.bad);
    ASSERT_FALSE(b.PowerUp().stop);
    for (const auto& lp : c.log_phys) EXPECT_EQ(b.Phys(0, lp.first), lp.second) << lp.first;
    EXPECT_TRUE(b.host().failures.empty());
    b.Destroy();
  }
}

// V21: each skipped pair costs two blocks, and a socket whose data would be
// placed past its partition's end fails, though its bad blocks are within
// the reserve.
TEST(SkipPartitionMap, V21CountsASkippedPairAsTwoBlocks) {
  SchemeBench b;
  SetSmp(b, {Blocks(0, 19, 17), Blocks(20, 99, 10)});
  b.SetFeature("SWP: Special Range Start Block", 4);
  b.SetFeature("SWP: Special Range End Block", 11);
  b.Build(215);
  b.SetBadBlocks({{4, 0x1}, {8, 0x1}, {19, 0x2}, {18, 0x2}});  // DUT0: two pairs; DUT1: reserve
  b.host().fail_policy = [](const sim::SocketFailure&) { return true; };
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_TRUE(Logged(b.host(), "Not enough blocks in partition 0 on DUT4 \n"));
  ASSERT_TRUE(OneFailureOn(b.host(), AlgorithmTypes::DEV_OP_ACCESS, 0x1));
  EXPECT_EQ(b.Phys(0, 16), 20u);
}

// 120: partition 1 is a boot area of copies of image block 0 with a reserve
// of one block; blocks outside the partitions keep the host's setting and
// receive nothing.
TEST(SkipPartitionMap, OmapBootAreaHoldsCopiesOfBlock0) {
  struct Case {
    std::vector<uint32_t> bad;
    bool fails;
    std::vector<uint32_t> boot;  // physical blocks holding image block 0
  };
  const Case cases[] = {
      {{}, false, {0, 1, 2}},
      {{1}, false, {0, 2, 3}},
      {{0, 2}, true, {1, 3}},
  };
  for (const Case& c : cases) {
    SchemeBench b(Geometry::Tiny(32, 4, 4), 32);
    SetSmp(b, {{0, 4 * 4 - 1, 4}, Blocks(6, 15, 8, 4)});
    b.Build(120);
    EXPECT_EQ(b.host().disabled[1], Union({3}, Range(14, 15)));
    EXPECT_FALSE(b.scheme()->HasSpecialBBmark());
    b.SetBadBlocks(3, c.bad);
    b.host().fail_policy = [](const sim::SocketFailure&) { return true; };
    ASSERT_FALSE(b.PowerUp().stop);
    EXPECT_EQ(Logged(b.host(), "Not enough blocks in partition 0 on DUT1 \n"), c.fails);
    b.Program();
    for (uint32_t phys : c.boot)
      for (uint32_t page = 0; page < 4; ++page) b.ExpectPageIsImage(3, phys, page, 0, page);
    for (uint32_t phys = 0; phys < 3; ++phys) b.ExpectPageIsImage(0, phys, 1, 0, 1);
    // Blocks 4 and 5 lie outside every partition: enabled, but no socket
    // has a place for them.
    b.ExpectBlocksBlank({{bbmtest::kEveryDut, 4}, {bbmtest::kEveryDut, 5}});
    b.ExpectBlocksAt({{0, 6, 6}, {3, 13, 13}});
    b.Destroy();
  }
}

TEST(SkipPartitionMap, OmapNeedsAWorkSpaceForBlock0) {
  SchemeBench b;
  SetSmp(b, {Blocks(0, 3, 4)});
  b.host().workspace_size = 64 * 2112 - 1;
  const auto e = ErrorOf([&] { b.Build(120); });
  EXPECT_EQ(e.code, 545u);
  EXPECT_EQ(e.msg, "Work Space not large enough, check Database !!!");
}

// 149: the first partition keeps its blocks without data in the program
// list; those the skip walk pushes past the partition's end are written on
// no socket (the next partition's blocks are never written twice).
TEST(SkipPartitionMap, NoOmapNeverWritesPastAPartitionsEnd) {
  SchemeBench b(Geometry::Tiny(32, 4, 4), 32);
  SetSmp(b, {Blocks(0, 7, 4, 4), Blocks(8, 15, 4, 4)});
  b.Build(149);
  EXPECT_EQ(b.host().disabled[1], Range(12, 15));
  b.SetBadBlocks({{2, 0x2}, {5, 0x2}});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  // DUT1: logical 0..5 on 0, 1, 3, 4, 6, 7; 6 and 7 pushed past block 7.
  b.ExpectBlocksAt({{1, 3, 4}, {1, 5, 7}, {1, 8, 8}, {0, 7, 7}, {0, 8, 8}});
  EXPECT_EQ(b.WrittenBlocks(1), Union({0, 1, 3, 4, 6, 7}, Range(8, 11)));
  EXPECT_EQ(b.WrittenBlocks(0), Range(0, 11));
  // Blocks outside every partition receive nothing either.
  b.Destroy();
}

// The partition parameters are bounded: number, order, ends, lengths; the
// V21 range must be even; the mark offset must stay inside the table.
TEST(SkipPartitionMap, RefusedTables) {
  struct Case {
    uint32_t id;
    std::vector<SmpRow> rows;
    uint32_t number;  // 0: the rows' count
    std::vector<std::pair<const char*, uint32_t>> features;
    const char* msg;  // nullptr: only the code is checked
  };
  const Case cases[] = {
      {66, {}, 29, {}, "SMP Partition Number 29 exceeds the 28 partitions of this scheme."},
      {149, {}, 17, {}, "SMP Partition Number 17 exceeds the 16 partitions of this scheme."},
      {66, {Blocks(0, 4096, 10)}, 0, {}, "Partition End Address exceeds device size."},
      {66, {Blocks(0, 99, 10), Blocks(50, 199, 10)}, 0, {}, nullptr},
      {66,
       {Blocks(0, 99, 10), Blocks(99, 199, 10)},
       0,
       {},
       "SMP Partition 2 overlaps or precedes the partition before it (start 99, end 199, length 10 blocks)."},
      {120, {Blocks(0, 99, 10), Blocks(200, 299, 101)}, 0, {}, nullptr},
      {215,
       {Blocks(0, 99, 10)},
       0,
       {{"SWP: Special Range End Block", 511}},
       "The special Range must have even number of blocks!"},
      {66, {Blocks(0, 99, 10)}, 0, {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 63}}, nullptr},
      {66, {Blocks(0, 99, 10)}, 1, {}, nullptr},
  };
  for (const Case& c : cases) {
    SchemeBench b;
    SetSmp(b, c.rows);
    if (c.number) b.SetFeature("SMP Partition Number", c.number);
    for (const auto& f : c.features) b.SetFeature(f.first, f.second);
    const auto e = ErrorOf([&] { b.Build(c.id); });
    const bool missingRow = c.number == 1 && c.rows.size() == 1;
    EXPECT_EQ(e.code, missingRow ? 0u : 553u) << c.id << " " << e.msg;
    if (c.msg) {
      EXPECT_EQ(e.msg, c.msg);
    }
  }
  SchemeBench missing;
  missing.SetFeature("SMP Partition Number", 2);
  SetSmp(missing, {Blocks(0, 9, 5)});
  missing.SetFeature("SMP Partition Number", 2);
  EXPECT_EQ(ErrorOf([&] { missing.Build(66); }).msg, "Missing parameter: SMP Partition 2 Start");
}

// 203: boot blocks 0..7 hold image blocks 0..3, the file system from block 8
// holds image blocks 4 and up; the program list and the file system's bad
// block limit follow its length.
TEST(SkipPartitionMap, MorvathFixedPartitions) {
  struct Case {
    int length;  // -1: not given
    uint32_t last_enabled;
    uint32_t limit;
  };
  const Case cases[] = {{4000, 4003, 80}, {4070, 4073, 18}, {-1, 4011, 80}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    SchemeBench b;
    if (c.length >= 0) b.SetFeature("Morvath FileSystem Partition Length", uint32_t(c.length));
    b.Build(203);
    auto* m = b.as<BBMgr_MorvathSkipType>();
    EXPECT_EQ(m->m_dwPartitionMaxBadBlocks[1], c.limit);
    EXPECT_EQ(b.host().disabled[1], Range(c.last_enabled + 1, 4095));
  }
  SchemeBench b(Geometry::Tiny(64, 4, 8), 20);
  b.SetFeature("Morvath FileSystem Partition Length", 12);
  b.Build(203);
  b.SetBadBlocks({{1, 0x3}, {9, 0x1}, {0, 0x2}, {2, 0x2}, {3, 0x2}, {5, 0x2}});
  b.host().fail_policy = [](const sim::SocketFailure&) { return true; };
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_TRUE(Logged(b.host(), "Not enough blocks in partition 0 on skt 3 \n"));
  b.Program();
  b.ExpectBlocksAt(
      {{0, 0, 0}, {0, 1, 2}, {0, 3, 4}, {0, 4, 8}, {0, 5, 10}, {0, 15, 20}, {2, 3, 3}, {2, 4, 8}});
  // DUT1's boot data is pushed past block 7: its last image block is
  // written nowhere rather than over the file system.
  b.ExpectBlocksAt({{1, 0, 4}, {1, 2, 7}, {1, 4, 8}});
  EXPECT_EQ(b.WrittenBlocks(1), Union({4, 6, 7}, Range(8, 19)));
  EXPECT_EQ(b.WrittenBlocks(2).size(), 16u);
  EXPECT_TRUE(b.Verify().empty());
  b.Destroy();
}

}  // namespace
