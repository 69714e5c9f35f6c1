// The NewPLK partition scheme (313): partitions with their data at the start
// (mapped upward) or at the end (mapped downward), the program list of both
// kinds, each socket's table pages on the last two logical blocks against
// pages worked out here (pairs, pattern, version, and each sector's code
// from a bit-serial reference), the read-back of a programmed device, the
// mixed-device refusal, blocks no socket has a place for, and the refusals.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>

#include "schemes/parttable/BBMgr_NewPLK.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"
#include "tests/schemes/parttable/GmpfTestSupport.h"

using bbmtest::BlockAt;
using bbmtest::BlockBlank;
using bbmtest::Geometry;
using bbmtest::Page;
using bbmtest::PartitionRow;
using bbmtest::SchemeBench;
using testsupport::ErrorOf;
using testsupport::FailuresOf;
using testsupport::Logged;

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kAtStart = 0xFFFFFFFFu;

struct Part {
  uint32_t start, end, length, attribute;
};

// The partitions as the job's features, the rest not used; "Version
// Number" as given.
void Partitions(SchemeBench& b, const std::vector<Part>& parts, uint32_t version = 0x1A7) {
  std::vector<PartitionRow> rows;
  for (const Part& p : parts) rows.push_back({p.start, p.end, p.length});
  b.SetPartitions(rows);
  for (unsigned n = 1; n <= 16; ++n)
    b.SetFeature("QMP Partition " + std::to_string(n) + " Attribute",
                 n <= parts.size() ? parts[n - 1].attribute : kAtStart);
  b.SetFeature("Version Number", version);
}

using gmpftest::NewPlkTablePage;
using SectorCode = std::array<uint8_t, 3>;
SectorCode Reference(const uint8_t* d) { return gmpftest::NewPlkSectorCode(d); }

// The scheme's stored code of a sector: its routine on the 32-bit-reversed
// copy, stored e[1], e[0], e[2].
std::array<uint8_t, 3> SchemeCode(const uint8_t* d) {
  uint8_t copy[512], e[3];
  for (int i = 0; i < 512; ++i) copy[i] = d[i ^ 3];
  BBMgr_NewPLK::ECC_Kaltmeyer_3BYTE(copy, 512, e);
  return {e[1], e[0], e[2]};
}

TEST(NewPlk, SectorCodeAgainstTheReference) {
  uint8_t d[512];
  std::memset(d, 0xFF, sizeof d);
  d[0] = 'a', d[1] = 'b', d[2] = 'c';
  EXPECT_EQ(Reference(d), (SectorCode{0xFC, 0xFF, 0xC3}));
  EXPECT_EQ(SchemeCode(d), (std::array<uint8_t, 3>{0xFC, 0xFF, 0xC3}));
  for (uint8_t fill : {0x00, 0xFF}) {
    std::memset(d, fill, sizeof d);
    EXPECT_EQ(SchemeCode(d), (std::array<uint8_t, 3>{0xFF, 0xFF, 0xFF}));
  }
  std::mt19937 rng(313);
  for (int t = 0; t < 64; ++t) {
    // Random sectors, and erased ones with a single bit cleared.
    for (uint8_t& v : d) v = t < 8 ? 0xFF : uint8_t(rng());
    if (t < 8) d[rng() % 512] = uint8_t(~(1u << t));
    ASSERT_EQ(SchemeCode(d), Reference(d)) << t;
  }
}

