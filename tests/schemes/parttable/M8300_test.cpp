// The M8300 partition scheme (117): the signature page and each socket's
// bad-block page on its highest good block in the controller's sector
// layout with their BCH-4 codes (against the known check bytes and pages
// worked out here), the four-in-a-row refusal, the table block walk, a data
// block on the table block and the refusals.
#include <gtest/gtest.h>

#include "bbm/codec/TableCodes.h"
#include "schemes/parttable/BBMgr_M8300_MPF_BBT.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"
#include "tests/schemes/parttable/GmpfTestSupport.h"

using bbmtest::Geometry;
using bbmtest::Page;
using bbmtest::PartitionRow;
using bbmtest::SchemeBench;
using testsupport::ErrorOf;
using testsupport::FailuresOf;
using testsupport::Logged;
using testsupport::OneFailureOn;

namespace {

void Smp(SchemeBench& b, const std::vector<PartitionRow>& rows) {
  b.SetPartitions(rows, "SMP Partition %d Start", "SMP Partition %d End", "SMP Partition %d Length");
}

using Bytes = std::vector<uint8_t>;

// Data byte i of a table page lies at i + 7 (i / 512); the codes of the
// sectors at 519 k + 512, the free spare's at 2105.
uint32_t At(uint32_t i) { return i + 7 * (i / 512); }
void Codes(Page& p) {
  for (uint32_t k = 0; k < 4; ++k) ecc::table::Bch4Code7(&p[519 * k], 512, &p[519 * k + 512]);
  ecc::table::Bch4Code7(&p[2076], 29, &p[2105]);
}
Page SignaturePage() {
  Page p(2112, 0xFF);
  p[At(3)] = 0x00;
  p[At(28)] = p[At(29)] = 0xBB;
  p[At(30)] = p[At(31)] = 0xAC;
  Codes(p);
  return p;
}
Page BadBlockPage(const std::set<uint32_t>& bad) {
  Page p(2112, 0xFF);
  for (uint32_t b : bad)
    if (b < 1024) p[At(2 * b + 1)] = 0x3F;
  p[2084] = p[2085] = 0xBB;
  p[2086] = p[2087] = 0xAC;
  Codes(p);
  return p;
}
Bytes Slice(const Page& p, uint32_t at, uint32_t n) { return Bytes(p.begin() + at, p.begin() + at + n); }

TEST(M8300, TablePagesOnTheHighestGoodBlock) {
  SchemeBench b(Geometry::Tiny(2048, 4, 16), 16);
  Smp(b, {{0, 9, 4}, {10, 2039, 8}});
  b.PadImage(2048);
  b.Build(117);
  const std::set<uint32_t> bad[4] = {{}, {2047}, {255, 256, 1500, 2045}, {3, 12}};
  gmpftest::SetBadPerDut(b, bad);
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  const uint32_t tableAt[4] = {2047, 2046, 2047, 2047};
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE(d);
    EXPECT_EQ(b.Phys(d, 2047), tableAt[d]);
    ASSERT_NE(b.DevicePage(d, tableAt[d], 0), nullptr);
    EXPECT_EQ(*b.DevicePage(d, tableAt[d], 0), SignaturePage());
    ASSERT_NE(b.DevicePage(d, tableAt[d], 1), nullptr);
    EXPECT_EQ(*b.DevicePage(d, tableAt[d], 1), BadBlockPage(bad[d]));
  }
  // The known check bytes: the signature page's sectors and free spare, and
  // the bad-block page of a socket without bad blocks.
  const Page& sig = *b.DevicePage(0, 2047, 0);
  EXPECT_EQ(Slice(sig, 512, 7), (Bytes{0x9E, 0x4B, 0x78, 0x80, 0x5E, 0x19, 0xA0}));
  for (uint32_t k = 1; k < 4; ++k)
    EXPECT_EQ(Slice(sig, 519 * k + 512, 7), (Bytes{0xD7, 0xEC, 0x33, 0xC6, 0x69, 0x53, 0x80}));
  EXPECT_EQ(Slice(sig, 2105, 7), (Bytes{0x13, 0x42, 0xA4, 0x88, 0xA1, 0x01, 0xD0}));
  const Page& clean = *b.DevicePage(0, 2047, 1);
  EXPECT_EQ(Slice(clean, 512, 7), (Bytes{0xD7, 0xEC, 0x33, 0xC6, 0x69, 0x53, 0x80}));
  EXPECT_EQ(Slice(clean, 2076, 36),
            (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xBB, 0xBB, 0xAC, 0xAC,
                   0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                   0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x1E, 0x86, 0xEC, 0x1F, 0x84, 0x90}));
  // Blocks 255 and 256: the entry bytes at the end of sector 0 and the
  // start of sector 1; 1500 has no entry.
  const Page& p2 = *b.DevicePage(2, 2047, 1);
  EXPECT_EQ(p2[510], 0xFF);
  EXPECT_EQ(p2[511], 0x3F);
  EXPECT_EQ(p2[519], 0xFF);
  EXPECT_EQ(p2[520], 0x3F);
  // The partition map skips bad blocks inside each partition.
  EXPECT_EQ(b.Phys(3, 3), 4u);
  EXPECT_EQ(b.Phys(3, 12), 13u);
  EXPECT_TRUE(b.Verify().empty());
}

