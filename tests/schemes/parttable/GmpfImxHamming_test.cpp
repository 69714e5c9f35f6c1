// The partition-family members with the i.MX NFC Hamming table page (173:
// the main table built on the image's template page in the last partition;
// 270: main and mirror in two of the four reserved top blocks) and the
// member that switches the devices' on-chip ECC on from a given block
// (257, no table).
#include <gtest/gtest.h>

#include "schemes/parttable/BBMgr_GMPF_NFC_IMX_ECC_BBT.h"
#include "schemes/parttable/BBMgr_MPF_IECC.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"
#include "tests/schemes/parttable/GmpfTestSupport.h"

using bbmtest::Geometry;
using bbmtest::PartitionRow;
using bbmtest::SchemeBench;
using gmpftest::TablePage;
using testsupport::ErrorOf;
using testsupport::FailuresOf;
using testsupport::Logged;
using testsupport::OneFailureOn;

using gmpftest::ImxPage;
using gmpftest::Template;

namespace {

// Two partitions of a 64-block device, the table partition 60..63 wholly
// programmed (173 counts it from its start).
const std::vector<PartitionRow> kImxEcc = {{0, 29, 20}, {60, 63, 4}};
// 270: the last partition ends five blocks below the device's end.
const std::vector<PartitionRow> kImx27 = {{0, 29, 20}, {30, 59, 25}};

// Member 173 keeps the image's page at block 63 as the base and puts each device's own bad-block
// pairs into it. Only that one block is pre-programmed; block 62, where a mirror would sit, stays
// ordinary image data.
TEST(GmpfImxHamming, ImxEccTablePageOnTheImagesTemplate) {
  SchemeBench b(gmpftest::Tiny2048(), 64);
  b.SetPartitions(kImxEcc);
  const bbmtest::Page tmpl = Template();
  std::copy(tmpl.begin(), tmpl.end(), b.ImagePage(63, 0));
  b.Build(173);
  b.SetBadBlocks(1, {6});  // socket 3
  b.SetBadBlocks(2, {25});
  b.SetActiveDuts(0xB);  // DUT 2 is out of the job, and gets its page all the same
  ASSERT_FALSE(b.PowerUp().stop);
  const auto st = b.Program();
  EXPECT_EQ(st.preprog_blocks, 1u);
  const std::set<uint32_t> bad[4] = {{}, {6}, {25}, {}};
  for (int d : {0, 1, 3}) {
    SCOPED_TRACE(d);
    const bbmtest::Page* p = b.DevicePage(d, 63, 0);
    ASSERT_TRUE(p);
    EXPECT_EQ(*p, ImxPage(tmpl, bad[d], false));
    // The mirror block carries the image's page.
    b.ExpectPageIsImage(d, 62, 0, 62, 0);
  }
  // Block 6 is pair 2 of byte 1, and clearing bits 4 and 5 of 0xFF leaves 0xCF. This checks the
  // byte directly, without relying on the ImxPage helper that built the expected page.
  EXPECT_EQ((*b.DevicePage(1, 63, 0))[1], 0xCF);
  EXPECT_EQ(b.Phys(1, 6), 7u);
  EXPECT_TRUE(b.LogHas("BBMgr_GMPF_NFC_IMX_ECC_BBT was built on "));
  EXPECT_TRUE(Logged(b.host(), "GMPF_NFC_IMX_ECC- PreProgram (BB-table) Block # 63 "));
  // Debug level 0 (nothing read yet): no printouts.
  EXPECT_FALSE(b.LogHas("Skt P StartB"));
}

// Block 63 is programmed here but its image page has no signature. Build and power-up still
// succeed, because the template is looked for only when programming starts.
TEST(GmpfImxHamming, ImxEccRefusesAnImageWithoutTheTemplate) {
  SchemeBench b(gmpftest::Tiny2048(), 64);
  b.SetPartitions(kImxEcc);
  b.Build(173);
  ASSERT_FALSE(b.PowerUp().stop);
  const auto e = ErrorOf([&] { b.Program(); });
  EXPECT_EQ(e.code, 552u);
  EXPECT_EQ(e.msg, "Bbt0 Signature not found in image.bin");
  EXPECT_TRUE(Logged(b.host(), "BB-TABLE not found in image.bin - 0"));
}

// Two blocks from 60 cover 60 and 61, so the table's block 63 is outside the programmed range.
// That is reported at build time and is not an error: the partition's data is written in place,
// and the absent template does not matter since no table is made.
TEST(GmpfImxHamming, ImxEccSaysWhenItsTableBlockIsNotProgrammed) {
  SchemeBench b(gmpftest::Tiny2048(), 64);
  b.SetPartitions({{0, 29, 20}, {60, 63, 2}});
  b.Build(173);
  EXPECT_TRUE(Logged(b.host(),
                     "GMPF_NFC_IMX_ECC- BB-table block 63 is not programmed (partition 2): "
                     "no BB-table is written"));
  ASSERT_FALSE(b.PowerUp().stop);
  const auto st = b.Program();
  EXPECT_EQ(st.preprog_blocks, 0u);
  b.ExpectBlocksBlank({{bbmtest::kEveryDut, 63}});
  b.ExpectBlocksAt({{bbmtest::kEveryDut, 60, 60}, {bbmtest::kEveryDut, 61, 61}});
}

TEST(GmpfImxHamming, ImxEccMapsItsOnlyPartitionWithTheTableOnTop) {
  SchemeBench b(gmpftest::Tiny2048(), 4);
  b.SetPartitions({{0, 63, 64}});
  b.SetFeature("Debug Messages in Eventlog", 1);
  b.Build(173);
  b.SetBadBlocks(0, {63});
  ASSERT_FALSE(b.PowerUp().stop);
  // DUT 3 has no bad blocks, so every sampled block, up to 62 just below the table, maps to
  // itself.
  for (uint32_t l : {0u, 30u, 62u}) EXPECT_EQ(b.Phys(3, l), l);
  EXPECT_EQ(b.Phys(0, 63), 62u);
  EXPECT_TRUE(Logged(b.host(), "Mapped socket: 4  BB/PP-table blocks to: 62 "));
  // With a debug level the printouts follow the maps (no "Not used" form).
  EXPECT_TRUE(Logged(b.host(), "  1 0    0   63   64    0"));  // DUT 0 failed: not printed
  EXPECT_FALSE(b.LogHas("  4 0    0"));
  EXPECT_TRUE(Logged(b.host(), "SKT:4, Blocks mapped 63 --> 62"));
}

// The debug level is held by the class rather than the object, so it outlives the scheme that read
// it. Code that relies on a given level must allow for schemes built earlier in the same process.
TEST(GmpfImxHamming, ClassWideDebugLevelAndPartitionCount) {
  // A second scheme object keeps the level the first one read.
  SchemeBench b(gmpftest::Tiny2048(), 4);
  b.SetPartitions(kImxEcc);
  b.SetFeature("Debug Messages in Eventlog", 2);
  b.Build(173);
  b.PowerUp();
  // With the feature erased and the log emptied, the printout below can only come from the second
  // object using the level 2 kept from the first.
  b.host().features.erase("Debug Messages in Eventlog");
  b.host().event_log.clear();
  b.Build(173);
  b.PowerUp();
  EXPECT_TRUE(b.LogHas("Skt P StartB EndB Size BB"));
  EXPECT_EQ(gmpf::ImxEccState::alg_debug, 2u);
  EXPECT_EQ(gmpf::ImxEccState::max_partitions, 2);
}

// Partition ends are inclusive, so 0..29 and 29..63 overlap in block 29. The length check differs
// by member: 173 accepts 12 blocks in the ten of 0..9, while 257 refuses 31 in the 30 of 0..29.
// For the i.MX page, 512 bytes of pairs at four blocks per byte describe 2048 blocks, so 4096 are
// refused.
TEST(GmpfImxHamming, PartitionChecksAndGeometry) {
  struct Case {
    const char* what;
    uint32_t id;
    Geometry geo;
    std::vector<PartitionRow> parts;
    uint32_t code;  // 0: accepted
    std::string msg;
  };
  const Geometry tiny = gmpftest::Tiny2048();
  // clang-format off
  const std::vector<Case> cases = {
      {"173 length beyond the partition is not checked", 173, tiny, {{0, 9, 12}, {60, 63, 4}}, 0, ""},
      {"173 overlap", 173, tiny, {{0, 29, 20}, {29, 63, 4}}, 553, "Partition overlap."},
      {"173 end below start", 173, tiny, {{0, 29, 20}, {40, 35, 4}}, 553,
       "Partition Start address exceeds end address."},
      {"173 no partition", 173, tiny, {}, 553, "No partition is used"},
      {"173 more blocks than its page holds", 173, gmpftest::Tiny2048(4096), kImxEcc, 553,
       "BBMgr_GMPF_NFC_IMX_ECC_BBT does not take 4096 blocks of 2048 + 64-byte pages"},
      {"173 16-bit pages of 1024 words", 173, gmpftest::Tiny16(), kImxEcc, 553,
       "BBMgr_GMPF_NFC_IMX_ECC_BBT does not take 64 blocks of 2048 + 64-byte pages"},
      {"270 small pages", 270, gmpftest::Tiny512(), kImx27, 553,
       "BBMgr_GMPF_NFC_IMX27_BBT does not take 64 blocks of 512 + 16-byte pages"},
      {"270 last partition into the reserved blocks", 270, tiny, {{0, 29, 20}, {30, 60, 25}}, 553,
       "There are no enough blocks for BBTs."},
      {"270 no partition", 270, tiny, {}, 553, "There are no enough blocks for BBTs."},
      {"257 length beyond size", 257, tiny, {{0, 29, 31}}, 553, "Partition length exceeds partition size."},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SchemeBench b(c.geo, 4);
    b.SetPartitions(c.parts);
    const auto e = ErrorOf([&] { b.Build(c.id); });
    EXPECT_EQ(e.code, c.code);
    // Only the expected prefix is compared. For the accepted case the prefix is empty, so the code
    // check alone decides it.
    EXPECT_EQ(e.msg.substr(0, c.msg.size()), c.msg) << e.msg;
    if (c.code) {
      // A refused build must leave the host's block lists as they were, so the checks have to come
      // before any change to them.
      EXPECT_TRUE(b.host().disabled[1].empty() && b.host().pending[1].empty());
    }
  }
}

// Blocks 60..63 are reserved, and each device puts its main table on the highest good one and its
// mirror on the next. With 63 bad, DUT 0 uses 62 and 61; with 62 bad, DUT 3 uses 63 and 61. DUT 1
// has one good block left where two are needed, so it fails. The log counts sockets as 4 minus the
// DUT, so DUT 1 appears as DUT3.
TEST(GmpfImxHamming, Imx27TablesOnTheReservedTopBlocks) {
  SchemeBench b(gmpftest::Tiny2048(), 64);
  b.SetPartitions(kImx27);
  b.Build(270);
  b.SetBadBlocks(0, {63});
  b.SetBadBlocks(1, {61, 62, 63});
  b.SetBadBlocks(3, {62});
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_TRUE(Logged(b.host(), "SKT:4 BBT[0] mapped 63 --> 62, BBT[1] mapped 62 --> 61\n"));
  EXPECT_TRUE(Logged(b.host(), "SKT:1 BBT[0] mapped 63 --> 63, BBT[1] mapped 62 --> 61\n"));
  EXPECT_TRUE(Logged(b.host(), "Too many bad (3) blocks in BBTs reserved blocks on DUT3"));
  const auto f = FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS);
  ASSERT_TRUE(OneFailureOn(f, 0x2));
  EXPECT_EQ(f[0].address, 3u);
  EXPECT_EQ(f[0].value, 0x5555u);
  // The program list: the partitions' data and the two table blocks.
  std::set<uint32_t> enabled;
  for (uint32_t blk = 0; blk < 64; ++blk)
    if (!b.host().disabled[1].count(blk)) enabled.insert(blk);
  // The enabled blocks are logical: 20 from block 0, 25 from block 30, and 63 and 62 for the
  // tables. They are the same whatever physical blocks the tables moved to on a device.
  std::set<uint32_t> want = testsupport::Range(0, 19);
  for (uint32_t blk : testsupport::Range(30, 54)) want.insert(blk);
  want.insert(62);
  want.insert(63);
  EXPECT_EQ(enabled, want);

