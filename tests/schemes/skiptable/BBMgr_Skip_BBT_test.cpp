// Scheme 247 ("Skip BBT") on the scheme bench: the skip placement, logical
// block 0 replaced by each socket's translation table (16-bit entries, most
// significant byte first), the table's end for a socket with few or many bad
// blocks, and the blocks from "Special partition end block" on left out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"

using bbmtest::Geometry;
using bbmtest::kEveryDut;
using bbmtest::SchemeBench;

namespace {

uint16_t Entry(const bbmtest::Page& p, uint32_t i) { return uint16_t(p[2 * i] << 8 | p[2 * i + 1]); }

// 4096 blocks, "BB: max allowed" 80: U = 4016 entries of 1024 a page, the
// last table page (3) holding 944 less the socket's bad blocks.
TEST(SkipBbt, TranslationTableInBlockZero) {
  SchemeBench b(Geometry::ThisBuild(), 16);
  b.SetFeature("Special partition end block", 4000);
  b.Build(247);
  EXPECT_EQ(b.scheme()->NumBlocksProgGet(), 16u);
  for (uint32_t blk : {4000u, 4095u}) EXPECT_EQ(b.host().disabled[1].count(blk), 1u);
  EXPECT_EQ(b.host().disabled[1].count(3999), 0u);
  b.SetBadBlocks(1, {5, 9});
  b.SetBadBlocks(2, {0});  // fails the base check; its table is built all the same
  const std::vector<uint8_t> image0(b.ImagePage(0, 5), b.ImagePage(0, 5) + 2112);
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  for (int d : {0, 1}) {
    SCOPED_TRACE(d);
    const uint32_t n = d == 1 ? 2 : 0;
    auto phys = [&](uint32_t i) { return d == 0 ? i : i < 5 ? i : i < 8 ? i + 1 : i + 2; };
    for (uint32_t p = 0; p < 4; ++p) {
      const bbmtest::Page* pg = b.DevicePage(d, 0, p);
      ASSERT_NE(pg, nullptr);
      const uint32_t count = p < 3 ? 1024 : 944 - n;
      for (uint32_t k : {0u, 1u, 5u, 8u, count - 1})
        EXPECT_EQ(Entry(*pg, k), phys(1024 * p + k)) << p << " " << k;
      for (uint32_t i = 2 * count; i < 2112; ++i)
        if ((*pg)[i] != 0xFF) {
          ADD_FAILURE() << "page " << p << " byte " << i << " is not 0xFF";
          break;
        }
    }
    for (uint32_t p : {4u, 63u}) b.ExpectPageBytes(d, 0, p, 0, std::vector<uint8_t>(2112, 0xFF));
  }
  b.ExpectPageBytes(1, 0, 3, 2 * 941, {0x0F, 0xAF, 0xFF, 0xFF});  // entry 4013 = 4015, then the end
  b.ExpectBlocksAt({{kEveryDut, 1, 1}, {1, 5, 6}, {1, 8, 10}, {0, 15, 15}});
  // The image's block 0 is neither programmed nor changed.
  EXPECT_EQ(std::vector<uint8_t>(b.ImagePage(0, 5), b.ImagePage(0, 5) + 2112), image0);
  EXPECT_TRUE(b.Verify().empty());
  b.Destroy();
}

// A socket with at least R = U mod E bad blocks: its table ends after entry
// U - 1 - n, here on the page before the last.
TEST(SkipBbt, TableOfManyBadBlocksEndsEarlier) {
  SchemeBench b(Geometry{"1030 blocks", 1030, 4, 2048, 64, 8, 4, 0}, 8);  // U 1026, R 2, L 1
  b.Build(247);
  b.SetBadBlocks(0, {100, 200, 300});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  const bbmtest::Page* p0 = b.DevicePage(0, 0, 0);
  ASSERT_NE(p0, nullptr);
  EXPECT_EQ(Entry(*p0, 1022), 1025u);
  EXPECT_EQ(Entry(*p0, 1023), 0xFFFFu);
  b.ExpectPageBytes(0, 0, 1, 0, std::vector<uint8_t>(2112, 0xFF));
  const bbmtest::Page* p1 = b.DevicePage(1, 0, 1);
  ASSERT_NE(p1, nullptr);
  EXPECT_EQ(Entry(*p1, 1), 1025u);  // a socket without bad blocks: entries 1024, 1025
  EXPECT_EQ(Entry(*p1, 2), 0xFFFFu);
  b.Destroy();
}

}  // namespace
