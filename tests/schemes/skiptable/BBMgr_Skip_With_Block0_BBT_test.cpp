// Scheme 307 ("Skip With Block0 BBT") on the scheme bench: the table pages
// of block 0 per socket in the controller's sector layout with their BCH-8
// parity, the image from block 5 on, the sockets failed for blocks 1 to 4,
// and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/codec/TableCodes.h"
#include "schemes/skiptable/BBMgr_Skip_With_Block0_BBT.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"

using bbmtest::Geometry;
using bbmtest::kEveryDut;
using bbmtest::SchemeBench;
using testsupport::ErrorOf;
using testsupport::FailuresOf;
using testsupport::OneFailureOn;

namespace {

std::vector<uint8_t> Bytes(const char* hex) {
  std::vector<uint8_t> v;
  for (const char* p = hex; *p; ++p)
    if (*p != ' ') v.push_back(uint8_t(std::stoul(std::string(p, 2), nullptr, 16))), ++p;
  return v;
}

// Table page p of a socket of `bad` blocks (4096 blocks, 2048-byte pages)
// over the image page: D gathered, the table written, scattered, parity.
std::vector<uint8_t> TablePage(const uint8_t* image, uint32_t p, const std::vector<uint32_t>& bad) {
  std::vector<uint8_t> page(image, image + 2112), d(2048), table(4096, 0xFF);
  for (uint32_t b : bad) table[b] = 0xA5;
  for (uint32_t i = 0; i < 4; ++i) std::copy(&page[12 + 525 * i], &page[12 + 525 * i + 512], &d[512 * i]);
  if (p == 0) {
    for (int i = 0; i < 4; ++i) d[24 + uint32_t(i)] = uint8_t(bad.size() >> (8 * i));
    std::copy(table.begin(), table.begin() + 2020, d.begin() + 28);
  } else {
    const uint32_t first = 2020 + (p - 1) * 2048, n = std::min<uint32_t>(2048, 4096 - first);
    std::copy(table.begin() + first, table.begin() + first + n, d.begin());
  }
  for (uint32_t i = 0; i < 4; ++i) std::copy(&d[512 * i], &d[512 * i + 512], &page[12 + 525 * i]);
  uint8_t par[80];
  ecc::table::TableBch(8, 4192, 0, page.data(), par);
  std::copy(par, par + 13, &page[524]);
  for (uint32_t i = 1; i < 4; ++i) {
    ecc::table::TableBch(8, 4096, 0, &page[12 + 525 * i], par);
    std::copy(par, par + 13, &page[12 + 525 * i + 512]);
  }
  return page;
}

TEST(SkipWithBlock0Bbt, TablePagesInBlockZero) {
  SchemeBench b(Geometry::ThisBuild(), 16);
  // Page 2 of block 0 erased in the image: its later sectors are erased.
  std::fill(b.ImagePage(0, 2), b.ImagePage(0, 2) + 2112, 0xFF);
  b.Build(307);
  EXPECT_EQ(b.as<BBMgr_Skip_With_Block0_BBT>()->m_BBTPages, 3u);
  EXPECT_EQ(b.scheme()->NumBlocksProgGet(), 16u);
  const std::vector<uint32_t> bad[4] = {{6, 7}, {1, 2, 3}, {}, {5, 2019, 2020, 4068, 4095}};
  for (int d = 0; d < 4; ++d) b.SetBadBlocks(d, bad[d]);
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  for (int d = 0; d < 4; ++d)
    for (uint32_t p = 0; p < 3; ++p) {
      SCOPED_TRACE(std::to_string(d) + " page " + std::to_string(p));
      b.ExpectPageBytes(d, 0, p, 0, TablePage(b.ImagePage(0, p), p, bad[d]));
    }
  b.ExpectPageIsImage(0, 0, 3, 0, 3);
  // The erased later sectors of page 2 carry the erased sector's parity.
  b.ExpectPageBytes(2, 0, 2, 12 + 525 + 512, Bytes("08 75 8B 6F 48 36 A6 BC 16 61 58 DB 52"));
  // D bytes 24..27 hold the count, a bad block's byte is 0xA5.
  b.ExpectPageBytes(3, 0, 0, 12 + 24, {5, 0, 0, 0});
  b.ExpectPageBytes(3, 0, 0, 12 + 28 + 5, {0xA5});
  // Logical 1 on block 5 (or the first good one above), blocks 1-4 unused.
  b.ExpectBlocksAt({{0, 1, 5}, {0, 2, 8}, {1, 1, 5}, {2, 1, 5}, {3, 1, 6}, {2, 15, 19}});
  b.ExpectBlocksBlank({{kEveryDut, 1}, {kEveryDut, 4}});
  EXPECT_TRUE(b.Verify().empty());
  b.Destroy();
}

TEST(SkipWithBlock0Bbt, SocketsWithoutBlocksOneToFourAreReportedTogether) {
  SchemeBench b(Geometry::Tiny(64, 4, 8), 8);
  b.Build(307);
  b.SetBadBlocks(0, {1, 2, 3, 4});
  b.SetBadBlocks(1, {1, 2, 3});
  b.SetBadBlocks(3, {1, 2, 3, 4});
  ASSERT_FALSE(b.PowerUp().stop);
  ASSERT_TRUE(OneFailureOn(b.host(), AlgorithmTypes::DEV_OP_ACCESS, 0x9));
  b.Destroy();
  SchemeBench stop(Geometry::Tiny(64, 4, 8), 8);
  stop.Build(307);
  stop.host().fail_policy = [](const sim::SocketFailure&) { return false; };
  stop.SetBadBlocks(2, {1, 2, 3, 4});
  EXPECT_TRUE(stop.PowerUp().stop);
  stop.Destroy();
}

// The program walk ends where the layout's blocks end: with a whole-device
// image and every reserve block used no logical block passes the device.
TEST(SkipWithBlock0Bbt, ProgramCountLeavesOutTheFourBlocks) {
  SchemeBench b(Geometry::Tiny(64, 4, 8), 64);
  b.Build(307);
  EXPECT_EQ(b.scheme()->NumBlocksProgGet(), 52u);
  b.SetBadBlocks(1, {10, 11, 12, 13, 14, 15, 16, 17});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  EXPECT_EQ(b.Phys(1, 51), 63u);
  b.Destroy();
}

TEST(SkipWithBlock0Bbt, RefusedJobs) {
  SchemeBench small(Geometry::Small512());
  EXPECT_EQ(ErrorOf([&] { small.Build(307); }).msg,
            "Pages of 512 + 16 bytes do not hold the table's sectors.");
  SchemeBench nomem;
  nomem.host().fail_alloc_at = 1;
  EXPECT_EQ(ErrorOf([&] { nomem.Build(307); }).msg, "Malloc is not successful.");
  // A t or field the encoder refuses is an error, never an exit.
  SchemeBench b(Geometry::Tiny(64, 4, 8));
  b.Build(307);
  uint8_t data[1024] = {}, out[80];
  const auto e = ErrorOf([&] { b.as<BBMgr_Skip_With_Block0_BBT>()->CalcBCH8m3ECC(7, 4096, 0, data, out); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.msg,
            "Usage error: <max errors> can be 2,4,6,8,10,12,14,16,18,20,22,24,26,28,30,32,34,36,38,40\n");
  EXPECT_EQ(ErrorOf([&] { b.as<BBMgr_Skip_With_Block0_BBT>()->CalcBCH8m3ECC(8, 4096, 2, data, out); }).code,
            553u);
}

}  // namespace
