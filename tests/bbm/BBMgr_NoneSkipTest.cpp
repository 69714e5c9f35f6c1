// Schemes None and Skip on the bench: power-up, program, verify and read
// with bad blocks on several sockets, on every bench geometry.
#include <gtest/gtest.h>

#include "bbm/BBMgr_None.h"
#include "bbm/BBMgr_Skip.h"
#include "sim/SimOS.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"

using bbmtest::Geometry;
using bbmtest::SchemeBench;

namespace bbmtest {
// gtest finds this printer by argument-dependent lookup, so it has to live in the namespace of
// Geometry.
void PrintTo(const Geometry& g, std::ostream* os) { *os << g.label; }
}  // namespace bbmtest

class SkipOnGeometry : public ::testing::TestWithParam<Geometry> {};

TEST_P(SkipOnGeometry, SkipsEachSocketsBadBlocks) {
  SchemeBench b(GetParam(), 12);
  b.Build(1);
  b.SetBadBlocks(0, {3, 4, 9});
  b.SetBadBlocks(1, {1, 2});
  b.SetBadBlocks(3, {11, 12, 13, 14});
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_TRUE(b.host().failures.empty());
  const auto st = b.Program(5);  // windows of 5, 5 and 2 blocks
  EXPECT_EQ(st.blocks, 12u);
  EXPECT_EQ(st.pages, 12u * GetParam().pages_per_blk * 4);
  b.ExpectSkipPlacement();
  // Pairs are logical block, then physical block. On DUT 0 logical 3 moves past bad blocks 3 and 4
  // to 5; logical 7 would be 9, which is bad too, and lands on 10.
  b.ExpectPlacement(0, {{2, 2}, {3, 5}, {7, 10}, {11, 14}});
  b.ExpectPlacement(1, {{0, 0}, {1, 3}, {11, 13}});
  b.ExpectPlacement(2, {{11, 11}});
  // Four bad blocks in a row are crossed in one step: logical 10 stays in place and logical 11
  // goes to 15.
  b.ExpectPlacement(3, {{10, 10}, {11, 15}});
  b.ExpectPageIsImage(0, 5, GetParam().pages_per_blk - 1, 3, GetParam().pages_per_blk - 1);
  b.ExpectPageIsImage(1, 3, 0, 1, 0);
  for (uint32_t bad : {3u, 4u, 9u}) EXPECT_FALSE(b.Programmed(0, bad, 2));
  // Verify uses windows of 4 where programming used 5, so the translation must not depend on where
  // a window starts.
  EXPECT_TRUE(b.Verify(4).empty());
  for (int d = 0; d < 4; ++d) EXPECT_EQ(b.Read(d, 3), b.image()) << "DUT " << d;
}

INSTANTIATE_TEST_SUITE_P(Geometries, SkipOnGeometry, ::testing::ValuesIn(bbmtest::AllGeometries()),
                         [](const auto& info) {
                           // The width is tested first, so a 16-bit geometry gets its name
                           // whatever its page size. Names have to be unique within the suite.
                           return std::string(info.param.width_bits == 16    ? "Wide16"
                                              : info.param.page_words == 512 ? "Small512"
                                                                             : "ThisBuild");
                         });

TEST(BBMgr_Skip, Counts) {
  const struct {
    uint32_t img, max, prog;
  } cases[] = {{4096, 80, 4016}, {100, 80, 100}, {4096, 4096, 0}, {300, 5000, 300}};
  // The count is what the image needs, limited by what the device can guarantee: of 4096 blocks
  // with up to 80 bad, 4016 remain, while a 100-block image takes just 100. A maximum of 4096
  // leaves nothing to program.
  for (auto& c : cases) {
    SchemeBench b(Geometry::ThisBuild(), 1);
    b.params().img_blocks = c.img;
    b.params().blk_bad_max = c.max;
    // The sizes must be set before this call, as the scheme is constructed from them.
    b.Construct(1);
    EXPECT_EQ(b.scheme()->NumBlocksProgGet(), c.prog) << c.img << "/" << c.max;
    EXPECT_EQ(b.scheme()->NumBlocksReadGet(), c.prog);
  }
}

