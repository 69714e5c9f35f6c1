// The partition-family members whose table page is laid out in 528-byte
// controller sectors: 220 (four sectors, the controller's Reed-Solomon
// check bytes), 234 (two sectors, its own Hamming code), 252 (two sectors,
// four table blocks from the device's top): the pages byte for byte, the
// known-answer check, the 16-bit forms, the maps, the read-back and the
// refusals.
#include <gtest/gtest.h>

#include "bbm/codec/NfcSectorCode.h"
#include "schemes/parttable/BBMgr_GMPF_NFC_IMX25_BBT.h"
#include "schemes/parttable/BBMgr_GMPF_NFC_IMX35_BBT.h"
#include "schemes/parttable/BBMgr_MPF_MECC.h"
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

using gmpftest::EccV1;
using gmpftest::SectorPage;
using gmpftest::Sectors;

namespace {

// Each row gives first block, last block and the length used. The table partition uses two of its
// four blocks, so a DUT with block 63 bad still has room inside 60..63 for the main and mirror
// tables.
const std::vector<PartitionRow> kTiny = {{0, 29, 20}, {30, 59, 25}, {60, 63, 2}};

// Bytes 512..527 of a table with no bad blocks: the four pattern bytes, 0x01, two erased bytes,
// then from index 7 the nine check bytes that land at 519..527. The same nine appear in the
// ecc-SanityChk line for block 63.
const uint8_t kMainTail[16] = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF, 0xC8,
                               0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB};
// The mirror has its pattern reversed, and the pattern lies inside the checked bytes, so the check
// bytes differ from the main table's although the first, 0xC8, happens to be equal.
const uint8_t kMirrorTail[16] = {0x31, 0x74, 0x62, 0x42, 0x01, 0xFF, 0xFF, 0xC8,
                                 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35};

