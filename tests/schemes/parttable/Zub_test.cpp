// The ZUB substitution-table scheme (300): the roles by their tags, the
// substitution of bad blocks by the reserve's good blocks (the map keeps the
// area's places), the BBT/SBT page with its header, byte sums and spare
// (EccGen_S codes, "BM", length, sum) worked out here, the IPL check, a
// reserve that runs out, and the refusals.
#include <gtest/gtest.h>

#include <numeric>

#include "bbm/BBMgr_ECC.h"
#include "schemes/parttable/BBMgr_BBM_ZUB.h"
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

namespace {

struct Part {
  PartitionRow row;
  uint32_t id;
};

// Boot, table (4..5 data), IPL, substitution (10 ..), the reserve tag, the
// reserve (replacements 32 .. 46), data.
const std::vector<Part> kParts = {{{0, 3, 2}, 0},         {{4, 7, 2}, 0x4D42},   {{8, 9, 1}, 0},
                                  {{10, 29, 10}, 0x534F}, {{30, 31, 0}, 0x524F}, {{32, 47, 0}, 0},
                                  {{48, 63, 4}, 0}};

void ZubSetup(SchemeBench& b, const std::vector<Part>& parts) {
  std::vector<PartitionRow> rows;
  for (const Part& p : parts) rows.push_back(p.row);
  b.SetPartitions(rows, "ZUB Partition %d Start", "ZUB Partition %d End", "ZUB Partition %d Size");
  for (unsigned p = 0; p < 16; ++p)
    b.SetFeature("ZUB Partition " + std::to_string(p + 1) + " ID", p < parts.size() ? parts[p].id : 0);
}

void Le(Page& p, uint32_t at, uint32_t v, uint32_t n) {
  for (uint32_t k = 0; k < n; ++k) p[at + k] = uint8_t(v >> (8 * k));
}
uint32_t Sum(const Page& p, uint32_t at, uint32_t n) {
  return std::accumulate(p.begin() + at, p.begin() + at + n, 0u);
}

// The table page from a socket's BBT and SBT entries (others 0xFF / 0xFFFF).
Page ZubPage(const std::map<uint32_t, uint8_t>& bbt, const std::map<uint32_t, uint16_t>& sbt) {
  Page p(2112, 0xFF);
  p[0] = 'B', p[1] = 'B', p[2] = 'M', p[3] = 0;
  Le(p, 4, 32, 4);
  Le(p, 8, 372, 4);
  Le(p, 12, 340, 2);
  Le(p, 14, 50, 2);
  Le(p, 16, 260, 2);
  Le(p, 18, 60, 2);
  for (const auto& [b, v] : bbt) p[32 + b] = v;
  for (const auto& [b, v] : sbt) Le(p, 372 + 2 * b, v, 2);
  Le(p, 20, Sum(p, 32, 340), 4);
  Le(p, 24, Sum(p, 372, 680), 4);
  Le(p, 28, Sum(p, 0, 28), 4);
  for (uint32_t i = 0; i < 4; ++i) EccGen_S(&p[512 * i], &p[2048 + 16 * i + 2]);
  p[2048 + 6] = 'B', p[2048 + 7] = 'M';
  Le(p, 2048 + 8, 0, 2);
  Le(p, 2048 + 12, 1052, 4);
  Le(p, 2048 + 62, Sum(p, 2048, 62) & 0xFFFF, 2);
  return p;
}

TEST(Zub, SubstitutionTablesAndLayoutPerSocket) {
  SchemeBench b(Geometry::Tiny(64, 4, 8), 64);
  ZubSetup(b, kParts);
  b.Build(300);
  const std::set<uint32_t> bad[4] = {{}, {12, 15, 33}, {50}, {5}};
  gmpftest::SetBadPerDut(b, bad);
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  const Page want[4] = {
      ZubPage({}, {}),
      ZubPage({{12, 0x01}, {15, 0x01}, {33, 0x00}}, {{12, 32}, {32, 12}, {15, 34}, {34, 15}, {33, 0x0000}}),
      ZubPage({{50, 0x00}}, {}),
      ZubPage({{5, 0x00}}, {}),
  };
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE(d);
    for (uint32_t log : {4u, 5u}) {
      const uint32_t phys = b.Phys(d, log);
      ASSERT_NE(b.DevicePage(d, phys, 0), nullptr) << log;
      EXPECT_EQ(*b.DevicePage(d, phys, 0), want[d]) << log;
      EXPECT_FALSE(b.Programmed(d, phys, 1)) << log;
    }
  }
  // The known sums of a socket without bad blocks; erased sectors' codes.
  const Page& clean = *b.DevicePage(0, 4, 0);
  EXPECT_EQ(std::vector<uint8_t>(clean.begin() + 20, clean.begin() + 28),
            (std::vector<uint8_t>{0xAC, 0x52, 0x01, 0x00, 0x58, 0xA5, 0x02, 0x00}));
  EXPECT_EQ(std::vector<uint8_t>(clean.begin() + 2048 + 50, clean.begin() + 2048 + 53),
            (std::vector<uint8_t>{0xFF, 0xFF, 0xFF}));
  // Substituted blocks keep their places; the rest of the area stays put.
  EXPECT_EQ(b.Phys(1, 12), 32u);
  EXPECT_EQ(b.Phys(1, 13), 13u);
  EXPECT_EQ(b.Phys(1, 15), 34u);
  b.ExpectPageIsImage(1, 32, 0, 12, 0);
  b.ExpectPageIsImage(1, 13, 0, 13, 0);
  // Outside it bad blocks are skipped.
  EXPECT_EQ(b.Phys(3, 5), 6u);
  EXPECT_EQ(b.Phys(2, 50), 51u);
  EXPECT_TRUE(FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS).empty());
  EXPECT_TRUE(b.Verify().empty());
}

