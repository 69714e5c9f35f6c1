// The QJ table schemes (227, 244, 272, 303, 309, 314) on the scheme bench:
// the table copies on the two highest good blocks of every socket, their
// header and bit pages byte for byte (16-bit spare codes or BCH-18 sectors),
// the image placement, the program list, the read-back of programmed
// devices, the refused jobs and the socket failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "schemes/skiptable/BBMgr_Skip_QJ_BBT.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"
#include "tests/schemes/skiptable/TablePages.h"

using bbmtest::Geometry;
using bbmtest::kEveryDut;
using bbmtest::PartitionRow;
using bbmtest::SchemeBench;
using testsupport::ErrorOf;
using testsupport::FailuresOf;
using testsupport::Logged;
using testsupport::OneFailureOn;
using namespace tablepages;

namespace {

enum class Format { kHamming16, kBch18 };

struct Scheme {
  uint32_t id;
  const char* name;
  bool partitions;
  Format format;
  uint32_t table_pages;  // pages of each table block holding the table
};

const Scheme k227{227, "Skip_QJ_BBT", false, Format::kHamming16, 2};
const Scheme k244{244, "Skip_QJ_BBT_MPF", true, Format::kHamming16, 2};
const Scheme k272{272, "Skip QJ BBT MPF V2", true, Format::kBch18, 4};
const Scheme k303{303, "Skip QJ BBT MPF V2 2PBBT", true, Format::kBch18, 2};

// The job's partitions with their attributes.
void Partitions(SchemeBench& b, const std::vector<PartitionRow>& rows) {
  b.SetPartitions(rows);
  for (int p = 1; p <= 16; ++p) b.SetFeature("QMP Partition " + std::to_string(p) + " Attribute", 7);
}

// The eight chunk codes of a 16-bit-code page, low byte first.
void Codes(std::vector<uint8_t>& page) {
  for (uint32_t l = 0; l < 8; ++l) {
    const uint16_t c = ecc::table::Hamming16(&page[256 * l]);
    page[2048 + 2 * l] = uint8_t(c);
    page[2049 + 2 * l] = uint8_t(c >> 8);
  }
}

// Header page of a socket, as the format lays it out.
std::vector<uint8_t> Header(Format f, bool mirror, uint32_t devBlocks, uint32_t listed, bool hwEcc = false) {
  std::vector<uint8_t> p(kPageBytes, 0xFF);
  const uint32_t zeros = f == Format::kHamming16 ? 31 : 64;
  std::fill(p.begin(), p.begin() + zeros, 0x00);
  p[0] = 'B';
  p[1] = 'B';
  p[2] = 'T';
  p[8] = mirror ? 1 : 0;
  PutLe32(p, 12, f == Format::kHamming16 ? 0x200 : devBlocks / 4);
  PutLe32(p, 16, listed);
  if (f == Format::kBch18) return Sectors(p);
  if (!hwEcc) Codes(p);
  return p;
}

std::vector<uint8_t> Bits(Format f, const std::vector<uint32_t>& bad, bool hwEcc = false) {
  std::vector<uint8_t> p = TableBits(bad);
  if (f == Format::kBch18) return Sectors(p);
  if (!hwEcc) Codes(p);
  return p;
}

// Bad blocks per DUT on a 64-block device and where the tables go:
// DUT0 loses its top block, DUT1 its second, DUT3 the top, the third and
// block 1; DUT2 has none.
const std::vector<uint32_t> kBad[4] = {{63}, {3, 62}, {}, {1, 61, 63}};
const uint32_t kMain[4] = {62, 63, 63, 62};
const uint32_t kMirror[4] = {61, 61, 62, 60};

void SetBad(SchemeBench& b) {
  for (int d = 0; d < 4; ++d) b.SetBadBlocks(d, kBad[d]);
}

void ExpectTables(SchemeBench& b, const Scheme& s, bool hwEcc = false) {
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE(std::string(s.name) + " DUT " + std::to_string(d));
    const uint32_t n = uint32_t(kBad[d].size());
    EXPECT_EQ(b.Phys(d, 63), kMain[d]);
    EXPECT_EQ(b.Phys(d, 62), kMirror[d]);
    for (uint32_t pg = 0; pg < 4; ++pg) {
      if (pg < s.table_pages) {
        const bool header = pg % 2 == 0;
        ExpectPage(b, d, kMain[d], pg,
                   header ? Header(s.format, false, 64, n, hwEcc) : Bits(s.format, kBad[d], hwEcc));
        ExpectPage(b, d, kMirror[d], pg,
                   header ? Header(s.format, true, 64, n, hwEcc) : Bits(s.format, kBad[d], hwEcc));
      } else {
        b.ExpectPageIsImage(d, kMain[d], pg, 63, pg);
        b.ExpectPageIsImage(d, kMirror[d], pg, 62, pg);
      }
    }
  }
}

