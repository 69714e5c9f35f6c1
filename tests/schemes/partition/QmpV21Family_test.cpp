// The QMP v2.1 partition map and its variants (schemes 115, 182, 298, 306,
// 316 and the aliases 266 and 293) on the scheme bench: program list, data
// offset, per-socket maps, the special-mark table, messages and failures.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "bbm/BadBlockMarkTable.h"
#include "schemes/partition/BBMgr_PK_R714_04.h"
#include "schemes/partition/BBMgr_QMP_v21_En_with_BB_Limitation.h"
#include "schemes/partition/BBMgr_QualcommMPF_21.h"
#include "schemes/partition/BBMgr_QualcommMPF_21_MaxBB.h"
#include "schemes/partition/BBMgr_QualcommMultiFormat_21.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"

using bbmtest::Geometry;
using bbmtest::kEveryDut;
using bbmtest::SchemeBench;
using testsupport::ErrorOf;
using testsupport::FailuresOf;
using testsupport::Logged;
using testsupport::OneFailureOn;
using testsupport::Range;

namespace {

constexpr uint32_t U = 0xFFFFFFFFu;

struct Part {
  uint32_t start, end, length;
};

// Words of one image block (main and spare of every page).
uint32_t BlockWords(const Geometry& g) { return (g.page_words + g.spare_words) * g.pages_per_blk; }

// The v2.1 job: the partition count, the data offset in words and the
// 0-based partition parameters.
void V21Job(SchemeBench& b, const std::vector<Part>& parts, uint32_t offsetWords) {
  b.SetFeature("QMP Max Partitions", uint32_t(parts.size()));
  b.SetFeature("QMP Data Offset", offsetWords);
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string p = "QMP Partition " + std::to_string(i) + " ";
    b.SetFeature(p + "Start", parts[i].start);
    b.SetFeature(p + "End", parts[i].end);
    b.SetFeature(p + "Length", parts[i].length);
    b.SetFeature(p + "Attribute", 100);  // read by 316 only
  }
}

std::set<uint32_t> AllBut(uint32_t blocks, const std::vector<std::pair<uint32_t, uint32_t>>& keep) {
  std::set<uint32_t> s = Range(0, blocks - 1);
  for (const auto& r : keep)
    for (uint32_t b = r.first; b <= r.second; ++b) s.erase(b);
  return s;
}

TEST(QmpV21, EachIdBuildsItsClassUnderItsName) {
  struct Case {
    uint32_t id;
    const char* name;
    const std::type_info& type;
  };
  const Case cases[] = {
      {115, "Qualcomm Multiple Partition v2.1", typeid(BBMgr_QualcommMPF_21)},
      {266, "QMP v2.1 Enhance", typeid(BBMgr_QualcommMPF_21)},
      {293, "QMP with Partial OOB Region", typeid(BBMgr_QualcommMPF_21)},
      {182, "Pelvantiko R714 0.4", typeid(BBMgr_PK_R714_04)},
      {298, "QMP v21 En with BB Limitation", typeid(BBMgr_QMP_v21_En_with_BB_Limitation)},
      {306, "Qualcomm Multi PartFormat 2.1", typeid(BBMgr_QualcommMultiFormat_21)},
      {316, "QMP v2.1 with Max Bad Blocks", typeid(BBMgr_QualcommMPF_21_MaxBB)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeBench b;
    V21Job(b, {{0, 99, 90}}, BlockWords(b.geo()));  // 306 needs at least one block
    b.Build(c.id);
    EXPECT_TRUE(Logged(b.host(), std::string("Bad blocking scheme = ") + c.name));
    EXPECT_TRUE(typeid(*b.scheme()) == c.type);
    EXPECT_TRUE(b.scheme()->HasSpecialBBmark());
  }
}

// The composite scheme 279 builds its first part by id through the
// registry's services.
TEST(QmpV21, SchemeOneFifteenIsBuiltThroughTheRegistryServices) {
  SchemeBench b;
  V21Job(b, {{0, 99, 90}}, 0);
  BadBlockMgr::QUERY_FP query = nullptr;
  ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(115, &query));
  const char* name = nullptr;
  ASSERT_TRUE(BadBlockMgr::BBSchemeGetName(query, &name));
  EXPECT_STREQ(name, "Qualcomm Multiple Partition v2.1");
  BadBlockMgr* part = nullptr;
  ASSERT_TRUE(BadBlockMgr::BBSchemeContruct(query, &b.params(), &part));
  ASSERT_NE(dynamic_cast<BBMgr_QualcommMPF_21*>(part), nullptr);
  part->Initialize();
  part->NewImageDataNotify();
  part->DeleteObj();
}