  b.SetActiveDuts(0xD);  // DUT 1 failed
  const auto st = b.Program();
  EXPECT_EQ(st.preprog_blocks, 2u);
  EXPECT_TRUE(Logged(b.host(), "GMPF_NFC_IMX_ECC- PreProgram (BB-table) Block # 63 "));
  EXPECT_TRUE(Logged(b.host(), "GMPF_NFC_IMX_ECC- PreProgram (BB-table) Block # 62 "));
  // DUT 1's zeros are unused, since the loop below leaves it out.
  const uint32_t mainAt[4] = {62, 0, 63, 63}, mirrorAt[4] = {61, 0, 62, 61};
  const std::set<uint32_t> bad[4] = {{63}, {}, {}, {62}};
  for (int d : {0, 2, 3}) {
    SCOPED_TRACE(d);
    const bbmtest::Page* main = b.DevicePage(d, mainAt[d], 0);
    const bbmtest::Page* mirror = b.DevicePage(d, mirrorAt[d], 0);
    ASSERT_TRUE(main && mirror);
    // Unlike 173, this member starts from an erased page, so the image needs no template.
    EXPECT_EQ(*main, ImxPage(bbmtest::Page(2112, 0xFF), bad[d], false));
    EXPECT_EQ(*mirror, ImxPage(bbmtest::Page(2112, 0xFF), bad[d], true));
    // The tables' other pages are left unprogrammed.
    for (uint32_t pg = 1; pg < 4; ++pg) EXPECT_FALSE(b.Programmed(d, mainAt[d], pg));
  }
  // The bad reserved blocks lie outside both partitions, so they do not shift the data.
  b.ExpectBlocksAt({{0, 30, 30}, {2, 54, 54}});
}