// 227: the image skipped over each socket's bad blocks (56 blocks with a
// reserve of 8), the blocks between it and the tables left out.
TEST(QjTable, SkipTableOnTheTwoHighestGoodBlocks) {
  SchemeBench b(Geometry::Tiny(64, 4, 8), 64);
  b.SetFeature("Hardware ECC", 0);
  b.Build(227);
  EXPECT_TRUE(Logged(b.host(), "ECC config for BBT 0 \n"));
  EXPECT_EQ(b.mark_offset(), 48u);
  EXPECT_EQ(b.scheme()->NumBlocksProgGet(), 64u);
  for (uint32_t blk = 56; blk <= 61; ++blk) EXPECT_EQ(b.host().disabled[1].count(blk), 1u) << blk;
  SetBad(b);
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  ExpectTables(b, k227);
  b.ExpectBlocksAt({{kEveryDut, 0, 0},
                    {0, 55, 55},
                    {1, 2, 2},
                    {1, 3, 4},
                    {1, 55, 56},
                    {2, 55, 55},
                    {3, 1, 2},
                    {3, 55, 56}});
  b.ExpectBlocksBlank({{2, 56}, {2, 61}, {0, 60}});
  EXPECT_TRUE(b.Verify().empty());
  b.Destroy();
}

TEST(QjTable, HardwareEccLeavesTheSpareCodesOut) {
  SchemeBench b(Geometry::Tiny(64, 4, 8), 64);
  b.SetFeature("Hardware ECC", 1);
  b.Build(227);
  EXPECT_TRUE(Logged(b.host(), "ECC config for BBT 1 \n"));
  SetBad(b);
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  ExpectTables(b, k227, true);
  b.Destroy();
}

// The partition members: two partitions (the second reaching the device's
// end, so that its two top logical blocks carry the tables); only the data
// blocks and the table blocks are programmed.
TEST(QjTable, PartitionMembersLayTheImageIntoThePartitions) {
  for (const Scheme& s : {k244, k272, k303}) {
    SCOPED_TRACE(s.name);
    SchemeBench b(Geometry::Tiny(64, 4, 8), 64);
    b.SetFeature("Hardware ECC", 0);
    Partitions(b, {{0, 19, 15}, {20, 63, 30}});
    b.Build(s.id);
    for (uint32_t blk : {15u, 19u, 50u, 61u}) EXPECT_EQ(b.host().disabled[1].count(blk), 1u) << blk;
    for (uint32_t blk : {0u, 14u, 20u, 49u, 62u, 63u}) EXPECT_EQ(b.host().disabled[1].count(blk), 0u) << blk;
    EXPECT_EQ(b.scheme()->BB_QueryStyle(), s.id == 244 ? 0 : 2);
    SetBad(b);
    ASSERT_FALSE(b.PowerUp().stop);
    b.Program();
    ExpectTables(b, s);
    b.ExpectBlocksAt({{kEveryDut, 0, 0},
                      {kEveryDut, 20, 20},
                      {kEveryDut, 49, 49},
                      {1, 2, 2},
                      {1, 3, 4},
                      {1, 14, 15},
                      {3, 1, 2},
                      {3, 14, 15},
                      {0, 14, 14}});
    b.ExpectBlocksBlank({{2, 15}, {2, 19}, {kEveryDut, 50}, {2, 61}});
    EXPECT_TRUE(b.Verify().empty());
    b.Destroy();
  }
}