TEST(QmpV21, WithoutOffsetTheMapsAreThoseOfTheTemplate) {
  const std::map<uint32_t, uint8_t> bad{{5, 0x1}, {6, 0x3}, {300, 0x4}, {4050, 0x8}};
  SchemeBench v21;
  V21Job(v21, {{0, 99, 90}, {100, 4095, 3900}}, 0);
  v21.Build(115);
  std::set<uint32_t> disabled = Range(90, 99);
  for (uint32_t blk : Range(4000, 4095)) disabled.insert(blk);
  EXPECT_EQ(v21.host().disabled[1], disabled);
  EXPECT_EQ(v21.host().commits, 1);
  v21.SetBadBlocks(bad);
  ASSERT_FALSE(v21.PowerUp().stop);

  SchemeBench mpf;
  mpf.SetPartitions({{0, 99, 90}, {100, 4095, 3900}});
  mpf.Build(26);
  mpf.SetBadBlocks(bad);
  ASSERT_FALSE(mpf.PowerUp().stop);
  for (int d = 0; d < 4; ++d)
    for (uint32_t l = 0; l < 4096; ++l) ASSERT_EQ(v21.Phys(d, l), mpf.Phys(d, l)) << d << " " << l;
  EXPECT_EQ(v21.Phys(0, 98), 100u);  // pushed past the partition's end, as in the template
}

TEST(QmpV21, DataOffsetLaysEachPartitionsDataOntoItsGoodBlocks) {
  const Geometry g = Geometry::Tiny(64, 4);
  SchemeBench b(g, 40);
  V21Job(b, {{0, 19, 10}, {20, 39, 12}}, 2 * BlockWords(g));
  b.Build(115);
  // The header (image blocks 0 and 1) and everything outside 2..11 and 22..33.
  EXPECT_EQ(b.host().disabled[1], AllBut(64, {{2, 11}, {22, 33}}));
  b.SetBadBlocks(1, {3});
  b.SetBadBlocks(2, {21, 22});
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_EQ(b.Phys(0, 0), U);  // nothing below block 0 for the header's place
  b.Program();
  // clang-format off
  b.ExpectBlocksAt({{kEveryDut, 2, 0},
                    {0, 11, 9}, {0, 22, 20}, {0, 33, 31},
                    {1, 3, 1}, {1, 4, 2}, {1, 5, 4}, {1, 11, 10},
                    {2, 22, 20}, {2, 23, 23}, {2, 24, 24}, {2, 33, 33}});
  // clang-format on
  b.ExpectBlocksBlank({{kEveryDut, 12}, {kEveryDut, 19}, {0, 32}, {kEveryDut, 34}});
  EXPECT_EQ(b.WrittenBlocks(3).size(), 22u);
  EXPECT_TRUE(b.Verify().empty());
  EXPECT_TRUE(b.host().failures.empty());
}

