// The copies of the QMP partition map (schemes 105, 136, 154, 190, 217, 221,
// 265, 276, 283, 295, 311) on the scheme bench: each maps as the template,
// with its own parameter names, program list, special-mark table, shortage
// line and, for 221 and 276, its own page delivery.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "algorithm/StdNand.h"
#include "bbm/BadBlockMarkTable.h"
#include "nandhw/NANDAPI.h"
#include "schemes/partition/BBMgr_InfinionMPF.h"
#include "schemes/partition/BBMgr_Marvell.h"
#include "schemes/partition/BBMgr_MarvellMPF.h"
#include "schemes/partition/BBMgr_Pellion.h"
#include "schemes/partition/BBMgr_Pellion_UBI.h"
#include "schemes/partition/BBMgr_Skip_BCH4.h"
#include "schemes/partition/BBMgr_Skip_MPF_OMAP.h"
#include "schemes/partition/BBMgr_Skip_With_3ByteSAMECC.h"
#include "schemes/partition/BBMgr_TorvikMPF.h"
#include "schemes/partition/BBMgr_TorvikMPF_V2.h"
#include "schemes/partition/BBMgr_ZoltaPVQMPF.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"

using bbmtest::Geometry;
using bbmtest::kEveryDut;
using bbmtest::PartitionRow;
using bbmtest::SchemeBench;
using testsupport::ErrorOf;
using testsupport::FailuresOf;
using testsupport::Logged;
using testsupport::OneFailureOn;
using testsupport::Range;

namespace {

constexpr uint32_t U = 0xFFFFFFFFu;

struct Copy {
  uint32_t id;
  const char* name;
  const std::type_info& type;
  const char* prefix;  // of the partition parameters
  unsigned partitions;
  bool dut_line;  // "DUT%d" rather than "SKT %d"
};

const Copy kCopies[] = {
    {105, "Marvell File System", typeid(BBMgr_Marvell), "QMP", 16, true},
    {136, "Infinion Multiple Partitions style", typeid(BBMgr_InfinionMPF), "IMP", 16, true},
    {190, "Torvik Multiple Partition style", typeid(BBMgr_TorvikMPF), "QMP", 16, true},
    {217, "Qualcomm Multiple Partition style", typeid(BBMgr_Skip_MPF_OMAP), "QMP", 16, false},
    {221, "Torvik Multiple Partition V2 style", typeid(BBMgr_TorvikMPF_V2), "QMP", 16, true},
    {283, "Marvell Multiple Partition style", typeid(MarvellMPF), "MMP", 16, false},
    {154, "Zolta Multiple Partition style", typeid(BBMgr_ZoltaPVQMPF), "QMP", 16, false},
    {265, "BBM_Pellion", typeid(BBMgr_Pellion), "QMP", 256, false},
    {276, "BBM_Pellion_UBI", typeid(BBMgr_Pellion_UBI), "QMP", 256, false},
    {295, "Skip With 3ByteSAMECC", typeid(BBMgr_Skip_With_3ByteSAMECC), "QMP", 16, false},
    {311, "Skip BCH4", typeid(BBMgr_Skip_BCH4), "QMP", 16, false},
};

void Partitions(SchemeBench& b, const Copy& c, const std::vector<PartitionRow>& rows) {
  const std::string p = std::string(c.prefix) + " Partition %d ";
  b.SetPartitions(rows, (p + "Start").c_str(), (p + "End").c_str(), (p + "Length").c_str(), c.partitions);
}

// Socket 1 has eleven bad blocks in partition 2, whose reserve is ten; the
// others have bad blocks inside and around the partitions.
TEST(QmpCopies, EachMapsAsTheTemplateUnderItsNameWithItsShortageLine) {
  const Geometry g = Geometry::Tiny(128, 4, 16);
  const std::vector<PartitionRow> rows = {{0, 19, 15}, {20, 59, 30}, {60, 127, 60}};
  std::map<uint32_t, uint8_t> bad{{3, 0x1}, {19, 0x4}, {61, 0x8}, {62, 0x8}, {100, 0x1}};
  for (uint32_t b = 21; b <= 41; b += 2) bad[b] = 0x2;

  SchemeBench ref(g);
  ref.SetPartitions(rows);
  ref.Build(26);
  ref.SetBadBlocks(bad);
  ASSERT_FALSE(ref.PowerUp().stop);

  for (const Copy& c : kCopies) {
    SCOPED_TRACE(c.name);
    SchemeBench b(g);
    Partitions(b, c, rows);
    b.Build(c.id);
    EXPECT_TRUE(Logged(b.host(), std::string("Bad blocking scheme = ") + c.name));
    EXPECT_TRUE(typeid(*b.scheme()) == c.type);
    b.SetBadBlocks(bad);
    ASSERT_FALSE(b.PowerUp().stop);
    EXPECT_TRUE(Logged(b.host(), c.dut_line ? "Not enough blocks in partition 1 on DUT3 \n"
                                            : "Not enough blocks in partition 1 on SKT 3 \n"));
    const auto failures = FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS);
    ASSERT_TRUE(OneFailureOn(failures, 0x2));
    EXPECT_EQ(failures[0].value, 1u);
    for (int d = 0; d < 4; ++d)
      for (uint32_t l = 0; l < g.dev_blocks; ++l) {
        // 276 leaves the blocks pushed beyond a partition's end unmapped.
        const uint32_t want = ref.Phys(d, l);
        const bool pushed = want != U && want > (l < 20 ? 19u : l < 60 ? 59u : 127u);
        ASSERT_EQ(b.Phys(d, l), c.id == 276 && pushed ? U : want) << d << " " << l;
      }
  }
}

