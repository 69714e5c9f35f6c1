// The partition family with a flash table in its top blocks, through its
// three reference members (289 Xilinx, 291 MPC8313, 304 BCH24_45): the
// partition checks, the program list, the per-socket maps with the table
// blocks, the table pages byte for byte, the printouts and the failures.
#include <gtest/gtest.h>

#include "bbm/BadBlockMarkTable.h"
#include "schemes/parttable/BBMgr_GMPF_BCH24_45_ECC_BBT.h"
#include "schemes/parttable/BBMgr_GMPF_MPC8313_ECC_BBT.h"
#include "schemes/parttable/BBMgr_GMPF_Xilinx_ECC_BBT.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"
#include "tests/schemes/parttable/GmpfTestSupport.h"

using bbmtest::BlockAt;
using bbmtest::Geometry;
using bbmtest::PartitionRow;
using bbmtest::SchemeBench;
using gmpftest::TablePage;
using testsupport::ErrorOf;
using testsupport::FailuresOf;
using testsupport::Logged;
using testsupport::OneFailureOn;

namespace {

// Selects the 3-byte code that Expected computes for each 512-byte step of the page; with kNone
// the finished bytes stay as they are.
enum class Code { kXilinx, kMpc8313, kNone };

// What a test needs to rebuild a member's table page independently of the scheme: the page size,
// and the places where the signature, the filler and the code go.
struct Member {
  uint32_t id;
  const char* cls;
  Geometry geo;
  // Byte offset in the whole page, spare included. The signature takes four bytes and the version
  // the next one, so 2056 puts the version at 2060.
  uint32_t q;         // signature
  // They start at q + 5. For 291 that is 523 + 5 = 528, the size of its page, so its count has to
  // be 0 or Expected would write past the end.
  uint32_t ff_after;  // explicit 0xFF bytes after the version
  Code code;
  // The codes follow one another, three bytes per step: four steps from 2100 fill 2100..2111, the
  // last bytes of a 2112-byte page. Not read when code is kNone.
  uint32_t code_at;  // first code byte
};

const Member kMembers[] = {
    {289, "BBMgr_GMPF_Xilinx_ECC_BBT", gmpftest::Tiny2048(), 2056, 2, Code::kXilinx, 2100},
    {291, "BBMgr_GMPF_MPC8313_ECC_BBT", gmpftest::Tiny512(), 523, 0, Code::kMpc8313, 518},
    {304, "BBMgr_GMPF_BCH24_45_ECC_BBT", gmpftest::Tiny2048(), 2059, 0, Code::kNone, 0},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Member's namespace;
// without it a failing parameter would be printed as raw bytes.
void PrintTo(const Member& m, std::ostream* os) { *os << m.id << " " << m.cls; }

// The member's table page, its code added over the finished bytes.
bbmtest::Page Expected(const Member& m, const std::set<uint32_t>& bad, bool mirror) {
  // Starts from the table page common to the family, then lays the member's own bytes over it.
  bbmtest::Page p = TablePage(m.geo.page_bytes(), bad, m.q, mirror);
  for (uint32_t k = 0; k < m.ff_after; ++k) p[m.q + 5 + k] = 0xFF;
  // The division drops the spare area: 2112 / 512 gives 4 steps and 528 / 512 gives 1. Each code
  // covers main bytes only, so codes already stored in the spare do not affect the next one.
  for (uint32_t k = 0; m.code != Code::kNone && k < p.size() / 512; ++k) {
    const auto c =
        m.code == Code::kXilinx ? gmpftest::XilinxCode(&p[512 * k]) : gmpftest::Mpc8313Code(&p[512 * k]);
    std::copy(c.begin(), c.end(), p.begin() + m.code_at + 3 * k);
  }
  return p;
}

// Three partitions of a 64-block device; the last (60..63) holds the tables.
const std::vector<PartitionRow> kTiny = {{0, 29, 20}, {30, 59, 25}, {60, 63, 2}};

// Has no state of its own; it only lets the test below run once for each entry of kMembers.
class ReferenceMembers : public ::testing::TestWithParam<Member> {};

// Runs power-up and programming with a different bad-block pattern on each socket, then checks
// maps, pages and log. The log counts sockets downwards from 4, so DUT 0 is "SKT:4" and DUT 3 is
// "SKT:1".
TEST_P(ReferenceMembers, TablePagesAndMapsPerSocket) {
  const Member& m = GetParam();
  SchemeBench b(m.geo, 64);
  b.SetPartitions(kTiny);
  b.Build(m.id);
  // DUT 0: two bad blocks in partition 1; DUT 1: one beside the tables;
  // DUT 2: the main table's block; DUT 3: the lowest table-partition block.
  b.SetBadBlocks(0, {3, 5});
  b.SetBadBlocks(1, {3, 61});
  b.SetBadBlocks(2, {63});
  b.SetBadBlocks(3, {60});
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_TRUE(b.host().failures.empty()) << ::testing::PrintToString(b.host().failures);
  b.Program();

  // Main and mirror on the two highest good blocks of the table partition.
  const uint32_t mainAt[4] = {63, 63, 62, 63}, mirrorAt[4] = {62, 62, 61, 62};
  // Repeats the blocks marked bad above, because the expected table bytes are built from these
  // sets; the two lists have to be changed together.
  const std::set<uint32_t> bad[4] = {{3, 5}, {3, 61}, {63}, {60}};
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE(testing::Message() << m.cls << " DUT " << d);
    // Logical blocks 63 and 62 stand for main and mirror. On DUT 2 block 63 is bad, so 63 leads to
    // 62 and 62 has to move on to 61.
    EXPECT_EQ(b.Phys(d, 63), mainAt[d]);
    EXPECT_EQ(b.Phys(d, 62), mirrorAt[d]);
    const bbmtest::Page* main = b.DevicePage(d, mainAt[d], 0);
    const bbmtest::Page* mirror = b.DevicePage(d, mirrorAt[d], 0);
    // Has to come before the comparisons, which dereference both pointers.
    ASSERT_TRUE(main && mirror);
    EXPECT_EQ(*main, Expected(m, bad[d], false));
    EXPECT_EQ(*mirror, Expected(m, bad[d], true));
    // The table blocks' other pages are the image's.
    b.ExpectPageIsImage(d, mainAt[d], 1, 63, 1);
    b.ExpectPageIsImage(d, mirrorAt[d], 3, 62, 3);
  }
  // clang-format off
  // The image skips each socket's bad blocks inside its partition.
  b.ExpectBlocksAt({{0, 2, 2}, {0, 3, 4}, {0, 4, 6}, {0, 19, 21}, {1, 3, 4}, {1, 19, 20},
                    {bbmtest::kEveryDut, 30, 30}, {bbmtest::kEveryDut, 54, 54}, {2, 3, 3}});
  // clang-format on
  EXPECT_TRUE(b.Verify().empty());

  const std::string log = b.EventLog();
  EXPECT_NE(log.find(std::string(m.cls) + " was built on "), std::string::npos);
  EXPECT_NE(log.find("    Bbt-P?:0 dbg:1\n"), std::string::npos);
  EXPECT_TRUE(Logged(b.host(), "Mapped socket: 2  BB/PP-table blocks to: 62 "));
  EXPECT_TRUE(Logged(b.host(), "Skt P StartB EndB Size BB"));
  // Read by the header's columns: socket 4 (DUT 0), partition 0, blocks 0 to 29, length 20, 2 bad
  // blocks. The next line is DUT 1, whose block 61 is the one bad block of partition 2.
  EXPECT_TRUE(Logged(b.host(), "  4 0    0   29   20    2"));
  EXPECT_TRUE(Logged(b.host(), "  3 2   60   63    2    1"));
  // With 3 and 5 bad, the good blocks run 0, 1, 2, 4, 6, 7, so logical 5 lands on 7.
  EXPECT_TRUE(Logged(b.host(), "SKT:4, Blocks mapped 5 --> 7"));
  EXPECT_TRUE(Logged(b.host(), "SKT:2, Blocks mapped 63 --> 62"));
  EXPECT_TRUE(Logged(b.host(), "SKT:1, Blocks mapped 60 --> Not used"));
  char line[100];
  // The size in this line depends on the member, 2112 or 528 bytes, so the text is built and not
  // fixed.
  std::snprintf(line, sizeof line, "PageDataGet Blk:63 P:0 S:%u BBT-enabled? 0", m.geo.page_bytes());
  EXPECT_TRUE(Logged(b.host(), line));
  // DUT 0 has its main table on block 63, so its page is the one to take the printed bytes from.
  // Bytes 512 and 513 exist in both page sizes, but are main data on the large page and the first
  // spare bytes on the small one.
  const bbmtest::Page e0 = Expected(m, bad[0], false);
  std::snprintf(line, sizeof line, "Added BB-TABLE in image.bin 63 0 %x %x", e0[512], e0[513]);
  EXPECT_TRUE(Logged(b.host(), line));
  // The check line shows the first four table bytes and the first step's code, so it is expected
  // only of members that add a code.
  if (m.code != Code::kNone) {
    std::snprintf(line, sizeof line, "ecc-tbl0Check %X %X %X %X   %X %X %X", e0[0], e0[1], e0[2], e0[3],
                  e0[m.code_at], e0[m.code_at + 1], e0[m.code_at + 2]);
    EXPECT_TRUE(Logged(b.host(), line));
  }
  EXPECT_FALSE(b.LogHas("Adding B.Blk#"));  // debug level 2 only
}

// GoogleTest allows only letters, digits and underscores in these names, so the plain id is used
// and the class name is left to PrintTo.
INSTANTIATE_TEST_SUITE_P(Gmpf, ReferenceMembers, ::testing::ValuesIn(kMembers),
                         [](const auto& info) { return std::to_string(info.param.id); });

TEST(GmpfReference, TableBytesOfAFullSizeDeviceAndTheDetailedLines) {
  // 4096 blocks: block 3 in byte 0, block 4093 in byte 1023.
  SchemeBench b(Geometry::ThisBuild(), 16);
  b.SetPartitions({{0, 9, 5}, {4092, 4095, 2}});
  // The lines that list each bad block, checked at the end, need this level.
  b.SetFeature("Debug Messages in Eventlog", 2);
  b.PadImage(4096);
  b.Build(289);
  b.SetBadBlocks(1, {3, 4093});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  const bbmtest::Page* main = b.DevicePage(1, 4095, 0);
  ASSERT_TRUE(main);
  // Each block has two bits, lowest block in the lowest bits, and a bad block clears them. Block 3
  // owns bits 6 and 7 of byte 0, so 0xFF becomes 0x3F; 4093 = 4 * 1023 + 1 owns bits 2 and 3 of
  // byte 1023, which becomes 0xF3.
  EXPECT_EQ((*main)[0], 0x3F);
  EXPECT_EQ((*main)[1023], 0xF3);
  EXPECT_EQ(*main,
            Expected({289, "", Geometry::ThisBuild(), 2056, 2, Code::kXilinx, 2100}, {3, 4093}, false));
  // This is the mirror, one block below the main. Four signature bytes from 2056 are followed by
  // the version at 2060 and the two 0xFF bytes at 2061 and 2062.
  b.ExpectPagesHold({{1, 4094, 0, 2056, {0x31, 0x74, 0x62, 0x42, 0x01, 0xFF, 0xFF}}});
  // The figures after the block number are the byte's place in hex, its new value and the block's
  // position within the byte: block 3 is 0, 3f, 3, and block 4093 is 3ff, f3, 1.
  EXPECT_TRUE(Logged(b.host(), "Dut: 3 Tbl:1: Adding B.Blk#    3 loc:   0 dat:3f  3"));
  EXPECT_TRUE(Logged(b.host(), "Dut: 3 Tbl:2: Adding B.Blk# 4093 loc: 3ff dat:f3  1"));
}

TEST(GmpfReference, TheMirrorNeverSharesABlockWithTheMain) {
  // DUT 0: the two top blocks bad: main and mirror move to 61 and 60.  DUT 1:
  // one good block left in the table partition: no room for both tables.
  SchemeBench b(gmpftest::Tiny2048(), 64);
  b.SetPartitions({{0, 29, 20}, {30, 59, 25}, {60, 63, 2}});
  b.Build(289);
  b.SetBadBlocks(0, {62, 63});
  b.SetBadBlocks(1, {61, 62, 63});
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_EQ(b.Phys(0, 63), 61u);
  EXPECT_EQ(b.Phys(0, 62), 60u);
  EXPECT_TRUE(Logged(b.host(), "Mapped socket: 4  BB/PP-table blocks to: 61 "));
  EXPECT_TRUE(Logged(b.host(), "Too many bad (3) blocks in partition 2 on DUT3"));
  EXPECT_TRUE(Logged(b.host(), "Not enough blocks in partition 2 on DUT3 \n"));
  const auto f = FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS);
  // Both failures belong to DUT 1, mask 1 << 1. The indexes below rely on their order: the one
  // with 0x4444, the value that goes with the too-many-bad line, comes second.
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].mask, 0x2);
  EXPECT_EQ(f[0].address, 0u);
  EXPECT_EQ(f[0].value, 1u);
  EXPECT_EQ(f[1].mask, 0x2);
  EXPECT_EQ(f[1].address, 3u);
  EXPECT_EQ(f[1].value, 0x4444u);
}