// For each member, programs four DUTs with different bad blocks, follows logical blocks 63 and 62
// to their physical blocks, and compares page 0 there with a page that SectorPage builds
// separately.
TEST(GmpfSectors, TablePagesPerSocket) {
  struct Case {
    uint32_t id;
    Sectors kind;
    uint32_t main_at[4], mirror_at[4];  // physical table blocks per DUT
  };
  // DUT 0: bad 3; DUT 1: the main table's block; DUT 2: none; DUT 3: 61.
  const std::set<uint32_t> bad[4] = {{3}, {63}, {}, {61}};
  // A bad block moves the tables only if it lies at or above them. With 63 bad, DUT 1 has its main
  // table on 62 and its mirror on 61. Block 61 on DUT 3 is below both copies and block 3 on DUT 0
  // is far away, so these two change the table's contents but not its place.
  const Case cases[] = {
      {220, Sectors::kImx35, {63, 62, 63, 63}, {62, 61, 62, 62}},
      {234, Sectors::kMecc, {63, 62, 63, 63}, {62, 61, 62, 62}},
      // 252: the four top logical blocks on the four highest good blocks.
      {252, Sectors::kImx25, {63, 62, 63, 63}, {62, 61, 62, 62}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    SchemeBench b(gmpftest::Tiny2048(), 64);
    b.SetPartitions(kTiny);
    b.SetFeature("Debug Messages in Eventlog", 0);
    b.Build(c.id);
    // The bad blocks must be in place before PowerUp, which builds the logical-to-physical map
    // that Phys reads.
    for (int d = 0; d < 4; ++d) b.SetBadBlocks(d, std::vector<uint32_t>(bad[d].begin(), bad[d].end()));
    ASSERT_FALSE(b.PowerUp().stop);
    b.Program();
    for (int d = 0; d < 4; ++d) {
      SCOPED_TRACE(testing::Message() << "DUT " << d);
      EXPECT_EQ(b.Phys(d, 63), c.main_at[d]);
      EXPECT_EQ(b.Phys(d, 62), c.mirror_at[d]);
      const bbmtest::Page* main = b.DevicePage(d, c.main_at[d], 0);
      const bbmtest::Page* mirror = b.DevicePage(d, c.mirror_at[d], 0);
      ASSERT_TRUE(main && mirror);
      // With 64 blocks the table takes 16 bytes, so the expected page for 252 has check bytes in
      // its first sector only, while 220 has them in four sectors and 234 in two.
      EXPECT_EQ(*main, SectorPage(c.kind, 64, bad[d], false));
      EXPECT_EQ(*mirror, SectorPage(c.kind, 64, bad[d], true));
      if (c.kind == Sectors::kImx25) {
        // The table blocks' other pages are written erased.
        for (uint32_t pg : {1u, 3u}) {
          // An erased page that was never written would look the same in the data, so the main
          // block is also checked for having been programmed.
          EXPECT_TRUE(b.Programmed(d, c.main_at[d], pg));
          const bbmtest::Page* e = b.DevicePage(d, c.mirror_at[d], pg);
          EXPECT_TRUE(e == nullptr || *e == bbmtest::Page(2112, 0xFF));
        }
      } else {
        // Only the table page replaces image data here: page 2 of the physical block must still
        // hold page 2 of image block 63.
        b.ExpectPageIsImage(d, c.main_at[d], 2, 63, 2);
      }
    }
    EXPECT_TRUE(b.Verify().empty());
    // Without bad blocks the first sector is the known answer.
    const bbmtest::Page* clean = b.DevicePage(2, 63, 0);
    // DUT 2 is the one without bad blocks, so its tables stayed on 63 and 62 and can be compared
    // with fixed bytes. This pins the result to constants as well as to the helper's own
    // calculation.
    if (c.kind != Sectors::kMecc) {
      EXPECT_EQ(std::vector<uint8_t>(clean->begin() + 512, clean->begin() + 528),
                std::vector<uint8_t>(kMainTail, kMainTail + 16));
      const bbmtest::Page* m = b.DevicePage(2, 62, 0);
      EXPECT_EQ(std::vector<uint8_t>(m->begin() + 512, m->begin() + 528),
                std::vector<uint8_t>(kMirrorTail, kMirrorTail + 16));
    } else {
      // All-0xFF data: the Hamming bytes are FF FF FF FF, 523..527 stay erased.
      EXPECT_EQ(std::vector<uint8_t>(clean->begin() + 512, clean->begin() + 528),
                (std::vector<uint8_t>{0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                      0xFF, 0xFF, 0xFF, 0xFF}));
    }
  }
}

TEST(GmpfSectors, LinesOfEachMember) {
  // 220: a debug level of 0 is taken as 1; pre-programs its main table.
  {
    SchemeBench b(gmpftest::Tiny2048(), 64);
    b.SetPartitions(kTiny);
    b.SetFeature("Debug Messages in Eventlog", 0);
    b.Build(220);
    ASSERT_FALSE(b.PowerUp().stop);
    const auto st = b.Program();
    // The single pre-programmed block is the main table's, the one named by the PreProgram line
    // below; the mirror on 62 is not counted.
    EXPECT_EQ(st.preprog_blocks, 1u);
    EXPECT_TRUE(b.LogHas("BBMgr_GMPF_NFC_BBT_ECC was built on "));
    EXPECT_TRUE(b.LogHas("    Bbt-P?:0 dbg:1\n"));
    EXPECT_TRUE(Logged(b.host(), "PreProgram (BB-table) Block # 63 "));
    EXPECT_TRUE(Logged(b.host(), "ecc-SanityChk blk:63  C8 7C A1 AC F5 D9 62 B7 EB"));
    EXPECT_TRUE(Logged(b.host(), "ecc-SanityChk blk:62  C8 2B 8B C6 30 9A EB 9B 35"));
    EXPECT_TRUE(Logged(b.host(), "ecc-tbl0Check blk:63  C8 7C A1 AC F5 D9 62 B7 EB"));
    // After the block and page numbers come the first two pattern bytes, 0x42 and 0x62.
    EXPECT_TRUE(Logged(b.host(), "Added BB-TABLE in image.bin 63 0 42 62"));
    EXPECT_FALSE(b.LogHas("ecc-tbl1Check"));  // level 2
    EXPECT_FALSE(b.LogHas("PageDataGet Blk:"));
  }
  // 234: the level as read; the request line with each table page.
  {
    SchemeBench b(gmpftest::Tiny2048(), 64);
    b.SetPartitions(kTiny);
    b.SetFeature("Debug Messages in Eventlog", 2);
    b.Build(234);
    b.SetBadBlocks(0, {5});
    ASSERT_FALSE(b.PowerUp().stop);
    b.Program();
    EXPECT_TRUE(b.LogHas("    Bbt-P?:0 dbg:2\n"));
    EXPECT_TRUE(Logged(b.host(), "PageDataGet Blk:63 P:0 S:2112 BBT-enabled? 0"));
    // The log numbers DUTs from the other end, so DUT 0 is 4. Block 5 falls in table byte 5 / 4 =
    // 1, at bits 2 and 3, and 0xFF with those cleared is 0xF3.
    EXPECT_TRUE(Logged(b.host(), "Dut: 4 Tbl:1: Adding B.Blk#    5 loc:   1 dat:f3  1"));
    EXPECT_TRUE(b.LogHas("ecc-tbl0Check "));
    // On a 64-block device the second sector's data stays erased, and the Hamming code of all-0xFF
    // data is itself all 0xFF.
    EXPECT_TRUE(Logged(b.host(), "ecc-tbl1Check FF FF FF FF FF FF FF FF FF"));
    EXPECT_TRUE(Logged(b.host(), "SKT:4, Blocks mapped 5 --> 6"));
  }
  // 252: no banner, its lines on the debug output only.
  {
    SchemeBench b(gmpftest::Tiny2048(), 64);
    b.SetPartitions(kTiny);
    b.Build(252);
    ASSERT_FALSE(b.PowerUp().stop);
    b.Program();
    EXPECT_FALSE(b.LogHas("was built on"));
    EXPECT_FALSE(b.LogHas("Added BB-TABLE"));
    EXPECT_FALSE(b.LogHas("Skt P StartB"));
  }
}

// A sector's 512 data bytes hold two bits each for 2048 blocks, so block 2048 is the first whose
// mark belongs to the second sector.
TEST(GmpfSectors, SecondSectorHoldsBlocks2048AndUp) {
  for (uint32_t id : {220u, 234u, 252u}) {
    SCOPED_TRACE(id);
    SchemeBench b(Geometry::ThisBuild(), 16);
    b.SetPartitions({{0, 9, 4}, {4092, 4095, 2}});
    b.PadImage(4096);
    b.Build(id);
    b.SetBadBlocks(0, {2048});
    ASSERT_FALSE(b.PowerUp().stop);
    b.Program();
    const bbmtest::Page* p = b.DevicePage(0, 4095, 0);
    ASSERT_TRUE(p);
    const Sectors kind = id == 220 ? Sectors::kImx35 : id == 234 ? Sectors::kMecc : Sectors::kImx25;
    EXPECT_EQ(*p, SectorPage(kind, 4096, {2048}, false));
    // Table byte 2048 / 4 = 512 is moved past the first sector's 16 spare bytes to page byte 528,
    // where clearing the low two bits leaves 0xFC.
    EXPECT_EQ((*p)[528], 0xFC);
    // The first sector's check bytes do not change; the second's do.
    const bbmtest::Page clean = SectorPage(kind, 4096, {}, false);
    // Offsets 519 and 1047 = 528 + 519 are where the two sectors' check bytes begin. A code run
    // over the wrong sector would fail one of these two comparisons.
    EXPECT_TRUE(std::equal(p->begin() + 519, p->begin() + 528, clean.begin() + 519));
    EXPECT_FALSE(std::equal(p->begin() + 1047, p->begin() + 1056, clean.begin() + 1047));
  }
}

TEST(GmpfSectors, SixteenBitPages) {
  // 220 swaps after its check bytes unless the host swaps (option flag 8);
  // 234 and 252 always swap, before the check bytes.
  struct Case {
    uint32_t id;
    bool host_swaps;
  };
  for (const Case& c : {Case{220, false}, Case{220, true}, Case{234, false}, Case{252, true}}) {
    SCOPED_TRACE(testing::Message() << c.id << (c.host_swaps ? " host swaps" : ""));
    SchemeBench b(gmpftest::Tiny16(), 64);
    b.SetPartitions(kTiny);
    // Set before Build, this flag changes the expected page only for 220; the expected pages of
    // 234 and 252 are swapped whatever its value.
    b.host().option_flags[8] = c.host_swaps;
    b.Build(c.id);
    b.SetBadBlocks(1, {6});
    ASSERT_FALSE(b.PowerUp().stop);
    b.Program();
    const bbmtest::Page* got = b.DevicePage(1, 63, 0);
    ASSERT_TRUE(got);
    bbmtest::Page want;
    if (c.id == 220) {
      // The check bytes belong to the unswapped data and are exchanged along with it. When the
      // host swaps, the page is expected in its unswapped form.
      want = SectorPage(Sectors::kImx35, 64, {6}, false);
      if (!c.host_swaps) gmpftest::Swap16(want);
    } else {
      want = TablePage(2112, {6}, 512, false, true);
      // The swap moves the first known-answer byte from 519 to 518, inside the range the sector
      // code reads. Without these bytes 518 would hold 0xFF and the check bytes computed below
      // would come out different.
      if (c.id == 252)
        for (uint32_t k = 0; k < 9; ++k) want[519 + k] = gmpf::kNfcKnownMain[k];
      gmpftest::Swap16(want);
      if (c.id == 234) {
        // EccV1 reads just the 512 data bytes, so the signature and spare bytes have no effect on
        // it. The codes are written after the swap and stay in their unswapped order.
        for (uint32_t k = 0; k < 2; ++k) {
          const auto e = EccV1(&want[528 * k]);
          std::copy(e.begin(), e.end(), want.begin() + 519 + 528 * k);
        }
      } else {
        // One sector is enough: 64 blocks need 16 table bytes, so the second sector gets no check
        // bytes from 252.
        ecc::nfc_rs9_sector_check(&want[0], &want[519]);
      }
    }
    EXPECT_EQ(*got, want);
  }
}

// A device page holding a main table at spare-less sector layout.
bbmtest::Page DeviceTable(const std::set<uint32_t>& bad, bool mirror = false) {
  // The page carries the Reed-Solomon check bytes whichever member reads it. The tests expect 234
  // to take it too, so recognition there does not depend on finding its own Hamming bytes.
  return SectorPage(Sectors::kImx35, 64, bad, mirror);
}

// Tables already on the devices must supply the bad block map, while a DUT without a main table is
// reported as a failure and the other DUTs' marks are still used.
TEST(GmpfSectors, TablesAreReadBackAndAFreshDeviceIsRefused) {
  for (uint32_t id : {220u, 234u, 252u}) {
    SCOPED_TRACE(id);
    SchemeBench b(gmpftest::Tiny2048(), 64);
    b.SetPartitions(kTiny);
    b.SetFeature("bad block detection", 2);
    b.Build(id);
    // DUTs 0 and 2 carry tables (at 61 and 63); DUT 3 only a mirror; DUT 1
    // is fresh.
    b.SetDevicePage(0, 61, 0, DeviceTable({5, 9}));
    b.SetDevicePage(2, 63, 0, DeviceTable({7}));
    b.SetDevicePage(3, 62, 0, DeviceTable({8}, true));
    // Drops whatever was recorded during setup, so that the two failures counted below come from
    // this PowerUp.
    b.host().failures.clear();
    const auto r = b.PowerUp();
    EXPECT_TRUE(r.scheme_map);
    // One page is read for each block of the table partition 60..63, so a page's index is its
    // block number less 60.
    EXPECT_EQ(r.scan_pages, 4);
    // Each map entry is a mask with one bit per DUT: 0x1 is DUT 0 and 0x4 is DUT 2.
    EXPECT_EQ(r.map[5], 0x1);
    EXPECT_EQ(r.map[9], 0x1);
    EXPECT_EQ(r.map[7], 0x4);
    EXPECT_EQ(r.map[8], 0x0);  // a mirror is not taken
    EXPECT_EQ(b.Phys(0, 5), 6u);
    EXPECT_EQ(b.Phys(2, 7), 8u);
    // The last recognised page was index 3 (block 63, DUT 2).
    EXPECT_TRUE(Logged(b.host(), "Fresh and Reprogram devices are mixed 3"));
    const auto f = FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS);
    // DUT 1 (mask 0x2) is fresh, and DUT 3 (mask 0x8) counts as fresh too because it holds just a
    // mirror.
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].mask, 0x2);
    EXPECT_EQ(f[0].address, 0x4242u);
    EXPECT_EQ(f[1].mask, 0x8);
  }
}