TEST(M8300, SixteenBitPagesAreStoredWordSwapped) {
  SchemeBench b(gmpftest::Tiny16(), 64);
  Smp(b, {{0, 9, 4}});
  b.Build(117);
  b.SetBadBlocks(1, {2});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  Page sig = SignaturePage(), table = BadBlockPage({2});
  gmpftest::Swap16(sig);
  gmpftest::Swap16(table);
  EXPECT_EQ((*b.DevicePage(0, 63, 0))[2], 0x00);
  EXPECT_EQ(*b.DevicePage(0, 63, 0), sig);
  EXPECT_EQ(*b.DevicePage(1, 63, 1), table);
}

TEST(M8300, FourBadBlocksInARowAndTheTableBlockWalk) {
  {
    SchemeBench b(Geometry::Tiny(64, 4, 8), 64);
    Smp(b, {{0, 9, 4}, {10, 49, 8}});
    b.Build(117);
    b.SetBadBlocks(1, {20, 21, 22});
    b.SetBadBlocks(2, {30, 31, 32, 33});
    b.host().fail_policy = [](const sim::SocketFailure&) { return false; };
    EXPECT_TRUE(b.PowerUp().stop);
    EXPECT_TRUE(Logged(b.host(), "There are 4 bad blocks straight on SKT 2 \n"));
    EXPECT_FALSE(Logged(b.host(), "There are 4 bad blocks straight on SKT 3 \n"));
    ASSERT_TRUE(OneFailureOn(b.host(), AlgorithmTypes::DEV_OP_ACCESS, 0x4));
  }
  // When the host goes on, the maps are built; the four top blocks bad put
  // the table below them, with the line.
  SchemeBench b(Geometry::Tiny(64, 4, 8), 64);
  Smp(b, {{0, 9, 4}, {10, 49, 8}});
  b.Build(117);
  b.SetBadBlocks(0, {60, 61, 62, 63});
  b.SetBadBlocks(3, {62, 63});
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_TRUE(Logged(b.host(), "There are 4 bad blocks straight on SKT 4 \n"));
  EXPECT_TRUE(Logged(b.host(), "There is no block for the bad block table on SKT 4. \n"));
  EXPECT_FALSE(Logged(b.host(), "There is no block for the bad block table on SKT 1. \n"));
  EXPECT_EQ(b.Phys(0, 63), 59u);
  EXPECT_EQ(b.Phys(3, 63), 61u);
  EXPECT_EQ(b.Phys(1, 63), 63u);
}

TEST(M8300, ADataBlockOnTheTableBlockFailsTheSocket) {
  SchemeBench b(Geometry::Tiny(64, 4, 8), 64);
  Smp(b, {{0, 9, 4}, {10, 63, 50}});
  b.Build(117);
  b.SetBadBlocks(0, {15, 25, 35, 45});
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_TRUE(Logged(b.host(), "BB-Table block 63 holds data of partition 1 on SKT 4 \n"));
  ASSERT_TRUE(OneFailureOn(b.host(), AlgorithmTypes::DEV_OP_ACCESS, 0x1));
}

TEST(M8300, Refusals) {
  struct Case {
    const char* what;
    Geometry g;
    std::vector<PartitionRow> parts;
    uint32_t markerOffset;  // 0: none
    std::string msg;
  };
  // clang-format off
  const Case cases[] = {
      {"512-byte pages", gmpftest::Tiny512(), {{0, 9, 4}}, 0,
       "BBMgr_M8300_MPF_BBT does not take 512 + 16-byte pages"},
      {"end beyond the device", Geometry::Tiny(64, 4, 8), {{0, 65, 4}}, 0,
       "Partition End Address exceeds device size."},
      {"partitions out of order", Geometry::Tiny(64, 4, 8), {{20, 29, 4}, {0, 9, 4}}, 0, ""},
      {"marker offset past the spare", Geometry::Tiny(64, 4, 8), {{0, 9, 4}}, 200, "Bad Block Marker Offset"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SchemeBench b(c.g, 4);
    Smp(b, c.parts);
    if (c.markerOffset) {
      b.SetFeature("Special BB Mark Valid", 1);
      b.SetFeature("Bad Block Marker Offset", c.markerOffset);
    }
    const auto e = ErrorOf([&] { b.Build(117); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_NE(e.msg.find(c.msg), std::string::npos) << e.msg;
  }
}

}  // namespace