// Main and mirror need two blocks, so a partition of one block falls short even with no bad block;
// that is why the log says "(0)".
TEST(GmpfReference, AOneBlockTablePartitionFailsEverySocketAtEveryPowerUp) {
  SchemeBench b(gmpftest::Tiny2048(), 64);
  b.SetPartitions({{0, 29, 20}, {63, 63, 1}});
  b.Build(304);
  for (int round = 0; round < 2; ++round) {
    // The failures pile up across power-ups; without clearing, the second round would count eight
    // instead of four.
    b.host().failures.clear();
    ASSERT_FALSE(b.PowerUp().stop);
    const auto f = FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS);
    ASSERT_EQ(f.size(), 4u);
    for (int d = 0; d < 4; ++d) {
      // One failure per socket, in socket order, with masks 1, 2, 4 and 8.
      EXPECT_EQ(f[size_t(d)].mask, 1u << d);
      EXPECT_EQ(f[size_t(d)].value, 0x4444u);
    }
  }
  EXPECT_TRUE(Logged(b.host(), "Too many bad (0) blocks in partition 1 on DUT4"));
  EXPECT_TRUE(Logged(b.host(), "Too many bad (0) blocks in partition 1 on DUT1"));
}

// With the feature set, the table partition is mapped like an ordinary one and no table is built.
// Its length is 2, so only logical 60 and 61 carry data.
TEST(GmpfReference, BbtEnabledKeepsTheImagePagesAndWalksTheLastPartition) {
  SchemeBench b(gmpftest::Tiny2048(), 64);
  b.SetPartitions(kTiny);
  b.SetFeature("BBT Enabled", 1);
  b.Build(289);
  // Block 60 bad pushes 60 to 61 and 61 to 62, into a block that would hold a table when the
  // feature is off.
  b.SetBadBlocks(2, {60});
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_TRUE(b.host().failures.empty());
  // The last partition's first two blocks carry data, skipped like any.
  EXPECT_EQ(b.Phys(2, 60), 61u);
  EXPECT_EQ(b.Phys(2, 61), 62u);
  EXPECT_EQ(b.Phys(0, 63), 63u);
  b.Program();
  b.ExpectBlocksAt({{2, 60, 61}, {2, 61, 62}, {0, 60, 60}});
  b.ExpectBlocksBlank({{0, 62}, {0, 63}});
  EXPECT_FALSE(b.LogHas("PageDataGet Blk:"));  // the top blocks are not programmed
  EXPECT_TRUE(b.LogHas("    Bbt-P?:1 dbg:1"));
}