// The shortage line of each class, for a partition with one bad block more
// than its reserve; the socket is failed once and mapped all the same.
TEST(QmpV21, PartitionWithoutRoomFailsItsSocketAndIsMappedAllTheSame) {
  struct Case {
    uint32_t id;
    uint32_t offsetBlocks;
    const char* line;
  };
  const Case cases[] = {
      {115, 0, "Not enough blocks in partition 1 on DUT3 \n"},
      {266, 0, "Not enough blocks in partition 1 on DUT3 \n"},
      {182, 0, "Not enough blocks in partition 1 on DUT3 \n"},
      {298, 0, "Not enough blocks in partition 1 on DUT3 \n"},  // 0x42000 words: two blocks
      {306, 1, "Not enough blocks in partition 1 on DUT3 \n"},
      {316, 0, "Not enough blocks in partition 1 on Skt3 \n"},
  };
  const Geometry g = Geometry::Tiny(64, 64);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    SchemeBench b(g);
    V21Job(b, {{0, 19, 15}, {20, 39, 15}}, c.offsetBlocks * BlockWords(g));
    b.Build(c.id);
    b.SetBadBlocks(1, {22, 24, 26, 28, 30, 32});  // six against a reserve of five
    ASSERT_FALSE(b.PowerUp().stop);
    EXPECT_TRUE(Logged(b.host(), c.line)) << testsupport::EventLog(b.host());
    const auto failures = FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS);
    ASSERT_TRUE(OneFailureOn(failures, 0x2));
    EXPECT_EQ(failures[0].address, 0u);
    EXPECT_EQ(failures[0].value, 1u);
    const uint32_t k = c.id == 298 ? 2 : 0;
    EXPECT_EQ(b.Phys(1, 22 + k), 23u);
    EXPECT_EQ(b.Phys(1, 23 + k), 25u);
  }
}

TEST(QmpV21, LayoutsTheMapCannotHoldAreRefused) {
  struct Case {
    uint32_t id;
    Geometry geo;
    std::vector<Part> parts;
    uint32_t offsetBlocks;
    std::map<std::string, uint32_t> features;  // after the job; U = remove
    const char* msg;
  };
  const Geometry g = Geometry::ThisBuild();
  const std::vector<Part> one = {{0, 99, 90}};
  // clang-format off
  const Case cases[] = {
      {115, g, one, 0, {{"QMP Max Partitions", 0}}, "Image Error: Number of Partitions set to 0."},
      {115, g, one, 0, {{"QMP Max Partitions", 5000}},
       "Image Error: Number of Partitions 5000 exceeds the 4096 device blocks."},
      {115, g, one, 0, {{"QMP Data Offset", BlockWords(g) / 2}},
       "This algorithm only supports data beginning at a block offset."},
      {115, g, {{0, 99, 90}, {100, 4096, 10}}, 0, {}, "Partition End Address exceeds device size."},
      {115, g, one, 0, {{"QMP Partition 0 Length", U}}, "Missing parameter: QMP Partition 0 Length"},
      {115, g, one, 0, {{"QMP Data Offset", U}}, "Missing parameter: QMP Data Offset"},
      {115, g, one, 11, {},
       "Partition 0: 90 data blocks and a data offset of 11 blocks do not fit in its 100 blocks."},
      {182, g, {{0, 99, 101}}, 0, {},
       "Partition 0: 101 data blocks and a data offset of 0 blocks do not fit in its 100 blocks."},
      {115, g, {{0, 99, 10}, {300, 200, 10}}, 0, {},
       "Partition 1: 10 data blocks and a data offset of 0 blocks do not fit in its -99 blocks."},
      {306, g, one, 0, {}, "This algorithm needs a data offset of at least one block."},
      {316, g, one, 0, {{"QMP Partition 0 Attribute", U}}, "Missing parameter: QMP Partition 0 Attribute"},
      {298, g, one, 0, {{"BBL Partition 3 End", 4097}}, "BBL Partition End Address exceeds device size."},
      {298, Geometry::Tiny(64, 3), {{0, 63, 10}}, 0, {},
       "This algorithm only supports data beginning at a block offset."},
      {115, g, one, 0, {{"BB Mark position", 63}},
       "BB Mark position 63 is outside the spare area (64 units) or the mark table."},
      {115, Geometry::Small512(), one, 0, {{"BB Mark position", 16}},
       "BB Mark position 16 is outside the spare area (16 units) or the mark table."},
      {115, Geometry::Wide16(), one, 0, {{"BB Mark position", 64}},
       "BB Mark position 64 is outside the spare area (32 units) or the mark table."},
      {182, Geometry::Wide16(), one, 0, {{"BB Mark position", 32}},
       "BB Mark position 32 is outside the spare area (32 units) or the mark table."},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msg);
    SchemeBench b(c.geo);
    V21Job(b, c.parts, c.offsetBlocks * BlockWords(c.geo));
    for (const auto& f : c.features) {
      if (f.second == U)
        b.host().features.erase(f.first);
      else
        b.SetFeature(f.first, f.second);
    }
    const sim::HostException e = ErrorOf([&] { b.Build(c.id); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.msg, c.msg);
  }
  // The limits themselves pass: the last entry before the end code, an
  // area end equal to the device size.
  SchemeBench b;
  V21Job(b, one, 0);
  b.SetFeature("BB Mark position", 62);
  b.SetFeature("BBL Partition 3 End", 4096);
  b.Build(298);
  EXPECT_EQ(b.scheme()->GetSpecialBBmark()[62], SPECIAL_BBMARK_LOW_AND);
}

