// Schemes 319 ("Skip BBT MPF BCH18 STM") and 323 ("Skip BBT MPF HD62ECC
// HCC") on the scheme bench: the partitions, the table block images of each
// socket byte for byte (signed BCH-18 pages, or the spare signature and the
// block markers), the blocks 323 maps itself, the read-back, the socket
// failures and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "schemes/skiptable/BBMgr_Skip_BBT_MPF_HD62ECC_HCC.h"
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
using namespace tablepages;

namespace {

void Partitions(SchemeBench& b, const std::vector<PartitionRow>& rows) {
  b.SetPartitions(rows);
  for (int p = 1; p <= 16; ++p) b.SetFeature("QMP Partition " + std::to_string(p) + " Attribute", 0);
}

// The signature page of 319 as its format lists it, before the ECC.
std::vector<uint8_t> StmSignature(bool mirror) {
  std::vector<uint8_t> p(kPageBytes, 0xFF);
  const char* pat = mirror ? "1tbB" : "Bbt0";
  std::copy(pat, pat + 4, p.begin());
  p[4] = 0x01;
  std::fill(p.begin() + 5, p.begin() + 8, 0x00);
  std::fill(p.begin() + 8, p.begin() + 16, 0x10);
  std::fill(p.begin() + 16, p.begin() + 20, 0x20);
  std::fill(p.begin() + 20, p.begin() + 84, 0x00);
  const char tool[] = "STM NAND Tools (0.6.0)";
  std::copy(tool, tool + 22, p.begin() + 20);
  return Sectors(p);
}

const std::vector<uint8_t> kMarker = {0x85, 0x19, 0x03, 0x20, 0x08, 0x00, 0x00, 0x00};

// 319: partition 0 of 16 blocks with a reserve of four; the tables on the
// highest good blocks; partition 0's six-block run and the last four blocks
// checked per socket.
TEST(StmTable, SignedTablesOnTheHighestGoodBlocks) {
  SchemeBench b(Geometry::ThisBuild(), 16);
  b.PadImage(4096);
  Partitions(b, {{0, 15, 12}});
  b.Build(319);
  EXPECT_EQ(b.host().disabled[1].count(12), 1u);
  EXPECT_EQ(b.host().disabled[1].count(4093), 1u);
  EXPECT_EQ(b.host().disabled[1].count(4094), 0u);
  // Runs of 2, 6, 4 and 1 good blocks pass; 2, 5, 5 and 1 do not.
  const std::vector<uint32_t> bad[4] = {{4095}, {2, 9, 14}, {2, 8, 14}, {4092, 4093, 4094}};
  const uint32_t main[4] = {4094, 4095, 4095, 4095}, mirror[4] = {4093, 4094, 4094, 4091};
  for (int d = 0; d < 4; ++d) b.SetBadBlocks(d, bad[d]);
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_TRUE(Logged(b.host(), "Bootloader partition don't have six contiguous good blocks!"));
  EXPECT_TRUE(Logged(b.host(), "Reject NAND as more than 2 blocks are bad among blocks 4092-4095, for BBT!"));
  const auto f = FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS);
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].mask, 0x4);
  EXPECT_EQ(f[1].mask, 0x8);
  b.SetActiveDuts(0xF);
  b.Program();
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE(d);
    EXPECT_EQ(b.Phys(d, 4095), main[d]);
    EXPECT_EQ(b.Phys(d, 4094), mirror[d]);
    const auto table = Sectors(TableBits(bad[d]));
    ExpectPage(b, d, main[d], 0, table);
    ExpectPage(b, d, mirror[d], 0, table);
    ExpectPage(b, d, main[d], 63, StmSignature(false));
    ExpectPage(b, d, mirror[d], 63, StmSignature(true));
    EXPECT_TRUE(b.Programmed(d, main[d], 30));  // the other pages go out erased
  }
  b.ExpectBlocksAt({{kEveryDut, 0, 0}, {1, 2, 3}, {1, 11, 13}, {0, 11, 11}});
  b.ExpectBlocksBlank({{0, 12}, {1, 14}, {0, 4000}});
  EXPECT_TRUE(b.Verify().empty());

  // Read back: each socket's table from the highest of its last four
  // blocks whose signature page carries either signature.
  b.SetFeature("bad block detection", 1);
  for (int d = 0; d < 4; ++d) b.SetBadBlocks(d, {});
  auto r = b.PowerUp();
  ASSERT_TRUE(r.scheme_map);
  std::vector<uint8_t> want(4096, 0);
  for (int d = 0; d < 4; ++d)
    for (uint32_t blk : bad[d]) want[blk] = uint8_t(want[blk] | (1u << d));
  EXPECT_EQ(r.map, want);
  // DUT1's signature pages erased: a fresh device, named with the index of
  // the last table page taken (DUT0's, in block 4094).
  b.SetActiveDuts(0xF);
  b.SetDevicePage(1, 4095, 63, bbmtest::Page(kPageBytes, 0xFF));
  b.SetDevicePage(1, 4094, 63, bbmtest::Page(kPageBytes, 0xFF));
  r = b.PowerUp();
  EXPECT_TRUE(Logged(b.host(), "Fresh and Reprogram devices are mixed 3"));
  uint32_t mixed = 0;
  for (const auto& f : FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS))
    if (f.address == 0x4242) mixed |= f.mask;
  EXPECT_EQ(mixed, 0x2u);
  b.Destroy();
}