TEST(GmpfSectors, ATableMarkingItsOwnBlockBad) {
  // The table read at block 61 marks block 61 itself: each member's level
  // decides whether the erase and program lists are edited, for which block.
  struct Case {
    uint32_t id;
    uint32_t level;
    std::string line;  // "" none in the event log
    int lists;         // 0 disabled, 1 enabled, -1 untouched
    uint32_t target;
  };
  // The target is the block whose list entries change. For 220, 234 and 173 it is 63 although the
  // table was read at 61; 252 edits the entry of 61 itself. Member 173 is included for comparison
  // and uses a page without sectors.
  const std::vector<Case> cases = {
      {220, 1, "BBmark found: s:4 b:61 i:1 ofst:0, Disabling Erase & Program for BBTABLE block.", 0, 63},
      {220, 2, "BBmark found: s:4 b:61 i:1 ofst:0, Enabling Erase & Program for BBTABLE block.", 1, 63},
      {234, 0, "", -1, 63},
      {234, 1, "BBmark found: s:4 b:61 i:1, Enabling Erase & Program for BBTABLE block.", 1, 63},
      {252, 0, "", 1, 61},  // every time, the block read
      {173, 0, "", -1, 63},
      {173, 1, "BBmark found: s:4 b:61 i:1, Disabling Erase & Program for BBTABLE block.", 0, 63},
      {173, 2, "BBmark found: s:4 b:61 i:1, Enabling Erase & Program for BBTABLE block.", 1, 63},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " level " << c.level);
    SchemeBench b(gmpftest::Tiny2048(), 64);
    b.SetPartitions(c.id == 173 ? std::vector<PartitionRow>{{0, 29, 20}, {60, 63, 4}} : kTiny);
    b.SetFeature("bad block detection", 2);
    b.SetFeature("Debug Messages in Eventlog", c.level);
    b.Build(c.id);
    // The block starts out disabled for erase, so that enabling it is visible as a removal;
    // otherwise an edit and no edit would look alike.
    b.host().disabled[0].insert(c.target);
    // Block 12 is marked beside 61 as a control: it must reach the map, which shows that the table
    // was read and that 61 alone was left out.
    b.SetDevicePage(
        0, 61, 0,
        c.id == 173 ? gmpftest::ImxPage(bbmtest::Page(2112, 0xFF), {61, 12}, false) : DeviceTable({61, 12}));
    const auto r = b.PowerUp();
    EXPECT_TRUE(r.scheme_map);
    EXPECT_EQ(r.map[12], 0x1);
    EXPECT_EQ(r.map[61], 0x0);  // the table's own block is not a bad block
    if (!c.line.empty()) {
      EXPECT_TRUE(Logged(b.host(), c.line)) << testsupport::EventLog(b.host());
    } else {
      // An empty line does not mean that nothing happened: 234 at level 0 leaves the lists alone,
      // while 252 edits them without an event log entry.
      EXPECT_FALSE(b.LogHas("BBmark found"));
    }
    // Only enabling removes the entry; both the disabled and the untouched cases keep the one
    // inserted above.
    EXPECT_EQ(b.host().disabled[0].count(c.target), c.lists == 1 ? 0u : 1u);
    if (c.lists >= 0) {
      EXPECT_EQ(b.host().disabled[1].count(c.target), c.lists == 0 ? 1u : 0u);
    }
  }
}