// Tables are searched in page 0 of blocks 60 to 63, upwards. Member 173 accepts only a main table,
// so DUT 1's mirror does not count: all four pages are read and that socket is failed. Member 270
// accepts the mirror and has a table for DUTs 0, 1 and 2 after block 62, hence three pages.
TEST(GmpfImxHamming, ReadBackRecognisesMainOrMirrorAndRefusesFreshDevices) {
  struct Case {
    uint32_t id;
    bool mirror_taken;
    int pages_read;
  };
  for (const Case& c : {Case{173, false, 4}, Case{270, true, 3}}) {
    SCOPED_TRACE(c.id);
    SchemeBench b(gmpftest::Tiny2048(), 4);
    b.SetPartitions(c.id == 173 ? kImxEcc : kImx27);
    b.SetFeature("bad block detection", 2);
    b.Build(c.id);
    // DUT 0: main at 60; DUT 1: mirror at 61 only; DUT 2: main at 62; DUT 3
    // fresh until the second power-up.
    b.SetDevicePage(0, 60, 0, ImxPage(bbmtest::Page(2112, 0xFF), {5}, false));
    b.SetDevicePage(1, 61, 0, ImxPage(bbmtest::Page(2112, 0xFF), {7}, true));
    b.SetDevicePage(2, 62, 0, ImxPage(bbmtest::Page(2112, 0xFF), {9}, false));
    b.SetActiveDuts(0x7);
    auto r = b.PowerUp();
    EXPECT_TRUE(r.scheme_map);
    // The map holds one bit per DUT for each block: block 5 is bad on DUT 0 (0x1) and block 9 on
    // DUT 2 (0x4).
    EXPECT_EQ(r.map[5], 0x1);
    EXPECT_EQ(r.map[7], c.mirror_taken ? 0x2 : 0x0);
    EXPECT_EQ(r.map[9], 0x4);
    // 270 stops reading once every active socket has a table.
    EXPECT_EQ(r.scan_pages, c.pages_read);
    EXPECT_TRUE(Logged(b.host(), "GMPF_NFC_IMX_ECC- Searching BBTABLE pageindex:#0 800"));
    EXPECT_EQ(FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS).size(), c.mirror_taken ? 0u : 1u);
    // A fresh device in socket 1 at the next power-up is refused.
    b.host().failures.clear();
    // DUT 3 joins with no table while others have one, so it is refused with mask 0x8. The last
    // failure is the one examined because under 173 DUT 1 still lacks an accepted table.
    b.SetActiveDuts(0xF);
    r = b.PowerUp();
    EXPECT_TRUE(r.scheme_map);
    const auto f = FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS);
    ASSERT_FALSE(f.empty());
    EXPECT_EQ(f.back().mask, 0x8);
    EXPECT_EQ(f.back().address, 0x4242u);
    EXPECT_TRUE(b.LogHas("Fresh and Reprogram devices are mixed "));
  }
}