TEST(QmpV21, SpecialMarkTableHasSixtyFourEntriesAndTheJobsMark) {
  struct Case {
    const char* name;
    uint32_t id;
    Geometry geo;
    int position;  // -1: "BB Mark position" not given
    std::map<uint32_t, uint16_t> marks;
  };
  const uint16_t L = SPECIAL_BBMARK_LOW_AND, W = SPECIAL_BBMARK_WORD_AND;
  const Case cases[] = {
      {"8-bit small page, position 0", 115, Geometry::Small512(), 0, {{0, L}, {5, L}}},
      {"8-bit large page, no position", 115, Geometry::ThisBuild(), -1, {{0, L}}},
      {"8-bit large page, position 3", 115, Geometry::ThisBuild(), 3, {{0, L}, {3, L}}},
      {"16-bit, position 10 halved", 115, Geometry::Wide16(), 10, {{0, W}, {5, W}}},
      {"16-bit, 182 takes position 4 itself", 182, Geometry::Wide16(), 4, {{0, W}, {4, W}}},
      {"8-bit, 182 as the template", 182, Geometry::ThisBuild(), 4, {{0, L}, {4, L}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeBench b(c.geo);
    V21Job(b, {{0, 99, 90}}, 0);
    if (c.position >= 0) b.SetFeature("BB Mark position", uint32_t(c.position));
    b.Build(c.id);
    const uint16_t* table = b.scheme()->GetSpecialBBmark();
    ASSERT_NE(table, nullptr);
    for (uint32_t e = 0; e < 63; ++e) {
      const auto it = c.marks.find(e);
      EXPECT_EQ(table[e], it == c.marks.end() ? uint16_t(SPECIAL_BBMARK_NONE) : it->second) << e;
    }
    EXPECT_EQ(table[63], SPECIAL_BBMARK_END);
  }
}

TEST(QmpV21, PkR714LeavesPartitionZerosBadBlocksWithoutAPhysicalBlock) {
  const Geometry g = Geometry::Tiny(64, 4);
  SchemeBench b(g, 40);
  V21Job(b, {{0, 9, 8}, {10, 29, 10}}, 0);
  b.Build(182);
  b.SetBadBlocks(0, {5});
  b.SetBadBlocks(2, {12});
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_EQ(b.Phys(0, 5), U);
  EXPECT_EQ(b.Phys(0, 6), 6u);  // the blocks after it keep their place
  EXPECT_EQ(b.Phys(0, 9), 9u);  // the partition's End is mapped too
  EXPECT_EQ(b.Phys(1, 5), 5u);
  b.Program();
  // The hole is left out on DUT 0 only; no socket is failed for it.
  b.ExpectBlocksBlank({{0, 5}});
  b.ExpectBlocksAt({{0, 4, 4}, {0, 6, 6}, {1, 5, 5}, {3, 5, 5}, {2, 11, 11}, {2, 12, 13}});
  EXPECT_TRUE(b.host().failures.empty());
  EXPECT_TRUE(b.Verify().empty());
}

TEST(QmpV21, PkR714NeedsBlockSevenOncePerUsedPartitionAfterTheFirst) {
  for (uint32_t used : {1u, 4u}) {
    SCOPED_TRACE(used);
    SchemeBench b(Geometry::Tiny(64, 4));
    std::vector<Part> parts = {{0, 9, 8}, {10, 19, 8}, {20, 29, 8}, {30, 39, 8}};
    parts.resize(used);
    V21Job(b, parts, 0);
    b.Build(182);
    b.SetBadBlocks(0, {7});
    ASSERT_FALSE(b.PowerUp().stop);
    int lines = 0;
    for (const auto& l : b.host().event_log) lines += l == "Block#7 is bad on DUT4 \n";
    EXPECT_EQ(lines, int(used) - 1);
    const auto failures = FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS);
    EXPECT_EQ(failures.size(), used - 1);
    for (const auto& f : failures) EXPECT_EQ(f.mask, 0x1);
  }
}

// With a data offset the walk of 182 starts below the partition and passes
// over bad blocks there as well; each listed block is passed over once, so
// a later bad block in the partition is still stepped over.
TEST(QmpV21, PkR714StepsOverEveryListedBlockFromBelowThePartitionOnce) {
  const Geometry g = Geometry::Tiny(64, 4);
  SchemeBench pk(g), v21(g);
  for (SchemeBench* b : {&pk, &v21}) {
    V21Job(*b, {{0, 9, 5}, {10, 29, 10}}, BlockWords(g));
    b->SetBadBlocks(0, {9, 15});
  }
  pk.Build(182);
  v21.Build(115);
  ASSERT_FALSE(pk.PowerUp().stop);
  ASSERT_FALSE(v21.PowerUp().stop);
  // Partition 1's data are image blocks 11..20.
  EXPECT_EQ(pk.Phys(0, 11), 11u);  // block 9 below the start passed over
  EXPECT_EQ(v21.Phys(0, 11), 10u);
  EXPECT_EQ(pk.Phys(0, 15), 16u);  // bad block 15 stepped over
  EXPECT_EQ(pk.Phys(0, 20), 21u);
  EXPECT_EQ(v21.Phys(0, 16), 16u);
  EXPECT_EQ(v21.Phys(0, 20), 20u);
  // Partition 0 one to one, one block down: logical 10 would be block 9.
  EXPECT_EQ(pk.Phys(0, 1), 0u);
  EXPECT_EQ(pk.Phys(0, 0), U);
}

TEST(QmpV21, MultiFormatCountsOneBlockOfTheOffsetLessAndPostsItsValues) {
  const Geometry g = Geometry::Tiny(64, 4);
  {
    SchemeBench b(g);
    V21Job(b, {{0, 19, 20}, {20, 39, 10}}, BlockWords(g));  // one block: k = 0
    b.Build(306);
    EXPECT_EQ(b.host().disabled[1], Range(30, 63));
    ASSERT_FALSE(b.PowerUp().stop);
    EXPECT_EQ(b.Phys(0, 0), 0u);
    EXPECT_TRUE(Logged(b.host(), "m_num_partitions = 2\n"));
    EXPECT_TRUE(Logged(b.host(), "m_data_offset = 8448\n"));
  }
  SchemeBench b(g);
  V21Job(b, {{0, 19, 0x80000010u}, {20, 39, 10}}, 2 * BlockWords(g));  // k = 1
  b.Build(306);
  EXPECT_TRUE(Logged(b.host(), "QMP Partition 0 Length = 0x10\n"));
  EXPECT_TRUE(Logged(b.host(), "QMP Partition 1 Length = 0xa\n"));
  EXPECT_EQ(b.host().disabled[1], AllBut(64, {{1, 16}, {21, 30}}));
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_EQ(b.Phys(0, 1), 0u);
  EXPECT_EQ(b.Phys(0, 21), 20u);
}

TEST(QmpV21, MaxBBFailsABadBlockBeyondTheAttributeOnActiveSocketsOnly) {
  SchemeBench b(Geometry::Tiny(64, 4));
  V21Job(b, {{0, 19, 10}, {20, 39, 10}}, 0);
  b.SetFeature("QMP Partition 0 Attribute", 0);
  b.SetFeature("QMP Partition 1 Attribute", 5);
  b.Build(316);
  b.SetBadBlocks({{3, 0x1}, {4, 0x8}, {25, 0x2}});
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_TRUE(Logged(b.host(), "Not enough blocks in partition 0 on Skt4 \n"));
  EXPECT_TRUE(Logged(b.host(), "Not enough blocks in partition 0 on Skt1 \n"));
  EXPECT_EQ(FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS).size(), 2u);  // DUT 1 within 5
  EXPECT_EQ(b.Phys(3, 4), 5u);

  // A power-up with DUT 3 inactive leaves its map and says nothing of it.
  b.host().event_log.clear();
  b.host().failures.clear();
  b.SetActiveDuts(0x7);
  b.SetBadBlocks({{6, 0x8}});
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_EQ(b.Phys(3, 4), 5u);
  EXPECT_EQ(b.Phys(3, 6), 7u);  // the first power-up's map: block 4 stepped over
  EXPECT_EQ(b.Phys(0, 3), 3u);
  EXPECT_TRUE(b.host().failures.empty());
}