TEST(QmpCopies, ProgramListsAndTheirCommits) {
  // Sixteen used partitions, the last one's data ending at block 3000.
  std::vector<PartitionRow> rows;
  for (uint32_t p = 0; p < 15; ++p) rows.push_back({p * 100, p * 100 + 99, 90});
  rows.push_back({1500, 4095, 1500});
  for (const Copy& c : kCopies) {
    SCOPED_TRACE(c.name);
    SchemeBench b;
    Partitions(b, c, rows);
    if (c.id == 221)
      for (int p = 5; p <= 16; ++p) b.SetFeature("QMP Partition " + std::to_string(p) + " validpagecnt", 0);
    b.Build(c.id);
    std::set<uint32_t> gaps;
    for (uint32_t p = 0; p < 15; ++p)
      for (uint32_t blk : Range(p * 100 + 90, p * 100 + 99)) gaps.insert(blk);
    if (c.id == 105) {
      // Marvell: the tail after the sixteenth partition's data stays enabled,
      // and nothing is committed.
      EXPECT_EQ(b.host().commits, 0);
      EXPECT_TRUE(b.host().disabled[1].empty());
      std::set<uint32_t> pending;
      for (const auto& kv : b.host().pending[1]) {
        EXPECT_FALSE(kv.second);
        pending.insert(kv.first);
      }
      EXPECT_EQ(pending, gaps);
      continue;
    }
    for (uint32_t blk : Range(3000, 4095)) gaps.insert(blk);
    EXPECT_EQ(b.host().commits, int(c.partitions));
    EXPECT_EQ(b.host().disabled[1], gaps);
  }
}

// Marvell never commits its program list; the blocks it disables are left
// out all the same, so a partition's last blocks that bad blocks push onto
// the next partition's blocks are not programmed over its data.
TEST(QmpCopies, MarvellLeavesOutTheBlocksItDisablesWithoutACommit) {
  SchemeBench b(Geometry::Tiny(64, 4), 40);
  b.SetPartitions({{2, 19, 10}, {20, 29, 5}});
  b.Build(105);
  b.SetBadBlocks(1, {4});
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_EQ(b.Phys(1, 19), 20u);  // pushed onto partition 2's first block
  b.Program();
  b.ExpectBlocksBlank(
      {{kEveryDut, 0}, {kEveryDut, 1}, {0, 12}, {1, 13}, {kEveryDut, 19}, {kEveryDut, 25}, {kEveryDut, 39}});
  b.ExpectBlocksAt({{0, 2, 2}, {1, 4, 5}, {1, 11, 12}, {kEveryDut, 20, 20}, {3, 24, 24}});
  EXPECT_TRUE(b.host().failures.empty());
  EXPECT_TRUE(b.Verify().empty());
}

struct MarkCase {
  const char* name;
  uint32_t id;
  Geometry geo;
  std::map<std::string, uint32_t> features;
  uint32_t entries;                    // 0: no table
  std::map<uint32_t, uint16_t> marks;  // entry -> code; all others NONE but the end
  bool offered;
};

Geometry Page(uint32_t mainBytes, uint32_t spareBytes, uint8_t width = 8) {
  const uint32_t w = width / 8;
  return Geometry{"page", 256, 64, mainBytes / w, spareBytes / w, width, 8, 0};
}