// Three partitions: data at the start, data at the end of 10..39, and the
// top partition's last three blocks, the table blocks among them.
TEST(NewPlk, LayoutAndTablePagesPerSocket) {
  SchemeBench b(Geometry::Tiny(64, 4, 8), 64);
  Partitions(b, {{0, 9, 4, kAtStart}, {10, 39, 6, 0}, {40, 63, 3, 5}});
  b.Build(313);
  const std::set<uint32_t> bad[4] = {{}, {63}, {2, 37, 62}, {35, 60}};
  gmpftest::SetBadPerDut(b, bad);
  ASSERT_FALSE(b.PowerUp().stop);
  // The program list: data blocks only, none of the gaps; the table blocks
  // through the top partition's data.
  for (uint32_t blk = 0; blk < 64; ++blk) {
    const bool data = blk < 4 || (blk >= 34 && blk <= 39) || blk >= 61;
    EXPECT_EQ(b.host().BlockEnableGet(1, blk), data) << blk;
  }
  const auto stats = b.Program();
  EXPECT_EQ(stats.preprog_blocks, 2u);
  EXPECT_TRUE(Logged(b.host(), "PreProgram (BB-table) Block # 63 "));
  EXPECT_TRUE(Logged(b.host(), "PreProgram (BB-table) Block # 62 "));
  // clang-format off
  b.ExpectBlocksAt({{bbmtest::kEveryDut, 0, 0},
                    {0, 3, 3}, {1, 3, 3}, {2, 2, 3}, {2, 3, 4}, {3, 3, 3},
                    {0, 39, 39}, {0, 34, 34}, {2, 39, 39}, {2, 37, 36}, {2, 34, 33},
                    {3, 36, 36}, {3, 35, 34}, {3, 34, 33},
                    {0, 61, 61}, {1, 61, 60}, {2, 61, 60}, {3, 61, 61}});
  b.ExpectBlocksBlank({{0, 33}, {1, 33}, {2, 37}, {3, 35}, {bbmtest::kEveryDut, 5},
                       {bbmtest::kEveryDut, 40}});
  // clang-format on
  const uint32_t mainAt[4] = {63, 62, 63, 63}, mirrorAt[4] = {62, 61, 61, 62};
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE(d);
    EXPECT_EQ(b.Phys(d, 63), mainAt[d]);
    EXPECT_EQ(b.Phys(d, 62), mirrorAt[d]);
    for (bool mirror : {false, true}) {
      const uint32_t at = mirror ? mirrorAt[d] : mainAt[d];
      ASSERT_NE(b.DevicePage(d, at, 0), nullptr);
      EXPECT_EQ(*b.DevicePage(d, at, 0), NewPlkTablePage(bad[d], mirror, 0xA7)) << at;
      for (uint32_t page = 1; page < 4; ++page) EXPECT_FALSE(b.Programmed(d, at, page)) << at << " " << page;
    }
  }
  // Bad block 37 of DUT 2 reads 10 at main byte 9, bits 2..3; a socket
  // without bad blocks has only 11 pairs and the erased sectors' codes.
  EXPECT_EQ((*b.DevicePage(2, 63, 0))[9], 0xFB);
  EXPECT_EQ(
      Bytes(b.DevicePage(0, 63, 0)->begin() + 2048, b.DevicePage(0, 63, 0)->begin() + 2064),
      (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'B', 'b', 't', '0', 0xA7, 0xFF, 0xFF, 0xFF}));
  EXPECT_TRUE(b.Verify().empty());
}

// A programmed device is read back from its table pages: pairs 10 are bad,
// 00 and 01 are not; every table page among the last blocks is merged.
TEST(NewPlk, ReadBackOfAProgrammedDevice) {
  SchemeBench b(Geometry::Tiny(64, 4, 8), 64);
  Partitions(b, {{0, 9, 4, kAtStart}, {10, 63, 4, 0}});
  b.SetFeature("bad block detection", 2);
  b.Build(313);
  const std::set<uint32_t> bad[4] = {{5}, {63, 20}, {}, {41}};
  gmpftest::SetBadPerDut(b, bad);
  ASSERT_FALSE(b.PowerUp().scheme_map);  // fresh devices: the marks are scanned
  b.Program();
  // The factory marks gone, the tables still say which blocks are bad.
  for (int d = 0; d < 4; ++d) b.SetBadBlocks(d, {});
  // DUT 3 also holds a hand-made table page in block 58: pair 00 for block
  // 1, 01 for block 2, 10 for block 3.
  Page extra(2112, 0xFF);
  extra[0] = 0x93;  // pairs from block 0: 11, 00, 01, 10
  std::memcpy(&extra[2056], "1tbB", 4);
  b.SetDevicePage(3, 58, 0, extra);
  const auto r = b.PowerUp();
  ASSERT_FALSE(r.stop);
  ASSERT_TRUE(r.scheme_map);
  std::vector<uint8_t> want(64, 0);
  want[5] |= 1, want[20] |= 2, want[63] |= 2, want[41] |= 8, want[3] |= 8;
  EXPECT_EQ(r.map, want);
  EXPECT_EQ(r.scan_pages, 8);
  EXPECT_TRUE(FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS).empty());
  // Mapped as before: DUT 1's tables stay below its bad top block.
  EXPECT_EQ(b.Phys(1, 63), 62u);
  EXPECT_EQ(b.Phys(0, 5), 6u);
}

// A fresh socket beside sockets with tables is refused, never taken as a
// device without bad blocks; the job goes on with the others.
TEST(NewPlk, FreshBesideReprogrammedIsRefused) {
  SchemeBench b(Geometry::Tiny(64, 4, 8), 64);
  Partitions(b, {{0, 9, 4, kAtStart}, {10, 63, 4, 0}});
  b.SetFeature("bad block detection", 2);
  b.Build(313);
  b.SetActiveDuts(0x5);
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  b.SetActiveDuts(0xF);
  b.host().failures.clear();
  const auto r = b.PowerUp();
  EXPECT_TRUE(r.scheme_map);
  EXPECT_TRUE(Logged(b.host(), "Fresh and Reprogram devices are mixed 0"));
  const auto f = FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS);
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].mask | f[1].mask, 0xA);
  for (const auto& x : f) {
    EXPECT_EQ(x.address, 0x4242u);
    EXPECT_EQ(x.value, 1u);
  }
}