// 244 checks start and length only: partitions out of order are laid as
// given, and overlapping ones are accepted.
TEST(QjTable, MpfKeepsItsUncheckedOrder) {
  SchemeBench b(Geometry::Tiny(64, 4, 8), 64);
  b.SetFeature("Hardware ECC", 0);
  Partitions(b, {{30, 39, 8}, {0, 29, 25}});
  b.Build(244);
  b.SetBadBlocks(0, {5});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  b.ExpectBlocksAt({{1, 5, 5}, {0, 5, 6}, {0, 24, 25}, {kEveryDut, 37, 37}});
  b.ExpectBlocksBlank({{1, 25}, {kEveryDut, 38}});
  b.Destroy();
  SchemeBench overlap(Geometry::Tiny(64, 4, 8), 64);
  overlap.SetFeature("Hardware ECC", 0);
  Partitions(overlap, {{0, 39, 30}, {20, 49, 20}});
  overlap.Build(244);
  overlap.Destroy();
}

// The V2 header holds the bit table's length: 00 04 00 00 for 4096 blocks;
// with 8192 blocks the table spans both sectors and a mark in the second
// half is read back from page offset 1056 on.
TEST(QjTable, V2LengthWordAndTheSecondSector) {
  for (uint32_t blocks : {4096u, 8192u}) {
    SCOPED_TRACE(blocks);
    SchemeBench b(Geometry{"big", blocks, 4, 2048, 64, 8, 80, 0}, 16);
    b.PadImage(blocks);
    Partitions(b, {{0, 15, 12}});
    b.Build(272);
    b.SetBadBlocks(0, {2, blocks - 100});
    ASSERT_FALSE(b.PowerUp().stop);
    b.Program();
    std::vector<uint8_t> hdr(kPageBytes, 0xFF);
    std::fill(hdr.begin(), hdr.begin() + 64, 0);
    hdr[0] = 'B', hdr[1] = 'B', hdr[2] = 'T';
    PutLe32(hdr, 12, blocks / 4);
    PutLe32(hdr, 16, 2);
    ExpectPage(b, 0, blocks - 1, 0, Sectors(hdr));
    ExpectPage(b, 0, blocks - 1, 1, Bits(Format::kBch18, {2, blocks - 100}));
    b.ExpectPageBytes(0, blocks - 1, 0, 12, {0x00, uint8_t(blocks / 1024), 0x00, 0x00});
    const uint32_t k = (blocks - 100) / 4;
    b.ExpectPageBytes(0, blocks - 1, 1, k + 32 * (k / 1024), {0xFC});

    b.SetFeature("bad block detection", 1);
    b.SetBadBlocks(0, {});
    const auto r = b.PowerUp();
    ASSERT_TRUE(r.scheme_map);
    EXPECT_EQ(r.map[2], 0x1);
    EXPECT_EQ(r.map[blocks - 100], 0x1);
    EXPECT_EQ(std::count(r.map.begin(), r.map.end(), 0), std::ptrdiff_t(blocks - 2));
    b.Destroy();
  }
}