// 323: every block of the file system programmed: data blocks with the
// marker in their page 0 (the image itself untouched), tails on the blocks
// up to the partition's end, the blocks behind the last partition and the
// free ones of the last four with a marker page; gaps below the last
// partition and bad blocks left out.
TEST(StmTable, HccMarksEveryBlockOfTheFileSystem) {
  SchemeBench b(Geometry::Tiny(64, 4, 8), 64);
  Partitions(b, {{0, 19, 15}, {25, 49, 20}});
  b.SetFeature("Spare area size in data file", 12);
  b.Build(323);
  const std::vector<uint32_t> bad[4] = {{3, 17}, {61}, {55, 63}, {}};
  for (int d = 0; d < 4; ++d) b.SetBadBlocks(d, bad[d]);
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  EXPECT_TRUE(b.Verify().empty());
  // The maps: DUT0's tail 15..19 on 16, (17 bad), 18, 19 and one left over.
  const uint32_t tail0[5] = {16, 0, 18, 19, 0};
  for (uint32_t e = 15; e <= 19; ++e) EXPECT_EQ(b.Phys(0, e), tail0[e - 15]) << e;
  EXPECT_EQ(b.Phys(3, 15), 15u);
  EXPECT_EQ(b.Phys(3, 22), 0xFFFFFFFFu);
  EXPECT_EQ(b.Phys(2, 55), 0u);
  EXPECT_EQ(b.Phys(2, 56), 56u);
  const uint32_t main[4] = {63, 63, 62, 63}, mirror[4] = {62, 62, 61, 62};
  std::vector<uint8_t> markerPage(kPageBytes, 0xFF);
  std::copy(kMarker.begin(), kMarker.end(), markerPage.begin() + 2060);
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE(d);
    EXPECT_EQ(b.Phys(d, 63), main[d]);
    EXPECT_EQ(b.Phys(d, 62), mirror[d]);
    for (bool m : {false, true}) {
      std::vector<uint8_t> table = TableBits(bad[d]);
      const char* pat = m ? "1tbB" : "Bbt0";
      std::copy(pat, pat + 4, table.begin() + 2060);
      table[2064] = 0x01;
      ExpectPage(b, d, m ? mirror[d] : main[d], 0, table);
      EXPECT_TRUE(b.Programmed(d, m ? mirror[d] : main[d], 2));
    }
  }
  // Data blocks: page 0 with the marker, the other pages the image's.
  std::vector<uint8_t> data0(b.ImagePage(1, 0), b.ImagePage(1, 0) + kPageBytes);
  std::copy(kMarker.begin(), kMarker.end(), data0.begin() + 2060);
  ExpectPage(b, 3, 1, 0, data0);
  b.ExpectPageIsImage(3, 1, 1, 1, 1);
  b.ExpectPageBytes(0, 4, 0, 2060, kMarker);
  b.ExpectPageBytes(0, 40, 0, 2060, kMarker);
  EXPECT_EQ(b.ImagePage(1, 0)[2060], 0xFF);
  // Marker pages: tails, behind the last partition, the free ones of the last four.
  for (const auto& at : std::vector<std::pair<int, uint32_t>>{
           {0, 16}, {0, 18}, {3, 19}, {3, 45}, {3, 50}, {3, 59}, {3, 60}, {3, 61}, {1, 60}, {2, 60}})
    ExpectPage(b, at.first, at.second, 0, markerPage);
  b.ExpectBlocksBlank({{0, 17}, {2, 55}, {1, 61}, {kEveryDut, 22}, {3, 20}});
  for (int d = 0; d < 4; ++d) b.ExpectPageBlank(d, 16, 1);

  // Read back with the signature at data + 12; elsewhere nothing is found.
  b.SetFeature("bad block detection", 2);
  for (int d = 0; d < 4; ++d) b.SetBadBlocks(d, {});
  auto r = b.PowerUp();
  ASSERT_TRUE(r.scheme_map);
  EXPECT_EQ(r.scan_pages, 5);  // four, and the one the algorithm reads before it stops
  std::vector<uint8_t> want(64, 0);
  for (int d = 0; d < 4; ++d)
    for (uint32_t blk : bad[d]) want[blk] = uint8_t(want[blk] | (1u << d));
  EXPECT_EQ(r.map, want);
  b.SetFeature("Spare area size in data file", 16);
  b.scheme()->Initialize();
  EXPECT_FALSE(b.PowerUp().scheme_map);
  b.Destroy();
}

