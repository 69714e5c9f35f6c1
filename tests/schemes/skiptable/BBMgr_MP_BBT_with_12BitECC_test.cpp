// Scheme 302 ("MP BBT with 12BitECC") on the scheme bench, on devices of
// 2048 + 128-byte pages: the skip partition with its adjacent pairs, the
// replacement partition, the replace table page of every socket byte for
// byte (four sectors with the signature and BCH-12 parity), the page-check
// read-back, the socket failures and the refused jobs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bbm/codec/TableCodes.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"

using bbmtest::Geometry;
using bbmtest::kEveryDut;
using bbmtest::SchemeBench;
using testsupport::ErrorOf;
using testsupport::FailuresOf;
using testsupport::Logged;

namespace {

const Geometry kBig{"2048+128 x8", 4096, 4, 2048, 128, 8, 80, 0};
const Geometry kTiny{"tiny 2048+128 x8", 64, 4, 2048, 128, 8, 8, 0};

struct Record {
  uint32_t start, end, length;
};

// "MP BBT Totoal Partition:" = n and the records given for parameters 2 ...
void Records(SchemeBench& b, uint32_t n, const std::vector<Record>& rows) {
  b.SetFeature("MP BBT Totoal Partition:", n);
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string p = "MP BBT Partition " + std::to_string(i + 2) + " ";
    b.SetFeature(p + "Start", rows[i].start);
    b.SetFeature(p + "End", rows[i].end);
    b.SetFeature(p + "Length", rows[i].length);
    b.SetFeature(p + "Attribute", 0);
  }
}

void Le16(std::vector<uint8_t>& t, uint32_t at, uint16_t v) {
  t[at] = uint8_t(v);
  t[at + 1] = uint8_t(v >> 8);
}

// The table page: entries (bad, replacement) used, then free ones with the
// rest of the replacement list.
std::vector<uint8_t> TablePage(const std::vector<std::pair<uint16_t, uint16_t>>& used,
                               const std::vector<uint16_t>& rp) {
  std::vector<uint8_t> t(2048, 0xFF);
  for (size_t k = 0; k < rp.size(); ++k) {
    const uint32_t at = uint32_t(8 * k);
    const bool u = k < used.size();
    Le16(t, at, u ? 0x0000 : 0xEEEE);
    Le16(t, at + 2, u ? used[k].first : 0xFFFE);
    Le16(t, at + 4, 0x0000);
    Le16(t, at + 6, rp[k]);
  }
  std::vector<uint8_t> page(2176, 0xFF);
  for (uint32_t i = 0; i < 4; ++i)
    std::copy(t.begin() + 512 * i, t.begin() + 512 * (i + 1), page.begin() + 538 * i);
  page[512] = page[513] = 0xBB;
  for (uint32_t i = 0; i < 4; ++i) ecc::table::Bch12Sector(&page[538 * i], &page[538 * i + 518]);
  return page;
}

std::vector<uint16_t> Descending(uint16_t top, uint32_t n, const std::vector<uint16_t>& skip = {}) {
  std::vector<uint16_t> v;
  for (uint16_t c = top; v.size() < n; --c)
    if (std::find(skip.begin(), skip.end(), c) == skip.end()) v.push_back(c);
  return v;
}