TEST(GmpfReference, BbtEnabledStillPostsTheRequestLineForTheTopPages) {
  // The whole table partition enabled: page 0 of the top blocks is the image's.
  SchemeBench b(gmpftest::Tiny2048(), 64);
  // The length equals the partition's size, so 62 and 63 are programmed too and their page 0 is
  // requested, unlike in the test before.
  b.SetPartitions({{0, 29, 20}, {60, 63, 4}});
  b.SetFeature("BBT Enabled", 1);
  b.Build(289);
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  b.ExpectPageIsImage(0, 63, 0, 63, 0);
  b.ExpectPageIsImage(3, 62, 0, 62, 0);
  EXPECT_TRUE(Logged(b.host(), "PageDataGet Blk:63 P:0 S:2112 BBT-enabled? 1"));
  EXPECT_TRUE(Logged(b.host(), "PageDataGet Blk:62 P:0 S:2112 BBT-enabled? 1"));
  EXPECT_FALSE(b.LogHas("Added BB-TABLE"));
}

// The first partition is enabled from its start, blocks 0 to 19, but the table partition from its
// end: 3 blocks of 40..63 are 61, 62 and 63. Enabling from 40 would leave out the blocks the
// tables go to.
TEST(GmpfReference, ProgramListFromTheTablePartitionsEnd) {
  SchemeBench b(gmpftest::Tiny2048(), 64);
  b.SetPartitions({{0, 29, 20}, {40, 63, 3}});
  b.Build(289);
  std::set<uint32_t> disabled;
  for (uint32_t blk = 0; blk < 64; ++blk)
    if (!(blk < 20 || blk >= 61)) disabled.insert(blk);
  // Only Build has run, so the list is settled at initialization, without a power-up, and in a
  // single commit.
  EXPECT_EQ(b.host().disabled[1], disabled);
  EXPECT_EQ(b.host().commits, 1);
  EXPECT_TRUE(b.host().disabled[0].empty());
}