TEST(BBMgr_Skip, FailedSocketIsLeftOutAndOthersProgram) {
  SchemeBench b(Geometry::Small512(), 6);
  b.params().blk_bad_max = 3;
  b.Build(1);
  b.SetBadBlocks(0, {1, 2, 3, 4});  // one too many
  b.SetBadBlocks(2, {2});
  EXPECT_FALSE(b.PowerUp().stop);
  // Mask 1 is DUT 0, whose four bad blocks exceed the maximum of three. The socket drops out of
  // the active mask, leaving 0xE, and the job goes on.
  ASSERT_TRUE(testsupport::OneFailureOn(b.host().failures, 1u));
  EXPECT_EQ(b.host().active_dut_mask(), 0xEu);
  b.Program();
  EXPECT_TRUE(b.WrittenBlocks(0).empty());
  b.ExpectSkipPlacement();
  b.ExpectPlacement(2, {{1, 1}, {2, 3}, {5, 6}});
}

TEST(BBMgr_Skip, TranslationBeyondTheDeviceIsAnError) {
  // A subclass-like situation: the list holds more than the program count
  // leaves room for (maximum raised after the scan).
  SchemeBench b(Geometry::Small512(), 4);
  // Eight blocks less four possible bad ones leave room for exactly the four image blocks. The
  // four bad blocks on DUT 3 equal the maximum, so power-up still passes.
  b.params().dev_blocks = 8;
  b.params().blk_bad_max = 4;
  b.Build(1);
  b.SetBadBlocks(3, {4, 5, 6, 7});
  ASSERT_FALSE(b.PowerUp().stop);
  b.SetActiveDuts(0x7);  // whether the socket is active or not
  uint32_t phys[4];
  try {
    // Logical 3 lies below the bad blocks and maps to itself. Logical 4 would have to skip 4 to 7
    // and become 8, past the last block 7, which raises error 40.
    b.scheme()->BlockNumTranslate(3, phys);
    b.scheme()->BlockNumTranslate(4, phys);
    // Reached only if neither translation throws.
    ADD_FAILURE();
  } catch (const sim::HostException& e) {
    EXPECT_EQ(e.code, 40u);
  }
}

TEST(BBMgr_None, IgnoresBadBlocks) {
  SchemeBench b(Geometry::ThisBuild(), 6);
  b.Build(0);
  b.SetBadBlocks(1, {0, 3});
  b.SetBadBlocks(2, {2});
  EXPECT_FALSE(b.PowerUp().stop);
  EXPECT_TRUE(b.host().failures.empty());
  b.Program();
  // Logical and physical numbers are equal on every socket, including those with blocks 0, 2 or 3
  // marked bad.
  for (int d = 0; d < 4; ++d) b.ExpectPlacement(d, {{0, 0}, {2, 2}, {3, 3}, {5, 5}});
  b.ExpectPageIsImage(1, 0, 2, 0, 2);
  // Programming only clears bits: the factory mark stays under the data.
  b.ExpectPageBytes(1, 3, 0, 2048, {0x00});
  b.ExpectPageIsImage(1, 3, 2, 3, 2);
  // The scan still counts the bad blocks; this scheme just does not act on them.
  EXPECT_EQ(b.scheme()->m_bad_blk_listed[1], 2u);
}

TEST(BBMgr_None, Counts) {
  SchemeBench b(Geometry::ThisBuild(), 1);
  b.params().img_blocks = 5000;
  b.Construct(0);
  // Programming is limited to the device's 4096 blocks, but the read count keeps the image's 5000
  // and translation returns 4500 unchanged, so no range check happens there.
  EXPECT_EQ(b.scheme()->NumBlocksProgGet(), 4096u);
  EXPECT_EQ(b.scheme()->NumBlocksReadGet(), 5000u);
  uint32_t phys[4];
  b.scheme()->BlockNumTranslate(4500, phys);
  EXPECT_EQ(phys[3], 4500u);
}