// Devices programmed before: the marks come from page 1 of each socket's
// main block, or from the mirror when the main header lacks "BBT"; every
// block the table lists is handed back as bad but the block it was read
// from, the top blocks too; a fresh device among programmed ones is
// failed, naming the last table page taken.
TEST(QjTable, V2ReadsTablesBackAndRefusesMixedDevices) {
  for (const Scheme& s : {k272, k303}) {
    SCOPED_TRACE(s.name);
    SchemeBench b(Geometry::Tiny(64, 4, 8), 64);
    Partitions(b, {{0, 19, 15}, {20, 63, 30}});
    b.Build(s.id);
    SetBad(b);
    ASSERT_FALSE(b.PowerUp().stop);
    b.Program();

    b.SetFeature("bad block detection", 1);
    for (int d = 0; d < 4; ++d) b.SetBadBlocks(d, {});
    auto r = b.PowerUp();
    ASSERT_TRUE(r.scheme_map);
    EXPECT_EQ(r.scan_pages, 4);
    std::vector<uint8_t> want(64, 0);
    want[3] = 0x2;
    want[1] = 0x8;
    want[61] = 0x8;
    // The top blocks the tables list: DUT1's 62 (its table read from 63),
    // DUT0's and DUT3's 63 (theirs read from 62, where they went because
    // 63 is bad).
    want[62] = 0x2;
    want[63] = 0x1 | 0x8;
    EXPECT_EQ(r.map, want);
    EXPECT_TRUE(FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS).empty());

    // The read-back looks at the two top blocks only: DUT0 and DUT3 (top
    // block bad) were found at block 62 (index 3).  DUT2's main header
    // erased: its mirror is taken; DUT1's erased: its mirror lies on block
    // 61, so it is a fresh device.
    const bbmtest::Page erased(kPageBytes, 0xFF);
    b.SetDevicePage(1, 63, 0, erased);
    b.SetDevicePage(2, 63, 0, erased);
    r = b.PowerUp();
    ASSERT_TRUE(r.scheme_map);
    EXPECT_EQ(r.map[3], 0x0);
    EXPECT_EQ(r.map[61], 0x8);
    EXPECT_TRUE(Logged(b.host(), "Fresh and Reprogram devices are mixed 3"));
    const auto f = FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS);
    ASSERT_TRUE(OneFailureOn(f, 0x2));
    EXPECT_EQ(f[0].address, 0x4242u);

    // No socket carries a table: the scheme answers false.
    SchemeBench fresh(Geometry::Tiny(64, 4, 8), 64);
    Partitions(fresh, {{0, 19, 15}});
    fresh.SetFeature("bad block detection", 2);
    fresh.Build(s.id);
    EXPECT_FALSE(fresh.PowerUp().scheme_map);
    fresh.Destroy();
    b.Destroy();
  }
}

// 309 maps the table blocks but builds no table: the two top blocks stay
// out of the program list; 314 maps the partitions alone (no geometry
// check, no work space, marks at the job's position).
TEST(QjTable, Bch4AndBch8ProgramNoTable) {
  for (uint32_t id : {309u, 314u}) {
    SCOPED_TRACE(id);
    SchemeBench b(Geometry::Tiny(64, 4, 8), 64);
    Partitions(b, {{0, 19, 15}, {20, 39, 16}});
    if (id == 314) b.host().workspace_size = 16;
    b.Build(id);
    EXPECT_EQ(b.mark_offset(), id == 309 ? 48u : 0u);
    EXPECT_EQ(b.scheme()->BB_QueryStyle(), 0);
    EXPECT_EQ(b.host().disabled[1].count(63), 1u);
    EXPECT_EQ(b.host().disabled[1].count(62), 1u);
    SetBad(b);
    ASSERT_FALSE(b.PowerUp().stop);
    EXPECT_EQ(b.Phys(0, 63), id == 309 ? 62u : 0xFFFFFFFFu);
    EXPECT_EQ(b.Phys(3, 62), id == 309 ? 60u : 0xFFFFFFFFu);
    b.Program();
    b.ExpectBlocksAt({{kEveryDut, 20, 20}, {1, 3, 4}, {3, 35, 35}});
    for (int d = 0; d < 4; ++d) EXPECT_EQ(b.WrittenBlocks(d).count(kMain[d]), 0u);
    EXPECT_TRUE(b.Verify().empty());
    b.Destroy();
  }
  SchemeBench wide(Geometry{"4k", 64, 4, 4096, 224, 8, 8, 0}, 64);
  Partitions(wide, {{0, 19, 15}});
  wide.host().workspace_size = 16;
  wide.Build(314);
  wide.Destroy();
}