TEST(QmpV21, BBLimitationTestsTheSpecialAreaOfEachUsedPartition) {
  SchemeBench b;
  // Seventeen partitions: partition 16 has no special area.
  std::vector<Part> parts;
  for (uint32_t i = 0; i < 17; ++i) parts.push_back({i * 100, i * 100 + 99, 90});
  parts[2].start = parts[2].end = U;
  parts[2].length = 0;
  V21Job(b, parts, 0);  // the offset used is 0x42000 words: two blocks
  b.SetFeature("BBL Partition 1 Start", 0);
  b.SetFeature("BBL Partition 1 End", 9);
  b.SetFeature("BBL Partition 1 Maximum Num of BB Allowed", 1);
  b.SetFeature("BBL Partition 3 Start", 200);  // partition 2 not used: never tested
  b.SetFeature("BBL Partition 3 End", 299);
  b.SetFeature("BBL Partition 3 Maximum Num of BB Allowed", 0);
  b.Build(298);
  EXPECT_EQ(b.host().disabled[1].count(0), 1u);
  EXPECT_EQ(b.host().disabled[1].count(1), 1u);
  EXPECT_EQ(b.host().disabled[1].count(2), 0u);
  b.SetBadBlocks({{3, 0x2}, {4, 0x2}, {5, 0x4}, {250, 0x1}, {1650, 0x1}});
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_TRUE(Logged(b.host(),
                     "Actual numbers of BB are over max number of BB allowed in the Special Area  1 "
                     "on DUT3 \n"));
  ASSERT_TRUE(OneFailureOn(b.host(), AlgorithmTypes::DEV_OP_ACCESS, 0x2));
  auto* s = b.as<BBMgr_QMP_v21_En_with_BB_Limitation>();
  EXPECT_EQ(s->m_dwDataOffset, 0x42000u);
  EXPECT_EQ(s->m_dwBBLBadBlocks[1][0], 2u);
  EXPECT_EQ(s->m_dwBBLBadBlocks[2][0], 1u);
  EXPECT_EQ(b.Phys(0, 1652), 1651u);  // partition 16 mapped as any other
}

}  // namespace