TEST(GmpfSectors, Imx25MapsFourTableBlocksFromTheDevicesTop) {
  SchemeBench b(Geometry::ThisBuild(), 16);
  b.SetPartitions({{0, 99, 16}, {4092, 4095, 2}});
  b.Build(252);
  b.SetBadBlocks(1, {4094});
  b.SetBadBlocks(0, {4090, 4091, 4092, 4093, 4094, 4095});
  ASSERT_FALSE(b.PowerUp().stop);
  // The search runs down from the top and skips bad blocks. DUT 1 passes over 4094 and ends at
  // 4091, below the partition's start; DUT 0 has lost 4090..4095 and starts at 4089.
  const uint32_t dut1[4] = {4095, 4093, 4092, 4091}, dut0[4] = {4089, 4088, 4087, 4086};
  for (uint32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(b.Phys(1, 4095 - k), dut1[k]);
    EXPECT_EQ(b.Phys(0, 4095 - k), dut0[k]);
  }
  EXPECT_TRUE(Logged(b.host(), "Not enough blocks in part 1 on DUT4 \n"));
  int tooMany = 0;
  // The 4 in the message counts the bad blocks inside 4092..4095; 4090 and 4091 lie outside the
  // partition. The message is expected four times, which with the "Not enough blocks" line matches
  // the five failures below.
  for (const auto& l : b.host().event_log) tooMany += l == "Too many bad (4) blocks in part 1 on DUT4";
  EXPECT_EQ(tooMany, 4);
  const auto f = FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS);
  ASSERT_EQ(f.size(), 5u);
  // Just DUT 0 is reported. DUT 1 has one bad block, which leaves three good ones for a partition
  // length of 2.
  for (const auto& x : f) EXPECT_EQ(x.mask, 0x1);
  EXPECT_EQ(f[1].address, 4u);  // the partition's bad blocks
  EXPECT_EQ(f[1].value, 0x4444u);
  // The program list: the partitions' data, and the table partition's four top blocks.
  std::set<uint32_t> enabled;
  for (uint32_t blk = 0; blk < 4096; ++blk)
    if (!b.host().disabled[1].count(blk)) enabled.insert(blk);
  std::set<uint32_t> want = testsupport::Range(0, 15);
  // Four blocks are enabled although the partition's length is 2.
  for (uint32_t blk : testsupport::Range(4092, 4095)) want.insert(blk);
  EXPECT_EQ(enabled, want);
}