TEST(BBMgr_None, MarkerOffset) {
  {
    // Setting 1 moves the marker to offset 48 and setting 2 puts it at 0. With small pages,
    // setting 1 is rejected while the scheme is being constructed.
    SchemeBench b;
    b.SetFeature("Bad Block Marker Offset", 1);
    b.Build(0);
    EXPECT_EQ(b.mark_offset(), 48u);
  }
  {
    SchemeBench b;
    b.SetFeature("Bad Block Marker Offset", 2);
    b.Build(0);
    EXPECT_EQ(b.mark_offset(), 0u);
  }
  {
    SchemeBench b(Geometry::Small512());
    b.SetFeature("Bad Block Marker Offset", 1);
    try {
      b.Construct(0);
      ADD_FAILURE();
    } catch (const sim::HostException& e) {
      EXPECT_EQ(e.code, 553u);
      EXPECT_EQ(e.msg, "Invalid setting for \"BB Marker Offset\"");
    }
    // The constructor threw, so no scheme may remain.
    EXPECT_EQ(b.scheme(), nullptr);
    EXPECT_EQ(LM_Phapi::PoolLiveBlocks(), 0u);  // the pool block went back
  }
}

TEST(BBMgr_Skip, DestructorChain) {
  SchemeBench b;
  b.Build(299);
  // Drops the text logged during construction, so the comparison sees the destructors alone,
  // derived class before base.
  sim::os::clear_debug_output();
  b.Destroy();
  EXPECT_EQ(sim::os::debug_output(), "BBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
}

namespace {
// A table-style scheme for the bench's scan replay: page 0 of block 1 holds,
// per socket, the number of one bad block in its first two units.
class TableScheme : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  int BB_QueryStyle() override { return BBMARK_TABLE; }
  int BB_TableGetNumPages() override { return 1; }
  // The table is a single page, so the index is ignored and the position is fixed.
  int BB_TableQueryPage(int, int& blk, int& page) override {
    blk = 1;
    page = 0;
    return 1;
  }
  int BB_TableAnalyzeResult(int, uint16_t** data) override {
    // The first unit is the high byte and the second the low byte, one data byte per unit: 0x00,
    // 0x07 gives block 7.
    for (int d = 0; d < 4; ++d)
      bad[d] = uint32_t((BBUnitGet(data[d], 0) & 0xFF) << 8 | (BBUnitGet(data[d], 1) & 0xFF));
    return 1;
  }
  bool BB_GetBadBlockInfo(uint8_t* map) override {
    // 0xFFFF, as an erased page reads, means that the socket lists no bad block. Bits are ORed in
    // because several sockets may name the same block.
    for (int d = 0; d < 4; ++d)
      if (bad[d] != 0xFFFF) map[bad[d]] = uint8_t(map[bad[d]] | (1u << d));
    return true;
  }
  // Filled by the analysis step, which must come before the map is requested; the initial zeros
  // would otherwise mark block 0 on all sockets.
  uint32_t bad[4] = {};
};
}  // namespace
BB_SCHEME_CLASS("Test table scheme", TableScheme, 9001)

TEST(SchemeBench, TableScanReplay) {
  SchemeBench b(Geometry::Small512(), 4);
  b.SetFeature("bad block detection", 1);
  b.Build(9001);
  // Only DUTs 0 and 2 get a table entry, and the map shows them as bits 0x1 at block 7 and 0x4 at
  // block 3.
  b.SetDevicePage(0, 1, 0, {0x00, 0x07});
  b.SetDevicePage(2, 1, 0, {0x00, 0x03});
  const auto r = b.PowerUp();
  EXPECT_TRUE(r.scheme_map);
  EXPECT_EQ(r.scan_pages, 1);
  EXPECT_EQ(r.map[7], 0x1);
  EXPECT_EQ(r.map[3], 0x4);
  EXPECT_EQ(b.scheme()->m_bad_blk_listed[2], 1u);
  b.Program();
  // Block 3, known as bad only from the table, is skipped on DUT 2, so logical 3 goes to 4.
  b.ExpectPlacement(2, {{2, 2}, {3, 4}});
}