// The answer is a mask of DUTs: 0xF for blocks at or above the start block, 0 below it. With start
// 10, block 9 gives 0 and block 10 gives 0xF. A missing feature acts like start 0. The query is
// answered straight after the build, with no power-up.
TEST(GmpfImxHamming, OnChipEccFromTheStartBlock) {
  struct Case {
    const char* what;
    bool set;
    uint32_t start;
    std::vector<std::pair<int, uint32_t>> answers;  // block, mask
  };
  const std::vector<Case> cases = {
      {"from block 10", true, 10, {{0, 0}, {9, 0}, {10, 0xF}, {63, 0xF}}},
      {"missing: every block", false, 0, {{0, 0xF}, {63, 0xF}}},
      {"beyond the device: none", true, 5000, {{0, 0}, {63, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SchemeBench b(gmpftest::Tiny2048(), 4);
    b.SetPartitions({{0, 29, 20}, {40, 63, 10}});
    if (c.set) b.SetFeature("Internal ECC Starting Block #", c.start);
    b.Build(257);
    for (const auto& a : c.answers)
      EXPECT_EQ(b.scheme()->QueryExpOnChipECCState(a.first), a.second) << a.first;
  }
}

TEST(GmpfImxHamming, OnChipEccMemberMapsEveryPartitionAndWritesNoTable) {
  SchemeBench b(gmpftest::Tiny2048(), 64);
  b.SetPartitions({{0, 29, 20}, {40, 63, 24}});
  // Start block 100 is beyond the 64 blocks, so no block of this device uses on-chip ECC.
  b.SetFeature("Internal ECC Starting Block #", 100);
  b.Build(257);
  // Block 35 lies in the gap between the partitions and maps to itself although it is bad. Block
  // 41 is inside the second one, which uses all of its 24 blocks, so everything from 41 moves up
  // by one and the last logical block has nowhere to go.
  b.SetBadBlocks(0, {35, 41});
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_TRUE(b.LogHas("BBMgr_MPF_IECC was built on "));
  EXPECT_TRUE(b.LogHas("  Int. ECC Block# :100 dbg:1\n"));
  EXPECT_TRUE(Logged(b.host(), "SKT:4, Blocks mapped 35 --> 35"));
  EXPECT_TRUE(Logged(b.host(), "SKT:4, Blocks mapped 41 --> 42"));
  EXPECT_FALSE(b.LogHas("Mapped socket"));
  // The last partition is walked like any: 24 blocks, one bad, the last
  // logical block pushed past the device's end keeps its own number.
  EXPECT_EQ(b.Phys(0, 62), 63u);
  EXPECT_TRUE(Logged(b.host(), "Not enough blocks in partition 1 on DUT4 \n"));
  // Without bad block 41 the full partition fits again. Block 35 costs nothing, being in neither
  // partition, so no socket fails.
  b.SetBadBlocks(0, {35});
  b.host().failures.clear();
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_TRUE(b.host().failures.empty());
  b.Program();
  // Blocks 63 and 62, where the table members put their tables, hold plain image data here.
  b.ExpectPageIsImage(1, 63, 0, 63, 0);
  b.ExpectPageIsImage(2, 62, 0, 62, 0);
  EXPECT_FALSE(b.LogHas("PageDataGet Blk:"));
  EXPECT_EQ(b.scheme()->GetNumBlocksPreProg(), 0u);
  EXPECT_EQ(b.scheme()->BB_TableGetNumPages(), 0);
}

// With no table on the devices to read, detection 1 is refused at power-up with error 553.
// Detection 2 is accepted, but the scheme reads no pages and supplies no map; the bad blocks set
// by the bench still move logical block 4 to 5.
TEST(GmpfImxHamming, OnChipEccMemberScanStyles) {
  for (uint32_t detection : {1u, 2u}) {
    SchemeBench b(gmpftest::Tiny2048(), 4);
    b.SetPartitions({{0, 29, 20}});
    b.SetFeature("bad block detection", detection);
    b.Build(257);
    b.SetBadBlocks(1, {4});
    if (detection == 1) {
      EXPECT_EQ(ErrorOf([&] { b.PowerUp(); }).code, 553u);
      continue;
    }
    const auto r = b.PowerUp();
    EXPECT_FALSE(r.scheme_map);
    EXPECT_EQ(r.scan_pages, 0);
    EXPECT_EQ(b.Phys(1, 4), 5u);
  }
}

}  // namespace
