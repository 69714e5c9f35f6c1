// Scheme 156 on the scheme bench: partition styles and limits from the
// features, the placement per style and socket, the table pages byte for
// byte, the exchange of block 0 and the table block while programming, the
// read-back of the tables and the socket failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bbm/codec/TableCopyCodes.h"
#include "schemes/vendor/BBMgr_MixedStyleMPF.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"

using namespace bbmtest;
using testsupport::ErrorOf;
using testsupport::FailuresOf;
using testsupport::Logged;
using testsupport::OneFailureOn;

namespace {

constexpr uint32_t kAbsent = 0xFFFFFFFFu;

// A table page as the format defines it, over `image` (a socket's page):
// per 528-byte sector two bits per block (00 for the bad ones), byte 512 of
// sector 1 0x01, the signature in sector 0, the parity behind.
std::vector<uint8_t> TablePage(std::vector<uint8_t> page, uint32_t q, uint32_t mainBytes,
                               const std::vector<uint32_t>& bad, const char* signature) {
  std::memcpy(page.data() + 514, signature, 4);
  for (uint32_t j = 0; j < page.size() / 528; ++j) {
    uint8_t* s = page.data() + 528 * j;
    std::memset(s, 0xFF, 512);
    if (j == 1) s[512] = 0x01;
    const uint32_t u = q * 4 * mainBytes + 2048 * j;
    for (uint32_t b : bad)
      if (b >= u && b < u + 2048) s[(b - u) / 4] = uint8_t(s[(b - u) / 4] & ~(3u << (2 * ((b - u) % 4))));
    ecc::table::Rs10Sector(s, s + 518);
  }
  return page;
}

std::vector<uint8_t> ImagePageOf(SchemeBench& b, uint32_t blk, uint32_t page) {
  return std::vector<uint8_t>(b.ImagePage(blk, page), b.ImagePage(blk, page) + b.geo().page_bytes());
}

void SetStyle(SchemeBench& b, int n, uint32_t style) {
  b.SetFeature("QMP Partition " + std::to_string(n) + " Style", style);
}

}  // namespace