TEST(QmpCopies, SpecialMarkTablesOfEachCopy) {
  const uint16_t L = SPECIAL_BBMARK_LOW_AND, W = SPECIAL_BBMARK_WORD_AND;
  const std::map<std::string, uint32_t> valid3 = {{"Special BB Mark Valid", 1},
                                                  {"Bad Block Marker Offset", 3}};
  const MarkCase cases[] = {
      {"Marvell 8-bit, features ignored", 105, Page(2048, 64), valid3, 7, {{0, L}, {5, L}}, true},
      {"Marvell 16-bit", 105, Page(2048, 64, 16), {}, 7, {{0, W}, {5, W}}, true},
      {"Infinion 8-bit", 136, Page(2048, 64), valid3, 55, {{0, L}, {52, L}, {53, L}}, true},
      {"Infinion 16-bit", 136, Page(2048, 64, 16), {}, 29, {{0, W}, {26, W}, {27, W}}, true},
      {"MarvellMPF 8-bit", 283, Page(4096, 224), {}, 225, {{0, L}, {90, L}}, true},
      {"MarvellMPF 16-bit", 283, Page(4096, 224, 16), {}, 113, {{0, W}, {45, W}}, true},
      // A mark beyond the spare area would read erased and hide every mark.
      {"MarvellMPF with 64 spare bytes", 283, Page(2048, 64), {}, 225, {{0, L}}, true},
      {"Infinion on 512-byte pages", 136, Page(512, 16), {}, 55, {{0, L}}, false},
      {"Torvik: 64 entries on a small page", 190, Page(512, 16), {}, 64, {{0, L}, {5, L}}, true},
      {"Torvik V2 with the job's offset", 221, Page(2048, 64), valid3, 64, {{0, L}, {3, L}}, true},
      {"OMAP 512", 217, Page(512, 16), {}, 16, {{0, L}, {5, L}}, true},
      {"OMAP 2048", 217, Page(2048, 64), valid3, 64, {{0, L}, {3, L}}, true},
      {"OMAP 4096 with 218 spare bytes", 217, Page(4096, 218), {}, 224, {{0, L}}, true},
      {"OMAP 8192: no table", 217, Page(8192, 448), {}, 0, {}, false},
      {"Zolta: spare bytes", 154, Page(4096, 218), {}, 218, {{0, L}}, true},
      {"Zolta 8192: no table", 154, Page(8192, 448), {}, 0, {}, false},
      {"Pellion 512", 265, Page(512, 16), {}, 16, {{0, L}, {5, L}}, true},
      {"Pellion 8192: no table", 265, Page(8192, 448), {}, 0, {}, false},
      {"Pellion UBI 8192", 276, Page(8192, 448), valid3, 448, {{0, L}, {3, L}}, true},
      {"3ByteSAMECC 16-bit", 295, Page(2048, 64, 16), {}, 64, {{0, W}}, true},
      {"Skip BCH4: no table on any page", 311, Page(8192, 448), {}, 0, {}, false},
  };
  for (const MarkCase& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeBench b(c.geo);
    for (const Copy& copy : kCopies)
      if (copy.id == c.id) Partitions(b, copy, {{0, 99, 90}});
    for (const auto& f : c.features) b.SetFeature(f.first, f.second);
    b.Build(c.id);
    EXPECT_EQ(b.scheme()->HasSpecialBBmark(), c.offered);
    const uint16_t* t = b.scheme()->GetSpecialBBmark();
    if (c.entries == 0) {
      EXPECT_EQ(t, nullptr);
      continue;
    }
    ASSERT_NE(t, nullptr);
    for (uint32_t e = 0; e + 1 < c.entries; ++e) {
      const auto it = c.marks.find(e);
      EXPECT_EQ(t[e], it == c.marks.end() ? uint16_t(SPECIAL_BBMARK_NONE) : it->second) << e;
    }
    EXPECT_EQ(t[c.entries - 1], SPECIAL_BBMARK_END);
  }
}