// Four table blocks do not fit a partition of three, so failures are expected even with no bad
// block at all, as the count of 0 in the message shows.
TEST(GmpfSectors, Imx25ThreeBlockTablePartitionIsReportedAtEveryPowerUp) {
  SchemeBench b(Geometry::ThisBuild(), 16);
  b.SetPartitions({{0, 99, 16}, {4093, 4095, 2}});
  b.Build(252);
  for (int round = 0; round < 2; ++round) {
    // Clearing inside the loop makes 4 the count for one power-up; a report given only the first
    // time would fail the second round.
    b.host().failures.clear();
    ASSERT_FALSE(b.PowerUp().stop);
    EXPECT_EQ(FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS).size(), 4u);
  }
  EXPECT_TRUE(Logged(b.host(), "Too many bad (0) blocks in part 1 on DUT1"));
}

// The program list follows the last partition, whose top four blocks are 3997..4000, while the
// tables are mapped to the device's top four, 4092..4095. The two do not meet, so the table blocks
// stay blank.
TEST(GmpfSectors, Imx25LastPartitionBelowTheTopLeavesTheTablesUnwritten) {
  SchemeBench b(Geometry::ThisBuild(), 16);
  b.SetPartitions({{0, 99, 16}, {3990, 4000, 2}});
  b.PadImage(4096);
  b.Build(252);
  ASSERT_FALSE(b.PowerUp().stop);
  for (uint32_t blk : {3997u, 3998u, 3999u, 4000u}) EXPECT_EQ(b.host().disabled[1].count(blk), 0u) << blk;
  EXPECT_EQ(b.host().disabled[1].count(4095), 1u);
  for (uint32_t l = 4092; l < 4096; ++l) EXPECT_EQ(b.Phys(0, l), l);
  b.Program();
  b.ExpectBlocksBlank({{bbmtest::kEveryDut, 4095}, {bbmtest::kEveryDut, 4094}});
}