// Sockets failed at power-up, the others mapped: image data on the table
// blocks (323: anywhere in the last four), a partition short of good blocks.
TEST(StmTable, SocketFailuresAtPowerUp) {
  {
    SchemeBench b(Geometry::Tiny(64, 4, 8), 64);
    Partitions(b, {{0, 63, 60}});
    b.Build(319);
    b.SetBadBlocks(0, {5, 6, 7});
    b.SetBadBlocks(1, {1, 2, 3, 4, 5});
    ASSERT_FALSE(b.PowerUp().stop);
    EXPECT_TRUE(Logged(b.host(), "Not enough blocks in partition 0 on DUT3 \n"));
    EXPECT_TRUE(Logged(b.host(), "Data block 59 falls on the bad block table on DUT4 \n"));
    b.Destroy();
  }
  {
    SchemeBench b(Geometry::Tiny(64, 4, 8), 64);
    Partitions(b, {{0, 63, 61}});
    b.SetFeature("Spare area size in data file", 12);
    b.Build(323);
    ASSERT_FALSE(b.PowerUp().stop);
    EXPECT_TRUE(Logged(b.host(), "Data block 60 falls on the bad block table on DUT2 \n"));
    EXPECT_EQ(FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS).size(), 4u);
    b.Destroy();
  }
}

TEST(StmTable, RefusedJobs) {
  struct Case {
    uint32_t id;
    Geometry geo;
    std::vector<PartitionRow> rows;
    uint32_t spare_feature;  // "Spare area size in data file"; ~0 = missing
    uint32_t workspace;
    uint32_t code;
    const char* msg;
  };
  const Geometry tiny = Geometry::Tiny(64, 4, 8);
  const std::vector<PartitionRow> one = {{0, 19, 15}};
  // Blocks whose eight images (and 323's marker page) need more than the
  // schemes' floors of 0x110000 and 0x200000 bytes.
  const Geometry deep = Geometry::Tiny(64, 128, 8);
  const Geometry wide = Geometry{"4k", 64, 64, 4096, 224, 8, 8, 0};
  const uint32_t deepRoom = 8 * deep.block_bytes(), wideRoom = 8 * wide.block_bytes() + wide.page_bytes();
  // clang-format off
  const Case cases[] = {
      {319, Geometry{"4k", 64, 4, 4096, 224, 8, 8, 0}, one, 12, 1u << 21, 553,
       "Pages of 4096 + 224 bytes are not supported, only 2048 + 64."},
      {323, Geometry::Small512(), one, 12, 1u << 21, 553,
       "Pages of 512 + 16 bytes are not supported, the spare area needs 20 bytes."},
      {319, Geometry{"16k", 16384, 4, 2048, 64, 8, 8, 0}, one, 12, 1u << 21, 553,
       "Current only support BBT 1 page,Device block is 16384, page main area size is 2048\n"},
      {319, tiny, {{0, 19, 10}, {10, 29, 10}}, 12, 1u << 21, 553,
       "Partition 2 overlaps or precedes partition 1"},
      {323, tiny, {{0, 70, 10}}, 12, 1u << 21, 553, "Partition End Address exceeds device size."},
      {323, tiny, one, ~0u, 1u << 21, 553, "Missing parameter: Spare area size in data file"},
      {323, tiny, one, 61, 1u << 21, 553,
       "Spare area size in data file 61 puts the signature outside the page."},
      {319, tiny, one, 12, 0x10FFFF, 545, "Work Space not large enough, check Database !!!"},
      {323, tiny, one, 12, 0x1FFFFF, 545, "Work Space not large enough, check Database !!!"},
      {319, deep, one, 12, deepRoom - 1, 545, "Work Space not large enough, check Database !!!"},
      {323, wide, one, 12, wideRoom - 1, 545, "Work Space not large enough, check Database !!!"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msg);
    SchemeBench b(c.geo);
    b.PadImage(c.geo.dev_blocks);  // the image reaches the table blocks
    Partitions(b, c.rows);
    if (c.spare_feature != ~0u) b.SetFeature("Spare area size in data file", c.spare_feature);
    b.host().workspace_size = c.workspace;
    const auto e = ErrorOf([&] { b.Build(c.id); });
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.msg.substr(0, std::string(c.msg).size()), c.msg);
  }
  // Exactly the room taken passes.
  const struct {
    uint32_t id;
    Geometry geo;
    uint32_t workspace;
  } fits[] = {{319, tiny, 0x110000}, {323, tiny, 0x200000}, {319, deep, deepRoom}, {323, wide, wideRoom}};
  for (const auto& f : fits) {
    SCOPED_TRACE(f.workspace);
    SchemeBench b(f.geo, 64);
    Partitions(b, one);
    b.SetFeature("Spare area size in data file", 12);
    b.host().workspace_size = f.workspace;
    EXPECT_EQ(ErrorOf([&] { b.Build(f.id); }).code, 0u);
    b.Destroy();
  }
}

}  // namespace
