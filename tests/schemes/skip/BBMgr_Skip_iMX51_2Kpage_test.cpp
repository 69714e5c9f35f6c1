// Scheme 197 ("Skip_iMX51_2Kpage") on the scheme bench: partitions in
// bytes choose the programmed blocks, and the two bad-block-table pages go
// onto the last good blocks.
#include <gtest/gtest.h>

#include "bbm/codec/ImxBch.h"
#include "schemes/skip/BBMgr_Skip_iMX51_2Kpage.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"

using bbmtest::Geometry;
using bbmtest::SchemeBench;
using testsupport::ErrorOf;
using testsupport::Range;

namespace {

void SetBytePartitions(SchemeBench& b, const std::vector<std::array<uint32_t, 3>>& rows) {
  b.SetFeature("SMP Partition Number", uint32_t(rows.size()));
  for (size_t p = 0; p < rows.size(); ++p) {
    const std::string n = "SMP Partition " + std::to_string(p + 1);
    b.SetFeature(n + " Start", rows[p][0]);
    b.SetFeature(n + " End", rows[p][1]);
    b.SetFeature(n + " Length", rows[p][2]);
  }
}

std::set<uint32_t> Union(std::set<uint32_t> a, const std::set<uint32_t>& b) {
  a.insert(b.begin(), b.end());
  return a;
}

// The table page of a socket: bits bytes, then the record and its code.
std::vector<uint8_t> TablePage(const std::vector<uint8_t>& bits, bool main) {
  static const uint8_t t0[8] = {0x31, 0x74, 0x62, 0x42, 0x01, 0xFF, 0xFF, 0xFF};
  static const uint8_t t1[8] = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF, 0xFF};
  std::vector<uint8_t> p(2112, 0xFF);
  std::copy(bits.begin(), bits.end(), p.begin());
  std::copy(main ? t1 : t0, (main ? t1 : t0) + 8, p.begin() + 512);
  ecc::ImxBch8().Encode(p.data(), &p[520]);
  return p;
}

TEST(SkipImx51, PartitionsInBytesChooseTheProgrammedBlocks) {
  SchemeBench b(Geometry::ThisBuild(), 4);
  b.PadImage(4096);
  SetBytePartitions(b, {{0, 0x01FFFFFF, 0x00A00000}});
  b.Build(197);
  EXPECT_EQ(b.host().disabled[1], Union(Range(80, 255), Range(256, 4093)));
  b.Destroy();
}

// A partition whose length reaches past its end: its data blocks are
// programmed past the end (the map ignores the partitions), and the final
// disabling starts after the data.  Partition 1: blocks 0..9, 15 data blocks.
TEST(SkipImx51, DataRunningPastThePartitionsEnd) {
  SchemeBench b(Geometry::ThisBuild(), 24);
  b.PadImage(4096);
  SetBytePartitions(b, {{0, 1310719, 1966080}});
  b.Build(197);
  EXPECT_EQ(b.host().disabled[1], Range(15, 4093));
  b.SetBadBlocks(1, {3});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  b.ExpectBlocksAt({{0, 14, 14}, {1, 2, 2}, {1, 3, 4}, {1, 14, 15}});
  b.ExpectBlocksBlank({{0, 15}, {1, 16}});
  EXPECT_TRUE(b.Verify().empty());
  b.Destroy();
}