TEST(GmpfSectors, InitializeRefusals) {
  struct Case {
    const char* what;
    uint32_t id;
    Geometry geo;
    std::vector<PartitionRow> parts;
    std::map<std::string, uint32_t> features;
    std::string msg;  // its start
  };
  const Geometry tiny = gmpftest::Tiny2048();
  const Geometry bigSpare{"2048+128", 64, 4, 2048, 128, 8, 8, 0};
  // clang-format off
  const std::vector<Case> cases = {
      {"220 small pages", 220, gmpftest::Tiny512(), kTiny, {},
       "BBMgr_GMPF_NFC_IMX35_BBT does not take 64 blocks of 512 + 16-byte"},
      {"220 another spare size", 220, bigSpare, kTiny, {},
       "BBMgr_GMPF_NFC_IMX35_BBT does not take 64 blocks of 2048 + 128-byte"},
      {"220 over 8192 blocks", 220, gmpftest::Tiny2048(8200), kTiny, {},
       "BBMgr_GMPF_NFC_IMX35_BBT does not take 8200 blocks"},
      {"234 over 4096 blocks", 234, gmpftest::Tiny2048(4100), kTiny, {},
       "BBMgr_MPF_MECC does not take 4100 blocks"},
      {"252 over 4096 blocks", 252, gmpftest::Tiny2048(4100), kTiny, {},
       "BBMgr_GMPF_NFC_IMX25_BBT does not take 4100 blocks"},
      {"252 without a partition", 252, tiny, {}, {}, "No partition is used"},
      {"252 length beyond size", 252, tiny, {{0, 9, 11}, {60, 63, 2}}, {},
       "Partition length exceeds part size."},
      {"252 marker offset past the table", 252, tiny, kTiny, {{"Bad Block Marker Offset", 63}},
       "Bad Block Marker Offset 63 names spare entry 63"},
      {"252 16-bit marker offset past the table", 252, gmpftest::Tiny16(), kTiny,
       {{"Bad Block Marker Offset", 126}}, "Bad Block Marker Offset 126 names spare entry 63"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SchemeBench b(c.geo, 4);
    b.SetPartitions(c.parts);
    for (const auto& f : c.features) b.SetFeature(f.first, f.second);
    // The refusal must come from Build, before any power-up.
    const auto e = ErrorOf([&] { b.Build(c.id); });
    EXPECT_EQ(e.code, 553u);
    // Compares just the start of the message, since the texts go on with details that the cases
    // leave out.
    EXPECT_EQ(e.msg.substr(0, c.msg.size()), c.msg) << e.msg;
  }
  // A 16-bit offset of 125 names entry 62: accepted, beside the device's 0.
  SchemeBench b(gmpftest::Tiny16(), 4);
  b.SetPartitions(kTiny);
  // On a 16-bit device the byte offset is halved to find the entry: 125 / 2 = 62 is accepted,
  // while 126 / 2 = 63 was refused above.
  b.SetFeature("Bad Block Marker Offset", 125);
  b.Build(252);
  const uint16_t* t = b.scheme()->GetSpecialBBmark();
  EXPECT_EQ(t[0], 1);
  EXPECT_EQ(t[62], 1);
  // Entry 63 holds a value of its own instead of a marker position, so 62 is the last entry an
  // offset can name.
  EXPECT_EQ(t[63], 15);
}

TEST(GmpfSectors, Imx25MarkTableTakesTheOffsetBesideTheDevicesPosition) {
  SchemeBench b(gmpftest::Tiny2048(), 4);
  b.SetPartitions(kTiny);
  b.SetFeature("Bad Block Marker Offset", 7);
  b.Build(252);
  const uint16_t* t = b.scheme()->GetSpecialBBmark();
  // The configured offset 7 is added to the device's position 0 and does not replace it. The loop
  // stops at 62 because entry 63 is not a position.
  for (uint32_t n = 0; n < 63; ++n) EXPECT_EQ(t[n], n == 0 || n == 7 ? 3 : 0) << n;
}

TEST(GmpfSectors, ControllerRoutines) {
  // The two class routines are the same code; the sector is only read, and
  // bytes 519..527 never enter it.
  std::vector<uint8_t> page(2112, 0x00);
  uint8_t a[9], c[9];
  BBMgr_GMPF_NFC_IMX35_BBT::ComputeNFC_ECC_IMX35(page.data(), a, 0);
  EXPECT_EQ(std::vector<uint8_t>(a, a + 9),
            (std::vector<uint8_t>{0x0F, 0xBD, 0xB0, 0x78, 0xC0, 0x40, 0x41, 0xB5, 0x28}));
  // Fills the 519 bytes that enter the second sector's code and leaves its check area, 1047..1055,
  // at zero.
  for (size_t i = 528; i < 1047; ++i) page[i] = uint8_t(i * 3);
  const std::vector<uint8_t> before = page;
  BBMgr_GMPF_NFC_IMX35_BBT::ComputeNFC_ECC_IMX35(page.data(), a, 528);
  // Byte 1050 is inside the check area. Changing it between the two calls lets one comparison show
  // both that the routines agree and that the area is ignored. It is restored below so that the
  // page can be compared with its copy.
  page[1050] ^= 0xFF;
  BBMgr_GMPF_NFC_IMX25_BBT::ComputeNFC_ECC_IMX25(page.data(), c, 528);
  EXPECT_EQ(std::vector<uint8_t>(a, a + 9), std::vector<uint8_t>(c, c + 9));
  page[1050] ^= 0xFF;
  EXPECT_EQ(page, before);
  // calc_spare packs p7 .. p0 complemented into bytes 519..527.
  unsigned int p[8] = {0x1FF, 0, 0, 0, 0, 0, 0, 0};
  std::vector<uint8_t> sector(528, 0x00);
  EXPECT_EQ(calc_spare(4, p, sector.data()), 0);
  EXPECT_EQ(std::vector<uint8_t>(sector.begin() + 519, sector.end()),
            (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x00}));
  // A first argument of 3 is refused with -1, where 4 was accepted above.
  EXPECT_EQ(BBMgr_GMPF_NFC_IMX25_BBT::calc_spare(3, p, sector.data()), -1);
}