TEST(Zub, AReserveWithoutGoodBlocksLeavesTheBlockUnprogrammed) {
  // Two replacement blocks (32, 33), one of them bad: the second bad block
  // of the area has none.
  std::vector<Part> parts = kParts;
  parts[5] = {{32, 34, 0}, 0};
  parts[6] = {{48, 63, 4}, 0};
  SchemeBench b(Geometry::Tiny(64, 4, 8), 64);
  ZubSetup(b, parts);
  b.Build(300);
  b.SetBadBlocks(1, {11, 14, 33});
  b.SetBadBlocks(2, {9});
  b.SetBadBlocks(3, {8});
  // The host keeps the reported sockets in the job.
  b.host().fail_policy = [](const sim::SocketFailure&) { return true; };
  ASSERT_FALSE(b.PowerUp().stop);
  // The IPL partition's first two blocks: one report for both sockets.
  EXPECT_TRUE(Logged(b.host(), "2 socket at least one of blk 27 or 28 is bad!!!\n"));
  EXPECT_TRUE(Logged(b.host(), "1 socket at least one of blk 27 or 28 is bad!!!\n"));
  EXPECT_EQ(FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS)[0].mask, 0xC);
  b.Program();
  EXPECT_TRUE(Logged(b.host(), "Fetal error, unable find replacment for block: Dut 1 blk 14 => \n"));
  bool reported = false;
  for (const auto& f : FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS))
    reported = reported || (f.mask == 0x2 && f.address == 0xDEAD && f.value == 17);
  EXPECT_TRUE(reported);
  EXPECT_EQ(b.Phys(1, 11), 32u);
  EXPECT_EQ(b.Phys(1, 14), qmp::kUnmapped);
  ASSERT_NE(b.DevicePage(1, 4, 0), nullptr);
  const Page& t = *b.DevicePage(1, 4, 0);
  EXPECT_EQ(t[32 + 14], 0x01);
  EXPECT_EQ(t[372 + 28], 0xFF);
  EXPECT_EQ(t[372 + 29], 0xFF);
  // Block 14's data is nowhere on that socket; the other sockets have it.
  EXPECT_FALSE(b.Programmed(1, 14, 0));
  b.ExpectPageIsImage(0, 14, 0, 14, 0);
}

TEST(Zub, Refusals) {
  auto with = [](std::vector<Part> parts, size_t p, uint32_t id) {
    parts[p].id = id;
    return parts;
  };
  struct Case {
    const char* what;
    Geometry g;
    std::vector<Part> parts;
    std::string msg;
    const char* line;
  };
  const std::string roles = "Error : at least One of partition is incorrect\n";
  std::vector<Part> ordered;
  for (uint32_t p = 0; p < 16; ++p) ordered.push_back({{4 * p, 4 * p + 3, 1}, 0});
  const Case cases[] = {
      {"no substitution partition", Geometry::Tiny(64, 4, 8), with(kParts, 3, 0), roles, nullptr},
      {"no table partition", Geometry::Tiny(64, 4, 8), with(kParts, 1, 0), roles, nullptr},
      {"reserve tag on partition 16", Geometry::Tiny(64, 4, 8),
       with(with(with(ordered, 0, 0x4D42), 4, 0x534F), 15, 0x524F), roles, "Please Add SBT area\n"},
      {"table partition 16", Geometry::Tiny(64, 4, 8),
       with(with(with(ordered, 15, 0x4D42), 4, 0x534F), 6, 0x524F), roles, nullptr},
      {"end beyond the device",
       Geometry::Tiny(64, 4, 8),
       {{{0, 65, 4}, 0}},
       "Partition End Address exceeds device ID.",
       nullptr},
      {"512-byte pages", gmpftest::Tiny512(), kParts, "BBMgr_BBM_ZUB does not take 512 + 16-byte pages",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SchemeBench b(c.g, 4);
    ZubSetup(b, c.parts);
    const auto e = ErrorOf([&] { b.Build(300); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_NE(e.msg.find(c.msg), std::string::npos) << e.msg;
    if (c.line) {
      EXPECT_TRUE(Logged(b.host(), c.line));
    }
  }
}

}  // namespace