TEST(MpBbt12BitEcc, SkipAndReplacementPartitionsWithTheirTable) {
  SchemeBench b(kBig, 16);
  for (uint32_t blk = 0; blk < 16; ++blk)
    for (uint32_t p = 0; p < 4; ++p) b.ImagePage(blk, p)[512] = 0xFF;
  Records(b, 5, {{0, 1, 1}, {0, 100, 90}, {100, 200, 50}});
  b.Build(302);
  EXPECT_EQ(b.scheme()->NumBlocksProgGet(), 3892u);
  for (uint32_t blk : {90u, 99u, 150u, 199u, 200u, 3891u})
    EXPECT_EQ(b.host().disabled[1].count(blk), 1u) << blk;
  for (uint32_t blk : {1u, 2u, 89u, 100u, 149u}) EXPECT_EQ(b.host().disabled[1].count(blk), 0u) << blk;
  b.SetBadBlocks(0, {10});
  b.SetBadBlocks(1, {8});
  b.SetBadBlocks(2, {120, 4095});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  // clang-format off
  // The skip partition: DUT1's pair 7/8 on 9 and 10; DUT0's bad block 10
  // moves the pair 9/10 onto 11 and 12.
  b.ExpectBlocksAt({{kEveryDut, 0, 0}, {0, 8, 8}, {0, 9, 11}, {0, 10, 12}, {0, 15, 17}, {1, 6, 6}, {1, 7, 9},
                    {1, 8, 10}, {1, 15, 17},
                    {3, 7, 7}});
  // clang-format on
  // The replacement partition: DUT2's bad block onto its highest good block.
  EXPECT_EQ(b.Phys(2, 120), 4094u);
  EXPECT_EQ(b.Phys(2, 121), 121u);
  EXPECT_EQ(b.Phys(0, 120), 120u);
  EXPECT_EQ(b.Phys(0, 3000), 0xFFFFFFFFu);
  const std::vector<uint8_t> tables[4] = {
      TablePage({}, Descending(4095, 204)), TablePage({}, Descending(4095, 204)),
      TablePage({{120, 4094}}, Descending(4094, 204)), TablePage({}, Descending(4095, 204))};
  for (int d = 0; d < 4; ++d)
    for (uint32_t blk : {1u, 2u}) {
      SCOPED_TRACE(std::to_string(d) + " " + std::to_string(blk));
      b.ExpectPageBytes(d, blk, 0, 0, tables[d]);
      b.ExpectPageBlank(d, blk, 1);
      b.ExpectPageBlank(d, blk, 3);
    }
  b.ExpectPageBytes(3, 1, 0, 0, {0xEE, 0xEE, 0xFE, 0xFF, 0x00, 0x00, 0xFF, 0x0F});
  EXPECT_TRUE(b.Verify().empty());

  // Programmed devices: byte 512 of pages 0 and 1 is read (0x00 = bad),
  // while every socket's blocks 1 and 2 carry the signature.
  b.SetFeature("bad block detection", 2);
  for (int d = 0; d < 4; ++d) b.SetBadBlocks(d, {});
  bbmtest::Page marked(2176, 0xFF);
  marked[512] = 0x00;
  b.SetDevicePage(1, 30, 1, marked);
  auto r = b.PowerUp();
  ASSERT_TRUE(r.scheme_map);
  std::vector<uint8_t> want(4096, 0);
  want[30] = 0x2;
  EXPECT_EQ(r.map, want);
  b.SetDevicePage(3, 1, 0, bbmtest::Page(2176, 0xFF));
  r = b.PowerUp();
  EXPECT_FALSE(r.scheme_map);
}

TEST(MpBbt12BitEcc, SocketFailures) {
  {
    // More bad blocks than replacement blocks: reported, no list, no
    // entry; a bad block 0, 1 or 2: failed without a line.
    SchemeBench b(kTiny, 8);
    Records(b, 5, {{0, 1, 1}, {0, 30, 20}, {30, 61, 10}});
    b.Build(302);
    b.SetBadBlocks(0, {40, 41, 42, 43});
    b.SetBadBlocks(1, {2});
    ASSERT_FALSE(b.PowerUp().stop);
    EXPECT_TRUE(Logged(b.host(), "Found too many bad blocks: 4, on DUT4, max allowed is 3 \n"));
    const auto f = FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS);
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].mask, 0x2);
    EXPECT_EQ(f[1].mask, 0x1);
    EXPECT_EQ(b.Phys(0, 40), 0xFFFFFFFFu);
    EXPECT_EQ(b.Phys(2, 40), 40u);
    b.Destroy();
  }
  {
    // The skip partition short of good blocks: the power-up cannot go on.
    // (three bad blocks among its 29 image blocks, a reserve of two).
    SchemeBench b(kTiny, 8);
    Records(b, 5, {{0, 1, 1}, {0, 30, 29}, {30, 61, 10}});
    b.Build(302);
    b.SetBadBlocks(2, {3, 4, 5});
    EXPECT_TRUE(b.PowerUp().stop);
    b.Destroy();
  }
}

TEST(MpBbt12BitEcc, RefusedJobs) {
  struct Case {
    Geometry geo;
    uint32_t n;
    std::vector<Record> rows;
    const char* msg;
  };
  // clang-format off
  const Case cases[] = {
      {kTiny, 3, {{0, 1, 1}}, "MP BBT Totoal Partition: 3 is below 4."},
      {kTiny, 4, {{0, 1, 1}, {0xFFFFFFFF, 30, 20}},
       "MP BBT Partition 3 (the skip partition) is not defined inside the device."},
      {kTiny, 4, {{0, 1, 1}, {0, 65, 20}},
       "MP BBT Partition 3 (the skip partition) is not defined inside the device."},
      {kTiny, 5, {{0, 1, 1}, {0, 30, 20}, {30, 70, 10}},
       "MP BBT Partition 4 (the replacement partition) is not inside the device."},
      {Geometry::ThisBuild(), 5, {}, "Current only support 2048+128 8bit."},
      {Geometry{"8k", 8192, 4, 2048, 128, 8, 80, 0}, 5, {},
       "Unsupport dev_block.currently only support <= 4096: page buff should change in SW"},
      {kTiny, 5, {{0, 1, 1}, {0, 30, 20}}, "Missing parameter: MP BBT Partition 4 Start"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msg);
    SchemeBench b(c.geo);
    Records(b, c.n, c.rows);
    const auto e = ErrorOf([&] { b.Build(302); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.msg, c.msg);
  }
  SchemeBench none(kTiny);
  EXPECT_EQ(ErrorOf([&] { none.Build(302); }).msg, "Missing parameter: MP BBT Totoal Partition:");
}

}  // namespace
