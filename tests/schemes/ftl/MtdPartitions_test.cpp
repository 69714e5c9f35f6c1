// Scheme 213 on the scheme bench: partitions packed in the image, each
// placed from its physical start past every bad block from block 0 up;
// image blocks of no partition neither programmed nor read.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"

using bbmtest::Geometry;
using bbmtest::SchemeBench;
using testsupport::Logged;

namespace {

constexpr uint32_t kBlockBytes = 2048 * 4;  // main bytes of a Tiny(64, 4) block

TEST(MtdPartitions, PlacesEachPartitionFromItsPhysicalStartPerSocket) {
  SchemeBench b(Geometry::Tiny(64, 4), 8);
  b.SetFeature("Partition 0 Physical Start", 10 * kBlockBytes);
  b.SetFeature("Partition 0 Data Size", 2 * kBlockBytes);
  b.SetFeature("Partition 1 Data Size", kBlockBytes);  // no physical start: image block 2 not used
  b.SetFeature("Partition 2 Physical Start", 30 * kBlockBytes + 100);
  b.SetFeature("Partition 2 Data Size", 3 * kBlockBytes + 100);  // rounded down: image blocks 3..5
  b.Build(213);
  EXPECT_TRUE(Logged(b.host(), "Partition #0: PhyStartBlock#10, DataStartBlock#0, DataBlocks#2\n"));
  EXPECT_TRUE(Logged(b.host(), "Partition #2: PhyStartBlock#30, DataStartBlock#3, DataBlocks#3\n"));
  EXPECT_TRUE(
      Logged(b.host(), "Please note data blocks should be continuously allocated, NO padding data!!!!\n"));
  b.SetBadBlocks(0, {5});  // before both partitions: moves both
  b.SetBadBlocks(1, {11});
  b.SetBadBlocks(3, {31});
  ASSERT_FALSE(b.PowerUp().stop);
  const auto st = b.Program();
  EXPECT_EQ(st.blocks, 5u);
  EXPECT_TRUE(b.Verify().empty());
  // clang-format off
  b.ExpectBlocksAt({{0, 0, 11}, {0, 1, 12}, {0, 3, 31}, {0, 5, 33},
                    {1, 0, 10}, {1, 1, 12}, {1, 3, 31},
                    {2, 0, 10}, {2, 1, 11}, {2, 5, 32},
                    {3, 3, 30}, {3, 4, 32}, {3, 5, 33}});
  // clang-format on
  b.ExpectBlocksBlank({{bbmtest::kEveryDut, 2}, {bbmtest::kEveryDut, 6}, {bbmtest::kEveryDut, 7}});
  // A read leaves the blocks of no partition unread.
  const std::vector<uint8_t> got = b.Read(3);
  const uint32_t blk = b.geo().block_bytes();
  EXPECT_TRUE(std::equal(got.begin() + 4 * blk, got.begin() + 5 * blk, b.image().begin() + 4 * blk));
  EXPECT_TRUE(std::all_of(got.begin() + 6 * blk, got.end(), [](uint8_t v) { return v == 0xFF; }));
}

TEST(MtdPartitions, WithoutPartitionsNothingIsProgrammed) {
  SchemeBench b(Geometry::Tiny(64, 4), 8);
  b.Build(213);
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_EQ(b.Program().blocks, 0u);
}

}  // namespace