// Jobs the schemes refuse, each with its message.
TEST(QjTable, RefusedJobs) {
  struct Case {
    const char* what;
    uint32_t id;
    Geometry geo;
    std::vector<PartitionRow> rows;
    uint32_t workspace;
    bool hwEcc;
    uint32_t code;
    const char* msg;  // the message begins with it
  };
  const Geometry tiny = Geometry::Tiny(64, 4, 8);
  const Geometry big{"16k", 16384, 4, 2048, 64, 8, 8, 0};
  const Geometry page4k{"4k", 64, 4, 4096, 224, 8, 8, 0};
  const std::vector<PartitionRow> one = {{0, 19, 15}};
  const Case cases[] = {
      {"4 KiB pages", 227, page4k, {}, 0x8400, true, 553, "Not supported NAND GEOMETRY "},
      {"4 KiB pages", 244, page4k, one, 0x8400, true, 553, "Not supported NAND GEOMETRY "},
      {"4 KiB pages", 303, page4k, one, 0x8400, false, 553, "Not supported NAND GEOMETRY "},
      {"4 KiB pages", 309, page4k, one, 0x8400, false, 553, "Not supported NAND GEOMETRY "},
      {"one page", 272, big, one, 0x8400, false, 553,
       "Current only support BBT 1 page,Device block is 16384, page main area size is 2048\n"},
      {"one page",
       227,
       big,
       {},
       0x8400,
       true,
       553,
       "Current only support BBT 1 page,Device block is 16384, page main area size is 2048\n"},
      {"work space",
       227,
       tiny,
       {},
       0x83FF,
       true,
       545,
       "ECC config for BBT 0 \nWork Space not large enough, check Database !!!"},
      {"work space", 244, tiny, one, 0x83FF, true, 545,
       "ECC config for BBT 0 \nWork Space not large enough, check Database !!!"},
      {"work space", 272, tiny, one, 0x83FF, false, 545, "Work Space not large enough, check Database !!!"},
      {"work space", 309, tiny, one, 0x83FF, false, 545, "Work Space not large enough, check Database !!!"},
      {"Hardware ECC", 227, tiny, {}, 0x8400, false, 553, "Missing parameter: Hardware ECC"},
      {"end", 244, tiny, {{0, 65, 10}}, 0x8400, true, 553, "Partition End Address exceeds device size."},
      {"end", 314, tiny, {{0, 65, 10}}, 0x8400, false, 553, "Partition End Address exceeds device size."},
      {"start", 244, tiny, {{65, 63, 0}}, 0x8400, true, 553, "Partition Start Address is invalid value."},
      {"length", 244, tiny, {{10, 63, 60}}, 0x8400, true, 553, "Partition Length is invalid value."},
      {"order",
       272,
       tiny,
       {{20, 39, 10}, {0, 19, 10}},
       0x8400,
       false,
       553,
       "Partition 2 overlaps or precedes partition 1"},
      {"overlap",
       303,
       tiny,
       {{0, 19, 10}, {19, 39, 10}},
       0x8400,
       false,
       553,
       "Partition 2 overlaps or precedes partition 1"},
      {"past the device", 309, tiny, {{0, 64, 10}}, 0x8400, false, 553, "Partition 1 ends beyond the device"},
      {"length", 314, tiny, {{0, 9, 11}}, 0x8400, false, 553, "Partition 1 length 11 exceeds its 10 blocks."},
      // Fewer than two blocks kept from the data: every socket's data would
      // land on a table block.
      {"no room for the tables",
       227,
       Geometry::Tiny(64, 4, 1),
       {},
       0x8400,
       true,
       553,
       "BB: max allowed 1 leaves no blocks for the BB table."},
      {"image short of the tables", 272, tiny, one, 0x8400, false, 553,
       "The main table block (logical block 63) lies beyond the image's 16 blocks: the image must reach it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.id));
    SchemeBench b(c.geo);
    b.host().workspace_size = c.workspace;
    if (c.hwEcc) b.SetFeature("Hardware ECC", 0);
    Partitions(b, c.rows);
    const auto e = ErrorOf([&] { b.Build(c.id); });
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.msg.substr(0, std::string(c.msg).size()), c.msg);
  }
  // A partition after an unused one, before the list is touched.
  SchemeBench b(Geometry::Tiny(64, 4, 8));
  Partitions(b, {{0, 19, 10}});
  b.SetFeature("QMP Partition 3 Start", 30);
  b.SetFeature("QMP Partition 3 End", 39);
  const auto e = ErrorOf([&] { b.Build(272); });
  EXPECT_EQ(e.msg, "Partition 3 is used after unused partition 2.");
  EXPECT_TRUE(b.host().disabled[1].empty());
  // Every partition's attribute is required.
  SchemeBench noAttr(Geometry::Tiny(64, 4, 8));
  noAttr.SetPartitions({{0, 19, 10}});
  EXPECT_EQ(ErrorOf([&] { noAttr.Build(272); }).msg, "Missing parameter: QMP Partition 1 Attribute");
  // 244 passes an End equal to the device size and stops at mapping.
  SchemeBench atEnd(Geometry::Tiny(64, 4, 8), 64);
  atEnd.SetFeature("Hardware ECC", 0);
  Partitions(atEnd, {{0, 64, 10}});
  atEnd.Build(244);
  const auto a = ErrorOf([&] { atEnd.PowerUp(); });
  EXPECT_EQ(a.code, 32u);
  EXPECT_EQ(a.msg, "assert failed: endPart<m_dev_blocks");
}