// Partition ends are inclusive: 0..29 and 29..63 share block 29 and overlap, and a 64-block device
// ends at 63. An end of 65 is refused by the general check, but 64 gets past it, so the table
// partition has a check of its own with its own message.
TEST(GmpfReference, InitializeRefusals) {
  struct Case {
    const char* what;
    uint32_t id;
    Geometry geo;
    std::vector<PartitionRow> parts;
    std::map<std::string, uint32_t> features;
    uint32_t code;
    std::string msg;  // whole message, or its start with a trailing '*'
  };
  // The block limits follow from four blocks to a table byte. A 512-byte page holds 2048 blocks,
  // so 4096 are refused; a 2048-byte page holds 8192, so 8200 are refused.
  const Geometry tiny = gmpftest::Tiny2048();
  // clang-format off
  const std::vector<Case> cases = {
      {"end beyond the device", 289, tiny, {{0, 29, 20}, {30, 65, 2}}, {}, 553,
       "Partition End Address exceeds device size."},
      {"end below start", 289, tiny, {{0, 29, 20}, {40, 35, 2}}, {}, 553,
       "Partition Start address exceeds end address."},
      {"length beyond size", 289, tiny, {{0, 29, 31}, {60, 63, 2}}, {}, 553,
       "Partition length exceeds partition size."},
      {"overlap", 289, tiny, {{0, 29, 20}, {29, 63, 2}}, {}, 553, "Partition overlap."},
      {"unused before used", 289, tiny, {{0, 29, 20}, {0xFFFFFFFFu, 0xFFFFFFFFu, 0}, {60, 63, 2}}, {},
       553, "Partition overlap."},
      {"no partition, table wanted", 304, tiny, {}, {}, 553, "No partition is used*"},
      {"table partition ends at the device size", 289, tiny, {{0, 29, 20}, {60, 64, 2}}, {}, 553,
       "Partition 2 holds the BB-table and ends at block 64*"},
      {"Xilinx on small pages", 289, gmpftest::Tiny512(), kTiny, {}, 553,
       "BBMgr_GMPF_Xilinx_ECC_BBT does not take 64 blocks of 512 + 16-byte pages*"},
      {"MPC8313 on large pages", 291, tiny, kTiny, {}, 553,
       "BBMgr_GMPF_MPC8313_ECC_BBT does not take 64 blocks of 2048 + 64-byte pages*"},
      {"MPC8313 with more blocks than its page holds", 291, Geometry::Small512(), kTiny, {}, 553,
       "BBMgr_GMPF_MPC8313_ECC_BBT does not take 4096 blocks of 512 + 16-byte pages*"},
      {"BCH24_45 with more blocks than its page holds", 304, gmpftest::Tiny2048(8200), kTiny, {}, 553,
       "BBMgr_GMPF_BCH24_45_ECC_BBT does not take 8200 blocks*"},
      {"marker offset past the table", 289, tiny, kTiny,
       {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 63}}, 553,
       "Bad Block Marker Offset 63 names spare entry 63*"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SchemeBench b(c.geo, 4);
    b.SetPartitions(c.parts);
    for (const auto& f : c.features) b.SetFeature(f.first, f.second);
    const auto e = ErrorOf([&] { b.Build(c.id); });
    EXPECT_EQ(e.code, c.code);
    // The star is cut off and only that many characters are compared; the full message is printed
    // on a mismatch. back() needs a message that is not empty, so each case has to give one.
    if (c.msg.back() == '*') {
      EXPECT_EQ(e.msg.substr(0, c.msg.size() - 1), c.msg.substr(0, c.msg.size() - 1)) << e.msg;
    } else {
      EXPECT_EQ(e.msg, c.msg);
    }
    // Geometry and partition refusals come before any program-list edit.
    if (c.features.empty()) {
      EXPECT_TRUE(b.host().disabled[1].empty() && b.host().pending[1].empty());
    }
  }
}