// A logical block that no active socket has a place for leaves the program
// list (stays out while the devices have none, comes back when the next
// devices have one); the partition
// without room is reported, and here the host keeps the socket.
TEST(NewPlk, BlocksWithoutAPlaceLeaveTheProgramList) {
  SchemeBench b(Geometry::Tiny(64, 4, 8), 64);
  // Data in 2..9, mapped down from 9; with 1..3 bad, logical 3 takes block
  // 0 and logical 2 has no block left.
  Partitions(b, {{0, 9, 8, 0}, {10, 63, 4, 0}});
  b.Build(313);
  b.SetActiveDuts(0x1);
  b.host().fail_policy = [](const sim::SocketFailure&) { return true; };
  b.SetBadBlocks(0, {1, 2, 3});
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_TRUE(Logged(b.host(), "Not enough blocks in partition 0 on SKT 4 \n"));
  EXPECT_EQ(b.Phys(0, 4), 4u);
  EXPECT_EQ(b.Phys(0, 3), 0u);
  EXPECT_EQ(b.Phys(0, 2), 0xFFFFFFFFu);
  EXPECT_FALSE(b.host().BlockEnableGet(1, 2));
  EXPECT_TRUE(b.host().BlockEnableGet(1, 3));
  b.Program();
  EXPECT_EQ(b.Placement(0).count(2), 0u);
  EXPECT_EQ(b.Placement(0).at(3), 0u);
  // The same devices again: the block restored before the map is rebuilt
  // still has no place and stays out.
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_FALSE(b.host().BlockEnableGet(1, 2));
  EXPECT_TRUE(b.host().disabled[1].count(2) == 1 && b.host().pending[1].empty());
  b.SetBadBlocks(0, {});
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_TRUE(b.host().BlockEnableGet(1, 2));
  EXPECT_EQ(b.Phys(0, 2), 2u);
}

TEST(NewPlk, SixteenBitDevicesGetNoTable) {
  for (bool withBad : {true, false}) {
    SCOPED_TRACE(withBad);
    SchemeBench b(gmpftest::Tiny16(), 64);
    Partitions(b, {{0, 9, 4, kAtStart}, {10, 63, 4, 0}});
    b.Build(313);
    if (withBad) {
      b.SetBadBlocks(1, {3});
      EXPECT_EQ(ErrorOf([&] { b.PowerUp(); }).msg, "16 bit width is not supported!");
      continue;
    }
    ASSERT_FALSE(b.PowerUp().stop);
    EXPECT_EQ(ErrorOf([&] { b.Program(); }).msg, "16 bit width is not supported!");
  }
}

TEST(NewPlk, Refusals) {
  struct Case {
    const char* what;
    Geometry g;
    std::vector<Part> parts;
    std::string msg;  // the start of the message
  };
  const Geometry tiny = Geometry::Tiny(64, 4, 8);
  // clang-format off
  const Case cases[] = {
      {"table blocks outside the partitions", tiny, {{0, 9, 4, kAtStart}, {10, 49, 8, 0}},
       "BB-Table block 62 lies in no used partition."},
      {"only the top block inside", tiny, {{0, 9, 4, kAtStart}, {63, 63, 1, 0}},
       "BB-Table block 62 lies in no used partition."},
      {"end beyond the device", tiny, {{0, 65, 4, kAtStart}}, "Partition End Address exceeds device size."},
      {"end at the device size", tiny, {{0, 64, 4, kAtStart}}, "Partition 1 ends beyond the device"},
      {"used after unused", tiny, {{0, 9, 4, kAtStart}, {kAtStart, kAtStart, 0, kAtStart}, {20, 63, 4, 0}},
       "Partition 3 is used after unused partition 2."},
      {"overlapping", tiny, {{0, 19, 4, kAtStart}, {10, 63, 4, 0}},
       "Partition 2 overlaps or precedes partition 1"},
      {"length beyond the size", tiny, {{0, 9, 4, kAtStart}, {10, 63, 55, 0}},
       "Partition 2 length 55 exceeds"},
      {"start after the end", tiny, {{0, 9, 4, kAtStart}, {30, 20, 1, 0}, {40, 63, 2, 0}},
       "Partition 2 starts after its end"},
      {"1024-byte main areas", Geometry{"1024+32 x8", 64, 4, 1024, 32, 8, 8, 0}, {{0, 63, 4, 0}},
       "Page Size is not supported"},
      {"more blocks than the page describes", Geometry::Small512(), {{0, 4095, 4, 0}},
       "BBMgr_NewPLK does not take 4096 blocks of 512 + 16-byte pages"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SchemeBench b(c.g, 4);
    Partitions(b, c.parts);
    const auto e = ErrorOf([&] { b.Build(313); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.msg.rfind(c.msg, 0), 0u) << e.msg;
  }
  // The marker offset is bounded by the mark table; the version is required.
  {
    SchemeBench b(tiny, 4);
    Partitions(b, {{0, 63, 4, 0}});
    b.SetFeature("Special BB Mark Valid", 1);
    b.SetFeature("Bad Block Marker Offset", 64);
    const auto e = ErrorOf([&] { b.Build(313); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.msg.rfind("Bad Block Marker Offset 64", 0), 0u) << e.msg;
  }
  SchemeBench b(tiny, 4);
  Partitions(b, {{0, 63, 4, 0}});
  b.host().features.erase("Version Number");
  EXPECT_EQ(ErrorOf([&] { b.Build(313); }).msg, "Missing parameter: Version Number");
}

}  // namespace