TEST(MixedStyleMPF, StylesAndLimitsFromTheFeatures) {
  struct Row {
    const char* label;
    std::vector<std::pair<std::string, uint32_t>> features;  // for partition 1: 0 .. 99, Length 90
    uint32_t style, maxBB;
    bool noPadding;
  };
  const Row rows[] = {
      {"attribute", {{"Attribute", 0x000A0081}}, 1, 10, true},
      {"attribute unset", {{"Attribute", 0xFFFFFFFF}}, 1, 10, false},
      {"style 1", {{"Style", 1}}, 1, 10, false},
      {"style 0", {{"Style", 0}}, 0, 99, false},
      {"style 3", {{"Style", 3}}, 3, 98, false},
      {"style over attribute", {{"Style", 2}, {"Attribute", 0x00050083}}, 2, 5, false},
      {"maxBB", {{"Style", 0}, {"maxBB", 7}}, 0, 7, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    SchemeBench b(Geometry::Tiny(128, 4, 8), 16);
    b.SetPartitions({{0, 99, 90}});
    for (const auto& f : r.features) b.SetFeature("QMP Partition 1 " + f.first, f.second);
    b.Build(156);
    auto* s = b.as<BBMgr_MixedStyleMPF>();
    EXPECT_EQ(s->m_dwPartitionStyle[0], r.style);
    EXPECT_EQ(s->m_dwPartitionMaxBB[0], r.maxBB);
    EXPECT_EQ(s->m_bNoPadding[0], r.noPadding);
    char line[200];
    std::snprintf(
        line, sizeof line,
        "Partition#0: start = 0x0, end = 0x63, length = 0x5A, (datafile start = #0) %sstyle = 0x%X, "
        "maxBB = #%u [IN BLOCK]\n",
        r.noPadding ? "NO PADDING " : "", r.style, r.maxBB);
    EXPECT_TRUE(Logged(b.host(), line)) << line;
    EXPECT_TRUE(Logged(
        b.host(),
        "style: 0x00, None; 0x01, skip bb; 0x02, BB map skip; 0x03, BB map none; other, not supportted!\n"));
    EXPECT_EQ(b.scheme()->BB_QueryStyle(), r.style >= 2 ? 2 : 0);
    EXPECT_EQ(b.scheme()->BBMDisturbBlankCheck(), r.style == 0 || r.style == 3);
  }
}

TEST(MixedStyleMPF, PartitionEndBeyondTheDeviceIsRefused) {
  for (uint32_t end : {64u, 65u}) {
    SchemeBench b(Geometry::Tiny(64, 4, 8), 16);
    b.SetPartitions({{0, end, 16}});
    const sim::HostException e = ErrorOf([&] { b.Build(156); });
    if (end == 64) {
      EXPECT_EQ(e.code, 0u) << e.msg;
    } else {
      EXPECT_EQ(e.code, 553u);
      EXPECT_EQ(e.msg, "Partition End Address exceeds device size.");
    }
  }
}

// 64 blocks: 0 .. 19 skip (16 blocks), 20 .. 27 block for block (8), the
// table partition 52 .. 63 skipping downwards (its data the image blocks
// 56 .. 63); image blocks 16 .. 19 and 28 .. 55 lie in no partition.
class MixedStyleLayout : public ::testing::Test {
 protected:
  MixedStyleLayout() : b(Geometry::Tiny(64, 4, 8), 64) {
    b.SetPartitions({{0, 19, 16}, {20, 27, 8}, {52, 63, 8}});
    SetStyle(b, 1, 1);
    SetStyle(b, 2, 0);
    SetStyle(b, 3, 2);
    b.Build(156);
    b.SetBadBlocks(0, {3, 60});
    b.SetBadBlocks(1, {22});
    b.SetBadBlocks(3, {63});
  }
  SchemeBench b;
};

TEST_F(MixedStyleLayout, PlacesEachStyleAndWritesTheTablePerSocket) {
  auto* s = b.as<BBMgr_MixedStyleMPF>();
  EXPECT_EQ(s->m_BBMapBlock, 63);
  EXPECT_EQ(s->m_BBTablepagesPerBlock, 1);
  EXPECT_EQ(s->m_BBTablepages, 8);
  for (uint32_t blk : {16u, 19u, 28u, 55u}) EXPECT_FALSE(b.host().BlockEnableGet(1, blk)) << blk;
  ASSERT_FALSE(b.PowerUp().stop);
  b.host().current_op = 3;
  b.Program();
  b.ExpectBlocksAt({{kEveryDut, 0, 0},
                    {0, 3, 4},
                    {0, 15, 16},
                    {1, 15, 15},
                    {kEveryDut, 20, 20},
                    {0, 22, 22},
                    {2, 22, 22}});
  // Block for block: DUT 1's bad block 22 receives nothing.
  b.ExpectBlocksBlank({{1, 22}});
  // Downwards from 63: DUT 0 around its bad 60, DUT 3 below its bad 63.
  const uint32_t phys[4][8] = {{55, 56, 57, 58, 59, 61, 62, 63},
                               {56, 57, 58, 59, 60, 61, 62, 63},
                               {56, 57, 58, 59, 60, 61, 62, 63},
                               {55, 56, 57, 58, 59, 60, 61, 62}};
  for (int d = 0; d < 4; ++d) {
    std::vector<uint32_t> bad(b.BadBlocks(d).begin(), b.BadBlocks(d).end());
    for (uint32_t i = 0; i < 8; ++i) {
      const uint32_t img = 56 + i, at = phys[d][i];
      SCOPED_TRACE("DUT " + std::to_string(d) + " image block " + std::to_string(img));
      for (uint32_t p = 1; p < 4; ++p) b.ExpectPageIsImage(d, at, p, img, p);
      const auto want = TablePage(ImagePageOf(b, img, 0), 0, 2048, bad, img == 63 ? "Bbt0" : "1tbB");
      ASSERT_NE(b.DevicePage(d, at, 0), nullptr);
      EXPECT_EQ(*b.DevicePage(d, at, 0), want);
    }
  }
  // Bad block 3 clears bits 6-7 of byte 0, 60 bits 0-1 of byte 15.
  EXPECT_EQ((*b.DevicePage(0, 63, 0))[0], 0x3F);
  EXPECT_EQ((*b.DevicePage(0, 63, 0))[15], 0xFC);
  b.host().current_op = 10;
  EXPECT_TRUE(b.Verify().empty());

  // The next power-up takes the bad blocks from the tables.
  b.SetFeature("bad block detection", 1);
  const PowerUpResult r = b.PowerUp();
  EXPECT_TRUE(r.scheme_map);
  EXPECT_EQ(r.scan_pages, 8);
  std::vector<uint8_t> want(64, 0);
  want[3] = want[60] = 1;
  want[22] = 2;
  want[63] = 8;
  EXPECT_EQ(r.map, want);
}

TEST_F(MixedStyleLayout, BlockZeroAndTheTableBlockExchangeTurnsOnlyWhileProgramming) {
  ASSERT_FALSE(b.PowerUp().stop);
  uint32_t phys[4];
  b.host().current_op = 3;
  b.scheme()->BlockNumTranslate(0, phys);
  EXPECT_EQ(phys[1], 63u);
  EXPECT_EQ(phys[3], 62u);
  b.scheme()->BlockNumTranslate(63, phys);
  EXPECT_EQ(phys[3], 0u);
  b.host().current_op = 13;
  b.scheme()->BlockNumTranslate(0, phys);
  EXPECT_EQ(phys[3], 0u);
  b.scheme()->BlockNumTranslate(63, phys);
  EXPECT_EQ(phys[3], 62u);
  // A block in no partition: its own number in a read, error 40 otherwise.
  b.scheme()->BlockNumTranslate(30, phys);
  EXPECT_EQ(phys[0], 30u);
  b.host().current_op = 3;
  EXPECT_EQ(ErrorOf([&] { b.scheme()->BlockNumTranslate(30, phys); }).code, 40u);
}

TEST_F(MixedStyleLayout, ReadSkipsTheGapsAndReturnsThePlacedBlocks) {
  ASSERT_FALSE(b.PowerUp().stop);
  b.host().current_op = 3;
  b.Program();
  b.host().current_op = 13;
  const std::vector<uint8_t> got = b.Read(0);
  const size_t bb = b.geo().block_bytes();
  for (uint32_t blk : {5u, 20u, 57u}) {
    SCOPED_TRACE(blk);
    EXPECT_TRUE(std::equal(b.image().begin() + long(blk * bb + b.geo().page_bytes()),
                           b.image().begin() + long((blk + 1) * bb),
                           got.begin() + long(blk * bb + b.geo().page_bytes())));
  }
  // Nothing is read for the gaps.
  EXPECT_TRUE(std::all_of(got.begin() + long(30 * bb), got.begin() + long(31 * bb),
                          [](uint8_t v) { return v == 0xFF; }));
}

TEST_F(MixedStyleLayout, PartitionLimitsFailSockets) {
  b.SetBadBlocks(2, {53, 54, 57, 58, 59});
  b.SetBadBlocks(1, {1, 2, 4, 5, 22});
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_TRUE(
      Logged(b.host(), "There are too many bad blocks(5) in partition#2 on DUT2, only #4 BB allowed\n"));
  // DUT 1's four in partition 0 are within its limit.
  EXPECT_FALSE(b.LogHas("on DUT1"));
  ASSERT_TRUE(OneFailureOn(b.host(), AlgorithmTypes::DEV_OP_BBSCAN, 0x4));
}

TEST(MixedStyleMPF, NoPaddingMovesTheLaterPartitionsData) {
  SchemeBench b(Geometry::Tiny(64, 4, 8), 24);
  b.SetPartitions({{0, 19, 16}, {20, 27, 8}});
  b.SetFeature("QMP Partition 1 Attribute", 0xFFFF0081);
  b.SetFeature("QMP Partition 2 maxBB", 2);
  b.Build(156);
  auto* s = b.as<BBMgr_MixedStyleMPF>();
  EXPECT_EQ(s->m_dwDataFileStartBlock[1], 16u);
  EXPECT_EQ(s->FindPartition(16), 1);
  EXPECT_EQ(s->FindPartition(23), 1);
  b.SetBadBlocks(2, {21});
  ASSERT_FALSE(b.PowerUp().stop);
  b.host().current_op = 3;
  b.Program();
  b.ExpectBlocksAt({{kEveryDut, 15, 15}, {kEveryDut, 16, 20}, {0, 17, 21}, {2, 17, 22}, {0, 23, 27}});
}

// 4096 blocks: a table copy reaches into sector 1, which carries no
// signature; the copies are read back whole.
TEST(MixedStyleMPF, ReadBackCoversEverySectorOfTheDevice) {
  SchemeBench b(Geometry::ThisBuild(), 16);
  b.SetPartitions({{0, 15, 16}, {4088, 4095, 8}});
  SetStyle(b, 2, 2);
  b.Build(156);
  auto* s = b.as<BBMgr_MixedStyleMPF>();
  EXPECT_EQ(s->m_BBTablepages, 8);
  int blk = 0, page = 0;
  ASSERT_TRUE(s->BB_TableQueryPage(3, blk, page));
  EXPECT_EQ(blk, 4091);
  EXPECT_EQ(page, 0);
  EXPECT_FALSE(s->BB_TableQueryPage(8, blk, page));

  const std::vector<uint8_t> erased(b.geo().page_bytes(), 0xFF);
  auto write = [&](int dut, const std::vector<uint32_t>& bad, bool sector1Sound) {
    for (uint32_t c = 0; c < 8; ++c) {
      std::vector<uint8_t> pg = TablePage(erased, 0, 2048, bad, c == 7 ? "Bbt0" : "1tbB");
      if (!sector1Sound) pg[528 + 520] ^= 1;
      b.SetDevicePage(dut, 4088 + c, 0, pg);
    }
  };
  for (int d = 0; d < 4; ++d) write(d, {}, true);
  write(1, {5, 3000}, true);
  b.SetFeature("bad block detection", 1);
  PowerUpResult r = b.PowerUp();
  ASSERT_TRUE(r.scheme_map);
  EXPECT_EQ(r.map[5], 2);
  EXPECT_EQ(r.map[3000], 2);
  EXPECT_EQ(std::count(r.map.begin(), r.map.end(), 0), 4094);
  EXPECT_EQ((*b.DevicePage(1, 4090, 0))[1], 0xF3);

  // Sector 1 unsound in every copy of DUT 3: no table is handed over.
  write(3, {}, false);
  b.SetFeature("bad block detection", 2);
  r = b.PowerUp();
  EXPECT_FALSE(r.scheme_map);
  // One sound copy of it is enough.
  std::vector<uint8_t> good = TablePage(erased, 0, 2048, {}, "1tbB");
  b.SetDevicePage(3, 4092, 0, good);
  EXPECT_TRUE(b.PowerUp().scheme_map);
}
