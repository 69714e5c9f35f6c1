// The MLC skip schemes (98, 138, 176, 186, 139) on the scheme bench: the
// skip layout with the pages of logical block 0 each leaves unprogrammed,
// or (139) every all-0xFF page while the host programs; read-back takes
// every page from the image window.
#include <gtest/gtest.h>

#include <set>

#include "sim/SimOS.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"

using bbmtest::Geometry;
using bbmtest::SchemeBench;

namespace {

constexpr int kProgram = 3, kVerify = 5;

TEST(MlcSkip, Block0PagesLeftOut) {
  const std::set<uint32_t> mlc = {2, 3, 4, 5, 126, 127};
  const std::set<uint32_t> mlc2 = {4, 5, 6, 7, 8, 9, 126, 127};
  struct Case {
    uint32_t id;
    const char* name;
    const char* cls;
    uint32_t pages;
    std::set<uint32_t> left_out;
  };
  const Case cases[] = {
      {98, "Skip Bad Blocks for MLC", "BBMgr_Skip_MLC", 128, mlc},
      {98, "Skip Bad Blocks for MLC", "BBMgr_Skip_MLC", 64, {2, 3, 4, 5}},  // no pages 126 and 127
      {138, "Skip bad blocks MLC2", "BBMgr_Skip_MLC2", 128, mlc2},
      {176, "Skip bad blocks MLC4", "BBMgr_Skip_MLC4", 128, mlc2},
      {186, "Skip bad blocks MLC5", "BBMgr_Skip_MLC5", 128, mlc2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " " + std::to_string(c.pages));
    SchemeBench b(Geometry::Tiny(16, c.pages, 4), 3);
    b.Build(c.id);
    EXPECT_TRUE(b.LogHas(std::string("Bad blocking scheme = ") + c.name + "\n"));
    b.SetBadBlocks(1, {1});
    b.SetBadBlocks(3, {2, 3});
    ASSERT_FALSE(b.PowerUp().stop);
    b.host().current_op = kProgram;
    const auto st = b.Program();
    EXPECT_EQ(st.skipped_pages, c.left_out.size());
    for (uint32_t p = 0; p < c.pages; ++p)
      for (int d = 0; d < 4; ++d) {
        if (c.left_out.count(p))
          b.ExpectPageBlank(d, 0, p);
        else
          b.ExpectPageIsImage(d, 0, p, 0, p);
      }
    b.ExpectBlocksAt({{0, 1, 1}, {0, 2, 2}, {2, 2, 2}, {1, 1, 2}, {1, 2, 3}, {3, 1, 1}, {3, 2, 4}});
    b.host().current_op = kVerify;
    EXPECT_TRUE(b.Verify().empty());
    // Read-back stores the erased page at its place in the image.
    const auto back = b.Read(1);
    const uint32_t pb = b.geo().page_bytes();
    for (uint32_t p : {0u, *c.left_out.begin(), c.pages - 1}) {
      const std::vector<uint8_t> got(back.begin() + p * pb, back.begin() + (p + 1) * pb);
      if (c.left_out.count(p))
        EXPECT_EQ(got, std::vector<uint8_t>(pb, 0xFF)) << p;
      else
        EXPECT_EQ(got, std::vector<uint8_t>(b.ImagePage(0, p), b.ImagePage(0, p) + pb)) << p;
    }
    sim::os::clear_debug_output();
    b.Destroy();
    EXPECT_NE(sim::os::debug_output().find(std::string(c.cls) + ": dtor\n"), std::string::npos);
  }
}

TEST(MlcSkip, Mlc3LeavesErasedPagesOutWhileProgramming) {
  SchemeBench b(Geometry::Tiny(16, 8, 4), 3);
  b.Build(139);
  const uint32_t pb = b.geo().page_bytes();
  std::fill(b.ImagePage(1, 3), b.ImagePage(1, 3) + pb, 0xFF);  // erased: left out
  std::fill(b.ImagePage(0, 0), b.ImagePage(0, 0) + pb, 0xFF);  // in block 0 too
  std::fill(b.ImagePage(2, 5), b.ImagePage(2, 5) + pb, 0xFF);
  b.ImagePage(2, 5)[pb - 1] = 0xFE;  // one spare byte programmed: the page goes out
  b.SetBadBlocks(2, {1});
  ASSERT_FALSE(b.PowerUp().stop);
  sim::os::clear_debug_output();
  b.host().current_op = kProgram;
  EXPECT_EQ(b.Program().skipped_pages, 2u);
  const std::string debug = sim::os::debug_output();
  EXPECT_NE(debug.find("Page Skip on Blk = 1, Page = 3\n"), std::string::npos);
  EXPECT_NE(debug.find("Page Skip on Blk = 0, Page = 0\n"), std::string::npos);
  EXPECT_EQ(debug.find("Blk = 2, Page = 5"), std::string::npos);
  for (int d = 0; d < 4; ++d) {
    const uint32_t blk1 = d == 2 ? 2 : 1;
    EXPECT_FALSE(b.Programmed(d, blk1, 3)) << d;
    EXPECT_FALSE(b.Programmed(d, 0, 0)) << d;
    EXPECT_TRUE(b.Programmed(d, blk1 + 1, 5)) << d;
    b.ExpectPageIsImage(d, blk1 + 1, 5, 2, 5);
  }
  b.ExpectSkipPlacement();

  // Under any other operation the erased page is delivered like any other.
  b.EraseAll();
  b.host().current_op = kVerify;
  EXPECT_EQ(b.Program().skipped_pages, 0u);
  EXPECT_TRUE(b.Programmed(0, 1, 3));
  sim::os::clear_debug_output();
  b.Destroy();
  EXPECT_NE(sim::os::debug_output().find("BBMgr_Skip_MLC3: dtor\n"), std::string::npos);
}

TEST(MlcSkip, TooManyBadBlocksFailsTheSocket) {
  for (uint32_t id : {98u, 139u, 176u}) {
    SchemeBench b(Geometry::Tiny(16, 8, 2), 3);
    b.Build(id);
    b.SetBadBlocks(1, {3, 5, 9});
    EXPECT_FALSE(b.PowerUp().stop) << id;
    EXPECT_TRUE(b.LogHas("To many bad blocks on Skt3, need:3 blocks")) << id;
    ASSERT_TRUE(testsupport::OneFailureOn(b.host(), AlgorithmTypes::DEV_OP_ACCESS, 0x02)) << id;
  }
}

}  // namespace
