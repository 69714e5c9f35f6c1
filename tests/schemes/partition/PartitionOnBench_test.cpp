// The partition schemes driven the way the NAND algorithm drives them: a
// power-up with per-socket bad blocks, then Program and Verify over the image.
#include <gtest/gtest.h>

#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"

using bbmtest::Geometry;
using bbmtest::kEveryDut;
using bbmtest::SchemeBench;

namespace {

TEST(PartitionOnBench, ImageBlocksLandInsideTheirPartitionPerSocket) {
  for (uint32_t id : {26u, 116u}) {
    SCOPED_TRACE(id);
    SchemeBench b(Geometry::Tiny(), 64);
    b.SetPartitions({{0, 19, 15}, {20, 39, 16}, {40, 63, 20}});
    b.Build(id);
    b.SetBadBlocks(0, {3});
    b.SetBadBlocks(2, {25, 26, 45});
    ASSERT_FALSE(b.PowerUp().stop);
    b.Program();
    // clang-format off
    b.ExpectBlocksAt({{0, 2, 2}, {0, 3, 4}, {0, 14, 15},
                      {2, 24, 24}, {2, 25, 27}, {2, 35, 37}, {2, 44, 44}, {2, 45, 46}, {2, 59, 60},
                      {1, 14, 14}, {1, 35, 35}, {3, 59, 59}});
    // clang-format on
    // Blocks without data stay unprogrammed; a clean socket is one to one.
    std::set<uint32_t> written;
    for (uint32_t l = 0; l < 15; ++l) written.insert(l);
    for (uint32_t l = 20; l < 36; ++l) written.insert(l);
    for (uint32_t l = 40; l < 60; ++l) written.insert(l);
    EXPECT_EQ(b.WrittenBlocks(1), written);
    b.ExpectBlocksBlank({{0, 16}, {1, 15}, {kEveryDut, 19}, {1, 36}, {2, 38}, {kEveryDut, 63}});
    EXPECT_TRUE(b.Verify().empty());
  }
}

TEST(PartitionOnBench, ASocketWithoutRoomFailsAndTheOthersAreProgrammed) {
  SchemeBench b(Geometry::Tiny(), 64);
  b.SetPartitions({{0, 19, 15}, {20, 63, 40}});
  b.Build(26);
  b.SetBadBlocks(1, {2, 4, 6, 8, 10, 12});  // six bad blocks against a reserve of five
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_TRUE(testsupport::Logged(b.host(), "Not enough blocks in partition 0 on SKT 3 \n"));
  EXPECT_EQ(b.host().active_dut_mask(), 0xD);
  b.Program();
  EXPECT_TRUE(b.WrittenBlocks(1).empty());
  EXPECT_EQ(b.WrittenBlocks(0).size(), 55u);
  EXPECT_EQ(b.WrittenBlocks(3).size(), 55u);
}

}  // namespace