TEST(GmpfSectors, MeccCodeAndItsHelpers) {
  std::vector<uint8_t> d(512, 0xFF);
  uint8_t e[4];
  BBMgr_MPF_MECC::ComputeECC_V1(d.data(), e, 0);
  EXPECT_EQ(std::vector<uint8_t>(e, e + 4), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
  d.assign(1024, 0x00);
  BBMgr_MPF_MECC::ComputeECC_V1(d.data(), e, 0);
  EXPECT_EQ(std::vector<uint8_t>(e, e + 4), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
  // The offset of 512 makes this byte index 0 of its block. Its bit 0 counts in each parity for an
  // index bit of 0, so the even half is 0xFFF, stored complemented as F0 00, and the odd half
  // stays FF FF.
  d[512] = 0x01;
  BBMgr_MPF_MECC::ComputeECC_V1(d.data(), e, 512);
  EXPECT_EQ(std::vector<uint8_t>(e, e + 4), (std::vector<uint8_t>{0xFF, 0xFF, 0xF0, 0x00}));
  d[512] = 0x00;
  // The opposite corner, index 511 and bit 7, counts in each odd parity, so the two halves change
  // places.
  d[1023] = 0x80;
  BBMgr_MPF_MECC::ComputeECC_V1(d.data(), e, 512);
  EXPECT_EQ(std::vector<uint8_t>(e, e + 4), (std::vector<uint8_t>{0xF0, 0x00, 0xFF, 0xFF}));
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    std::vector<uint8_t> r(512);
    uint32_t x = seed * 2654435761u;
    // A fixed generator gives the same bytes on each run; the top byte of the state is taken.
    for (auto& v : r) v = uint8_t((x = x * 1103515245u + 12345u) >> 24);
    BBMgr_MPF_MECC::ComputeECC_V1(r.data(), e, 0);
    const auto want = EccV1(r.data());
    EXPECT_EQ(std::vector<uint8_t>(e, e + 4), std::vector<uint8_t>(want.begin(), want.end()));
    // The named helpers give the same parities.
    std::vector<char> rows(512);
    // Reduces each data byte to its own parity, the form in which CalcRowParityBits takes its
    // rows.
    for (size_t i = 0; i < 512; ++i) rows[i] = char(__builtin_parity(r[i]));
    const gmpftest::Parities p = gmpftest::ParitiesOf(r.data(), 512);
    for (int k = 0; k <= 8; ++k) {
      // With true the helper covers the rows whose index bit k is 0, with false those where it is
      // 1. Nine values of k cover the 512 indexes.
      EXPECT_EQ(CalcRowParityBits(rows.data(), true, Power2(k)), p.lpn[k]) << k;
      EXPECT_EQ(CalcRowParityBits(rows.data(), false, Power2(k)), p.lp[k]) << k;
    }
  }
  EXPECT_EQ(Power2(13), 8192);
  // The parity is that of the masked bits: 0x07 & 0x55 leaves two ones and gives 0, 0x07 & 0x33
  // also leaves two, and 0x07 & 0x0F leaves three and gives 1.
  EXPECT_EQ(CalcBitWiseParity(0x07, 0x55), 0);
  EXPECT_EQ(CalcBitWiseParity(0x07, 0x33), 0);
  EXPECT_EQ(CalcBitWiseParity(0x07, 0x0F), 1);
}

}  // namespace