// Only three partitions are in use, yet the length of partition 7 is still required: the
// parameters of unused partitions must exist as well.
TEST(GmpfReference, MissingParameterAndMissingBbtEnabled) {
  SchemeBench b(gmpftest::Tiny2048(), 4);
  b.SetPartitions(kTiny);
  b.host().features.erase("QMP Partition 7 Length");
  const auto e = ErrorOf([&] { b.Build(289); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.msg, "Missing parameter: QMP Partition 7 Length");
  // The build ended in an error, but BBT Enabled had already been looked up by then.
  EXPECT_EQ(b.host().feature_reads.count("BBT Enabled"), 1u);
}

TEST(GmpfReference, AnOrdinaryPartitionEndingAtTheDeviceSizeStopsTheMapping) {
  SchemeBench b(gmpftest::Tiny2048(), 4);
  b.SetPartitions({{0, 64, 20}});
  // Makes the last partition an ordinary one, so the table partition's end check does not apply
  // and Build accepts an end of 64. The mapping at power-up then stops on its own assertion, as 64
  // < 64 is false.
  b.SetFeature("BBT Enabled", 1);
  b.Build(289);
  const auto e = ErrorOf([&] { b.PowerUp(); });
  EXPECT_EQ(e.code, 32u);
  EXPECT_EQ(e.msg, "assert failed: endPart<m_dev_blocks");
}

TEST(GmpfReference, TranslationBeyondTheDevice) {
  SchemeBench b(gmpftest::Tiny2048(), 4);
  b.SetPartitions(kTiny);
  b.Build(289);
  b.PowerUp();
  uint32_t phys[4];
  // The device has blocks 0 to 63, so 64 is the first number out of range. The array has one entry
  // for each of the four sockets.
  const auto e = ErrorOf([&] { b.scheme()->BlockNumTranslate(64, phys); });
  EXPECT_EQ(e.code, 552u);
  EXPECT_EQ(e.msg, "Wrong Block # Passed In");
}

TEST(GmpfReference, NotEnoughBlocksInAPartitionReportsTheSocketAndMapsOn) {
  SchemeBench b(gmpftest::Tiny2048(), 4);
  b.SetPartitions({{0, 9, 7}, {60, 63, 2}});
  b.Build(289);
  // Leaves 6 good blocks of 10 where the partition needs 7. The good ones are 0, 5, 6, 7, 8 and 9,
  // so logical 1 to 5 still map, up to 9, and only the seventh block finds no place.
  b.SetBadBlocks(3, {1, 2, 3, 4});
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_TRUE(Logged(b.host(), "Not enough blocks in partition 0 on DUT1 \n"));
  // Exactly one failure, on DUT 3 alone (1 << 3), and the power-up goes on.
  ASSERT_TRUE(OneFailureOn(b.host(), AlgorithmTypes::DEV_OP_ACCESS, 0x8));
  EXPECT_EQ(b.Phys(3, 1), 5u);
  EXPECT_EQ(b.Phys(3, 5), 9u);
}

TEST(GmpfReference, SixteenBitTablePagesAreSwappedBeforeTheirCode) {
  for (bool hostSwaps : {false, true}) {
    for (uint32_t id : {289u, 304u}) {
      SCOPED_TRACE(testing::Message() << id << (hostSwaps ? " host swaps" : ""));
      SchemeBench b(gmpftest::Tiny16(), 64);
      b.SetPartitions(kTiny);
      // Set before Build, so that it is in place whenever the scheme reads it. Member 289 swaps
      // its table page whatever this flag says; 304 swaps only when the flag is off.
      b.host().option_flags[8] = hostSwaps;
      b.Build(id);
      b.SetBadBlocks(0, {5});
      ASSERT_FALSE(b.PowerUp().stop);
      b.Program();
      const Member m = id == 289 ? Member{289, "", gmpftest::Tiny16(), 2056, 2, Code::kXilinx, 2100}
                                 : Member{304, "", gmpftest::Tiny16(), 2059, 0, Code::kNone, 0};
      bbmtest::Page want = TablePage(2112, {5}, m.q, false);
      // These bytes have to go in before the swap, because it moves them: 2061 trades places with
      // 2060, and 2062 with 2063.
      for (uint32_t k = 0; k < m.ff_after; ++k) want[m.q + 5 + k] = 0xFF;
      // The BCH24_45 member leaves the swap to a host that swaps.
      if (id == 289 || !hostSwaps) gmpftest::Swap16(want);
      // The code is computed over the swapped bytes and stored unswapped. Computing it before the
      // swap would give a code for bytes in another order than the page holds.
      for (uint32_t k = 0; m.code == Code::kXilinx && k < 4; ++k) {
        const auto c = gmpftest::XilinxCode(&want[512 * k]);
        std::copy(c.begin(), c.end(), want.begin() + 2100 + 3 * k);
      }
      const bbmtest::Page* got = b.DevicePage(0, 63, 0);
      ASSERT_TRUE(got);
      EXPECT_EQ(*got, want);
      // Block 5's pair sits in table byte 1, swapped into buffer byte 0.
      EXPECT_EQ((*got)[id == 289 || !hostSwaps ? 0 : 1], 0xF3);
    }
  }
}

// The offset feature counts only together with Valid, and it adds an entry without replacing the
// default one. Entry 63 always holds the end mark, which is why an offset of 63 is refused at
// initialization.
TEST(GmpfReference, SpecialMarkTable) {
  struct Case {
    const char* what;
    Geometry geo;
    std::map<std::string, uint32_t> features;
    std::map<uint32_t, uint16_t> entries;  // the entries that are not 0 (63 = 15 always)
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"8-bit large page", gmpftest::Tiny2048(), {}, {{0, 3}}},
      {"8-bit small page: entry 5 alone", gmpftest::Tiny512(), {}, {{5, 3}}},
      {"8-bit with an offset", gmpftest::Tiny2048(),
       {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 62}}, {{0, 3}, {62, 3}}},
      {"offset without Valid", gmpftest::Tiny2048(), {{"Bad Block Marker Offset", 9}}, {{0, 3}}},
      {"16-bit", gmpftest::Tiny16(), {}, {{0, 1}}},
      {"16-bit with an offset", gmpftest::Tiny16(),
       {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 7}}, {{0, 1}, {7, 1}}},
      {"16-bit low-byte masks", gmpftest::Tiny16(),
       {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 7}, {"Bad Block Mark Masks", 1}},
       {{0, 3}, {7, 3}}},
      {"16-bit high-byte masks", gmpftest::Tiny16(),
       {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 7}, {"Bad Block Mark Masks", 2}},
       {{0, 5}, {7, 5}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SchemeBench b(c.geo, 4);
    b.SetPartitions(kTiny);
    for (const auto& f : c.features) b.SetFeature(f.first, f.second);
    // Member 291 takes only small 8-bit pages and 304 only large ones, so the geometry decides
    // which scheme can be built for a case.
    b.Build(c.geo.page_words == 512 && c.geo.width_bits == 8 ? 291 : 304);
    ASSERT_TRUE(b.scheme()->HasSpecialBBmark());
    const uint16_t* t = b.scheme()->GetSpecialBBmark();
    for (uint32_t n = 0; n < 63; ++n) {
      // An entry not named in the case must be 0, so a mark in a wrong place fails as surely as a
      // missing one.
      const auto it = c.entries.find(n);
      EXPECT_EQ(t[n], it == c.entries.end() ? 0 : it->second) << "entry " << n;
    }
    EXPECT_EQ(t[63], SPECIAL_BBMARK_END);
  }
}