// Sockets failed at power-up, the others mapped and programmed: data that
// would land on a table block, fewer than two good blocks for the tables,
// a partition short of good blocks.
TEST(QjTable, SocketFailuresAtPowerUp) {
  {
    // 227 with seven bad blocks under a reserve of eight: its last data
    // block would take the mirror's block.
    SchemeBench b(Geometry::Tiny(64, 4, 8), 64);
    b.SetFeature("Hardware ECC", 0);
    b.Build(227);
    b.SetBadBlocks(1, {10, 11, 12, 13, 14, 15, 16});
    ASSERT_FALSE(b.PowerUp().stop);
    EXPECT_TRUE(Logged(b.host(), "Data block 55 falls on the bad block table on DUT3 \n"));
    ASSERT_TRUE(OneFailureOn(b.host(), AlgorithmTypes::DEV_OP_ACCESS, 0x2));
    b.Destroy();
  }
  {
    // V2: a partition whose data reaches the tables' blocks on DUT0 only;
    // DUT2 with one bad block too many in partition 1.
    SchemeBench b(Geometry::Tiny(64, 4, 8), 64);
    Partitions(b, {{0, 9, 8}, {10, 63, 50}});
    b.Build(272);
    b.SetBadBlocks(0, {20, 21, 22});
    b.SetBadBlocks(2, {1, 2, 3});
    ASSERT_FALSE(b.PowerUp().stop);
    EXPECT_TRUE(Logged(b.host(), "Data block 59 falls on the bad block table on DUT4 \n"));
    EXPECT_TRUE(Logged(b.host(), "Not enough blocks in partition 0 on DUT2 \n"));
    const auto f = FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS);
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].mask | f[1].mask, 0x5);
    b.Program();
    b.ExpectBlocksAt({{1, 59, 59}, {3, 59, 59}});
    b.Destroy();
  }
  {
    // A socket with one good block (block 0) has no room for two copies.
    SchemeBench b(Geometry::Tiny(64, 4, 64), 64);
    Partitions(b, {{0, 0, 1}});
    b.Build(303);
    std::vector<uint32_t> bad;
    for (uint32_t blk = 1; blk < 64; ++blk) bad.push_back(blk);
    b.SetBadBlocks(3, bad);
    ASSERT_FALSE(b.PowerUp().stop);
    EXPECT_TRUE(Logged(b.host(), "Less than two good blocks for the bad block table on DUT1 \n"));
    b.Destroy();
  }
  {
    // Data in the two top logical blocks: the tables would replace it.
    SchemeBench b(Geometry::Tiny(64, 4, 8), 64);
    Partitions(b, {{0, 63, 63}});
    b.Build(272);
    ASSERT_FALSE(b.PowerUp().stop);
    EXPECT_TRUE(Logged(b.host(), "Data block 62 falls on the bad block table on DUT1 \n"));
    EXPECT_EQ(FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS).size(), 4u);
    b.Destroy();
  }
}

}  // namespace