TEST(QmpCopies, ConfigurationErrors) {
  struct Case {
    uint32_t id;
    Geometry geo;
    std::map<std::string, uint32_t> features;  // U: removed
    const char* msg;
  };
  const Case cases[] = {
      {276, Page(1024, 32), {}, "Page Size is not supported"},
      {265,
       Geometry::ThisBuild(),
       {{"QMP Partition 256 Start", U}},
       "Missing parameter: QMP Partition 256 Start"},
      {136, Geometry::ThisBuild(), {{"IMP Partition 16 End", U}}, "Missing parameter: IMP Partition 16 End"},
      {283,
       Geometry::ThisBuild(),
       {{"MMP Partition 2 Length", U}},
       "Missing parameter: MMP Partition 2 Length"},
      {190,
       Geometry::ThisBuild(),
       {{"QMP Partition 1 End", 4096}},
       "Partition End Address exceeds device size."},
      {221,
       Geometry::ThisBuild(),
       {{"QMP Partition 5 validpagecnt", U}},
       "Missing parameter: QMP Partition 5 validpagecnt"},
      {154,
       Geometry::ThisBuild(),
       {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 63}},
       "Bad Block Marker Offset 63 is outside the spare area (64 units, 64 entries)."},
      {217,
       Page(512, 16),
       {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 15}},
       "Bad Block Marker Offset 15 is outside the spare area (16 units, 16 entries)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msg);
    SchemeBench b(c.geo);
    std::vector<PartitionRow> rows = {{0, 9, 5}, {10, 19, 5}, {20, 29, 5}, {30, 39, 5}, {40, 49, 5}};
    for (const Copy& copy : kCopies)
      if (copy.id == c.id) Partitions(b, copy, rows);
    b.SetFeature("QMP Partition 5 validpagecnt", 100);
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
}

// Scheme 221: partition 5's last image block keeps the pages up to its valid
// page count; the others are left out on every socket.
TEST(QmpCopies, TorvikV2LeavesOutThePagesPastAValidPageCount) {
  struct Case {
    uint32_t valid;
    uint32_t first_left_out;  // 64: none
  };
  const Case cases[] = {{600, 25}, {576, 1}, {500, 64}, {640, 64}};
  const Geometry g = Geometry::Tiny(64, 64);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.valid);
    SchemeBench b(g, 36);
    b.SetPartitions({{0, 3, 1}, {4, 7, 1}, {8, 11, 1}, {12, 15, 1}, {16, 29, 10}, {30, 35, 6}});
    b.SetFeature("QMP Partition 5 validpagecnt", c.valid);
    b.SetFeature("QMP Partition 6 validpagecnt", 6 * 64);
    b.Build(221);
    EXPECT_EQ(b.as<BBMgr_TorvikMPF_V2>()->m_dwUsedPartitions, 6u);
    ASSERT_FALSE(b.PowerUp().stop);
    b.Program();
    for (uint32_t page = 0; page < 64; ++page) {
      if (page < c.first_left_out)
        b.ExpectPageIsImage(2, 25, page, 25, page);
      else
        b.ExpectPageBlank(2, 25, page);
    }
    for (uint32_t blk : {16u, 24u, 35u}) b.ExpectPageIsImage(0, blk, 63, blk, 63);
    EXPECT_TRUE(b.Verify().empty());
  }
  // With four partitions no count is read and every page is programmed.
  SchemeBench b(g, 16);
  b.SetPartitions({{0, 3, 1}, {4, 7, 1}, {8, 11, 1}, {12, 15, 4}});
  b.Build(221);
  EXPECT_EQ(b.as<BBMgr_TorvikMPF_V2>()->m_dwUsedPartitions, 4u);
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_EQ(b.Program().skipped_pages, 0u);
}