TEST(GmpfReference, NoTableIsRecognisedAtPowerUp) {
  // The reference members read four pages and recognise none: detection 1
  // fails the power-up, detection 2 falls back to the factory marks.
  for (uint32_t detection : {1u, 2u}) {
    SchemeBench b(gmpftest::Tiny2048(), 4);
    b.SetPartitions(kTiny);
    b.SetFeature("bad block detection", detection);
    b.Build(289);
    b.SetBadBlocks(0, {7});
    // The table carries this member's signature at 2056 on the main table's block, and it names
    // block 9 while the factory mark is on block 7, so the resulting map tells which source was
    // used.
    bbmtest::Page table = TablePage(2112, {9}, 2056, false);
    b.SetDevicePage(0, 63, 0, table);
    if (detection == 1) {
      // Power-up throws here, so there is no map to look at and the loop goes on to the other
      // setting.
      EXPECT_EQ(ErrorOf([&] { b.PowerUp(); }).code, 553u);
      continue;
    }
    const auto r = b.PowerUp();
    EXPECT_FALSE(r.scheme_map);
    EXPECT_EQ(r.scan_pages, 1);
    // Block 7 is skipped thanks to its factory mark. Had the table been used as well, logical 8
    // would land on 10.
    EXPECT_EQ(b.Phys(0, 7), 8u);
    EXPECT_EQ(b.Phys(0, 8), 9u);  // block 9, bad only in the unread table, is used
  }
}

