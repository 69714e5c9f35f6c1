// The bench's own helpers: padded images and the layout tables.
#include "tests/bbm/SchemeBench.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using bbmtest::Geometry;
using bbmtest::kEveryDut;
using bbmtest::SchemeBench;

// Scheme 1 on an image of 16 real blocks padded to the whole device: the
// walk reaches the top of the usable device, the erased pages cost no store
// and the real blocks land as usual.
TEST(SchemeBench, PaddedImageRunsToTheDeviceTopWithoutHoldingIt) {
  SchemeBench b(Geometry::ThisBuild(), 16);
  b.PadImage(4096);
  b.Build(1);
  b.SetBadBlocks(0, {3});
  ASSERT_FALSE(b.PowerUp().stop);
  const bbmtest::ProgramStats st = b.Program();
  EXPECT_EQ(st.blocks, 4096u - 80u);
  EXPECT_EQ(b.image().size(), size_t(16) * Geometry::ThisBuild().block_bytes());
  b.ExpectBlocksAt({{0, 2, 2}, {0, 3, 4}, {0, 15, 16}, {kEveryDut, 4015, 4016 - 1}});
  EXPECT_TRUE(b.Programmed(0, 4016, 63));  // logical 4015 on DUT 0
  EXPECT_EQ(b.DevicePage(0, 4016, 63), nullptr);
  EXPECT_TRUE(b.Verify().empty());
  EXPECT_EQ(b.Read(0), b.image());
}

TEST(SchemeBench, LayoutTablesReportEveryRowThatDoesNotHold) {
  SchemeBench b(Geometry::Tiny(), 8);
  b.Build(1);
  b.SetBadBlocks(1, {2});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  b.ExpectBlocksAt({{kEveryDut, 0, 0}, {1, 2, 3}, {0, 2, 2}});
  b.ExpectPagesHold({{1, 3, 1, 0, {0x00, 0x00, 0x00, 0x02, 0x00, 0x01}}});
  b.ExpectBlocksBlank({{kEveryDut, 9}, {1, 2}});
  EXPECT_NONFATAL_FAILURE(b.ExpectBlocksAt({{1, 2, 2}}), "image block 2 is not at physical block 2 of DUT 1");
  EXPECT_NONFATAL_FAILURE(b.ExpectBlocksAt({{0, 3, 4}}), "image block 3 is not at physical block 4 of DUT 0");
  EXPECT_NONFATAL_FAILURE(b.ExpectPagesHold({{0, 3, 0, 3, {0x04}}}), "DUT 0 block 3 page 0 at 3");
  EXPECT_NONFATAL_FAILURE(b.ExpectBlocksBlank({{2, 7}}), "physical block 7 of DUT 2 was programmed");
  // A spare area of the scheme's own: only the main-area table holds.
  bbmtest::Page own(b.ImagePage(1, 0), b.ImagePage(1, 0) + 2048);
  own.resize(2048 + 64, 0x00);
  b.SetDevicePage(0, 1, 0, own);
  b.ExpectBlocksAt({{0, 1, 1}}, bbmtest::Area::kMain);
  EXPECT_NONFATAL_FAILURE(b.ExpectBlocksAt({{0, 1, 1}}), "page 0 byte 2048 differs");
}