// Scheme 276 with its boundary at block 32: partition 0 below it, partition
// 1 from it.  Blocks pushed beyond a partition's end have no physical block.
TEST(QmpCopies, PellionUbiSparesThePartitionsFromItsBoundary) {
  const Geometry g = Geometry::Tiny(64, 4, 40);
  for (bool erasedTail : {false, true}) {
    SCOPED_TRACE(erasedTail);
    SchemeBench b(g, 64);
    b.SetPartitions({{0, 31, 20}, {32, 63, 20}}, "QMP Partition %d Start", "QMP Partition %d End",
                    "QMP Partition %d Length", 256);
    b.SetFeature("MTD1 Start block", 32);
    b.SetFeature("MTD3 Start block", 40);
    b.Build(276);
    EXPECT_EQ(b.as<BBMgr_Pellion_UBI>()->m_MTD3_StartBLK, 40u);
    // DUT 1: 13 bad blocks against partition 0's reserve of 12; DUT 2: 14
    // against partition 1's.
    std::map<uint32_t, uint8_t> bad;
    for (uint32_t blk = 1; blk <= 13; ++blk) bad[blk] = 0x2;
    for (uint32_t blk = 33; blk <= 46; ++blk) bad[blk] = 0x4;
    b.SetBadBlocks(bad);
    if (erasedTail)  // the data blocks that lose their place on DUT 2 hold nothing
      for (uint32_t blk : {50u, 51u})
        for (uint32_t p = 0; p < g.pages_per_blk; ++p)
          std::fill(b.ImagePage(blk, p), b.ImagePage(blk, p) + g.page_bytes(), 0xFF);
    ASSERT_FALSE(b.PowerUp().stop);
    EXPECT_TRUE(Logged(b.host(), "Not enough blocks in partition 0 on SKT 3 \n"));
    for (uint32_t l : Range(19, 31)) EXPECT_EQ(b.Phys(1, l), U) << l;
    for (uint32_t l : Range(50, 63)) EXPECT_EQ(b.Phys(2, l), U) << l;
    EXPECT_EQ(b.Phys(2, 49), 63u);
    EXPECT_EQ(FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS).size(), 1u);  // DUT 1 only
    b.Program();
    b.ExpectBlocksAt({{2, 49, 63}, {3, 50, 50}, {0, 51, 51}});
    EXPECT_TRUE(b.Placement(2).count(50) == 0);
    const auto failures = FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS);
    if (erasedTail) {
      EXPECT_EQ(failures.size(), 1u);
    } else {
      // Data without a block on DUT 2: the socket fails, once.
      EXPECT_TRUE(Logged(b.host(), "Not enough blocks in partition 1 on SKT 2 \n"));
      ASSERT_EQ(failures.size(), 2u);
      EXPECT_EQ(failures[1].mask, 0x4);
    }
  }
}

TEST(QmpCopies, PellionUbiWithoutABoundaryFailsLikePellion) {
  SchemeBench b(Geometry::Tiny(64, 4, 40), 16);
  b.SetPartitions({{0, 31, 20}, {32, 63, 20}}, "QMP Partition %d Start", "QMP Partition %d End",
                  "QMP Partition %d Length", 256);
  b.Build(276);
  EXPECT_EQ(b.as<BBMgr_Pellion_UBI>()->m_MTD1_StartBLK, 64u);
  std::map<uint32_t, uint8_t> bad;
  for (uint32_t blk = 33; blk <= 46; ++blk) bad[blk] = 0x4;
  b.SetBadBlocks(bad);
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_TRUE(Logged(b.host(), "Not enough blocks in partition 1 on SKT 2 \n"));
}

TEST(QmpCopies, PellionPartitionTwoFiftySixAndItsCommits) {
  SchemeBench b;
  std::vector<PartitionRow> rows;
  for (uint32_t p = 0; p < 255; ++p) rows.push_back({p * 10, p * 10 + 9, 8});
  rows.push_back({2550, 4095, 1350});  // data end 3900
  b.SetPartitions(rows, "QMP Partition %d Start", "QMP Partition %d End", "QMP Partition %d Length", 256);
  b.Build(265);
  EXPECT_EQ(b.host().commits, 256);
  const auto& disabled = b.host().disabled[1];
  EXPECT_EQ(disabled.count(3899), 0u);
  for (uint32_t blk : {2548u, 2549u, 3900u, 4095u}) EXPECT_EQ(disabled.count(blk), 1u) << blk;
  EXPECT_EQ(disabled.size(), 255u * 2 + (4096 - 3900));
}

// The 256-partition objects fit the static pool beside the algorithm object
// and the FPGA access object, on every architecture the module is built for.
TEST(QmpCopies, TheLargestSchemesFitThePoolBesideTheAlgorithm) {
  for (uint32_t id : {265u, 276u}) {
    SCOPED_TRACE(id);
    void* alg = LM_Phapi::AlignedBufGet(sizeof(StdNand));
    void* hw = LM_Phapi::AlignedBufGet(sizeof(NANDHardwareAPI));
    {
      SchemeBench b;
      b.SetPartitions({{0, 99, 90}}, "QMP Partition %d Start", "QMP Partition %d End",
                      "QMP Partition %d Length", 256);
      b.Build(id);
      ASSERT_NE(b.scheme(), nullptr);
    }
    LM_Phapi::AlignedBufFree(hw);
    LM_Phapi::AlignedBufFree(alg);
  }
}

}  // namespace