TEST(GmpfReference, ControllerCodesOfTheirKnownSteps) {
  std::vector<uint8_t> d(512, 0xFF);
  uint8_t c[3];
  // Both fills have an even number of set bits in each parity group, so both codes come out the
  // same, all ones.
  for (uint8_t fill : {0xFF, 0x00}) {
    d.assign(512, fill);
    BBMgr_GMPF_Xilinx_ECC_BBT::Compute512_Xil(d.data(), c, 0);
    EXPECT_EQ(std::vector<uint8_t>(c, c + 3), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF}));
    BBMgr_GMPF_MPC8313_ECC_BBT::Compute512_MPC8313(d.data(), c, 0);
    EXPECT_EQ(std::vector<uint8_t>(c, c + 3), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF}));
  }
  // Two steps, of which the second holds the set bit. The last argument is the step's byte offset;
  // if it were ignored, the all-zero first step would give FF FF FF again.
  d.assign(1024, 0x00);
  d[512] = 0x01;  // bit 0 of the second step's byte 0
  BBMgr_GMPF_Xilinx_ECC_BBT::Compute512_Xil(d.data(), c, 512);
  // One set bit flips one parity of each of the 12 pairs that address 4096 bits, so 12 of the 24
  // code bits turn to 0. Both codes show this; they differ in how the bits are ordered.
  EXPECT_EQ(std::vector<uint8_t>(c, c + 3), (std::vector<uint8_t>{0xFF, 0x0F, 0x00}));
  BBMgr_GMPF_MPC8313_ECC_BBT::Compute512_MPC8313(d.data(), c, 512);
  EXPECT_EQ(std::vector<uint8_t>(c, c + 3), (std::vector<uint8_t>{0xAA, 0xAA, 0xAA}));
  // Any step against the definitions.
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    std::vector<uint8_t> r(512);
    uint32_t x = seed * 2654435761u;
    // A linear congruential generator with a fixed seed, so a failing step can be repeated. The
    // top byte is taken because the low bits of such a generator repeat after short periods; the
    // unsigned overflow wraps by definition.
    for (auto& v : r) v = uint8_t((x = x * 1103515245u + 12345u) >> 24);
    BBMgr_GMPF_Xilinx_ECC_BBT::Compute512_Xil(r.data(), c, 0);
    // The test support has its own version of each code, the same one Expected uses for the table
    // pages, so this also ties those page checks to the schemes' functions.
    const auto xw = gmpftest::XilinxCode(r.data());
    EXPECT_EQ(std::vector<uint8_t>(c, c + 3), std::vector<uint8_t>(xw.begin(), xw.end()));
    BBMgr_GMPF_MPC8313_ECC_BBT::Compute512_MPC8313(r.data(), c, 0);
    const auto mw = gmpftest::Mpc8313Code(r.data());
    EXPECT_EQ(std::vector<uint8_t>(c, c + 3), std::vector<uint8_t>(mw.begin(), mw.end()));
  }
}

}  // namespace