// On a device of 2048 blocks (all of which the table describes): the table
// blocks on the last good blocks, two bits per bad block in both copies.
TEST(SkipImx51, TablePagesPerSocket) {
  SchemeBench b(Geometry{"2048 blocks of 4 pages", 2048, 4, 2048, 64, 8, 40, 0}, 4);
  b.PadImage(2048);
  SetBytePartitions(b, {{0, 4 * 2048 * 10 - 1, 4 * 2048 * 3}});
  b.Build(197);
  b.SetBadBlocks(0, {5, 6, 7, 2047});
  b.SetBadBlocks(1, {4});
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_EQ(b.Phys(0, 2047), 2046u);
  EXPECT_EQ(b.Phys(0, 2046), 2045u);
  EXPECT_EQ(b.Phys(2, 2046), 2046u);
  EXPECT_EQ(b.Phys(1, 3), 3u);
  EXPECT_EQ(b.Phys(1, 4), 5u);
  b.Program();
  std::vector<uint8_t> bits0(512, 0xFF), bits1(512, 0xFF), bits2(512, 0xFF);
  bits0[1] = 0x03;    // blocks 5..7 bad, 4 good
  bits0[511] = 0x3F;  // block 2047
  bits1[1] = 0xFC;    // block 4
  b.ExpectPageBytes(0, 2045, 0, 0, TablePage(bits0, false));
  b.ExpectPageBytes(0, 2046, 0, 0, TablePage(bits0, true));
  b.ExpectPageBytes(1, 2046, 0, 0, TablePage(bits1, false));
  b.ExpectPageBytes(1, 2047, 0, 0, TablePage(bits1, true));
  b.ExpectPageBytes(2, 2047, 0, 0, TablePage(bits2, true));
  // Image blocks 0..2 carry the partition's data; 3..9 are left out.
  b.ExpectBlocksAt({{1, 0, 0}, {1, 2, 2}});
  b.ExpectBlocksBlank({{1, 3}, {1, 5}, {0, 9}});
  EXPECT_TRUE(b.Verify().empty());

  // A second power-up without bad blocks: every bit good again.
  b.EraseAll();
  b.SetBadBlocks(0, {});
  b.SetBadBlocks(1, {});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  b.ExpectPageBytes(0, 2047, 0, 0, TablePage(bits2, true));
  b.Destroy();
}

TEST(SkipImx51, Refusals) {
  struct Case {
    const char* label;
    std::vector<std::array<uint32_t, 3>> rows;
    Geometry geo;
    uint32_t code;
  };
  const Case cases[] = {
      {"no partition", {}, Geometry::ThisBuild(), 553},
      {"end beyond the device", {{0, 4096u * 131072u - 1u + 131072u, 0}}, Geometry::ThisBuild(), 553},
      {"17 partitions", std::vector<std::array<uint32_t, 3>>(17, {0, 131071, 0}), Geometry::ThisBuild(), 553},
      {"page of 512 bytes", {{0, 16383, 0}}, Geometry::Small512(), 40},
  };
  for (const Case& c : cases) {
    SchemeBench b(c.geo);
    SetBytePartitions(b, c.rows);
    EXPECT_EQ(ErrorOf([&] { b.Build(197); }).code, c.code) << c.label;
  }
}

// A bad block beyond the 2048 blocks the table describes fails its socket
// only (DUT2 and DUT1 here): the line names socket and block, the other
// sockets get their tables and the image.
TEST(SkipImx51, BadBlockBeyondTheTableFailsItsSocketOnly) {
  SchemeBench b(Geometry::ThisBuild(), 4);
  b.PadImage(4096);
  SetBytePartitions(b, {{0, 0x01FFFFFF, 0x00A00000}});
  b.Build(197);
  b.SetBadBlocks(2, {3, 2048, 4000});
  b.SetBadBlocks(0, {5});
  b.SetBadBlocks(1, {4095});
  const auto r = b.PowerUp();
  EXPECT_FALSE(r.stop);
  EXPECT_TRUE(testsupport::Logged(
      b.host(), "Bad block 2048 on Skt2 lies beyond the 2048 blocks the bad-block table describes."));
  EXPECT_FALSE(b.LogHas("Bad block 4000"));  // one line per socket
  const auto f = testsupport::FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS);
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].mask, 0x02);
  EXPECT_EQ(f[1].mask, 0x04);
  EXPECT_TRUE(b.LogHas("Bad block 4095 on Skt3"));
  b.Program();
  std::vector<uint8_t> bits0(512, 0xFF), bits3(512, 0xFF);
  bits0[1] = 0xF3;  // block 5
  b.ExpectPageBytes(0, 4094, 0, 0, TablePage(bits0, false));
  b.ExpectPageBytes(0, 4095, 0, 0, TablePage(bits0, true));
  b.ExpectPageBytes(3, 4095, 0, 0, TablePage(bits3, true));
  b.ExpectBlocksAt({{0, 0, 0}, {0, 2, 2}, {3, 2, 2}});
  EXPECT_TRUE(b.WrittenBlocks(1).empty());
  EXPECT_TRUE(b.WrittenBlocks(2).empty());
  b.Destroy();
}

}  // namespace
