// Schemes 153 and 259: the QMP partition map with erased pages left out of
// programming, and with the on-chip ECC switched by partition.
#include <gtest/gtest.h>

#include <cstring>

#include "bbm/BadBlockMarkTable.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"

using bbmtest::Geometry;
using bbmtest::SchemeBench;
using testsupport::Logged;

namespace {

TEST(SkipMpfMlc, ErasedPagesAreLeftOutOfProgrammingOnly) {
  SchemeBench b(Geometry::Tiny(), 8);
  b.SetPartitions({{0, 9, 8}});
  b.Build(153);
  std::memset(b.ImagePage(2, 1), 0xFF, b.geo().page_bytes());
  std::memset(b.ImagePage(2, 2), 0xFF, b.geo().page_bytes());
  b.ImagePage(2, 2)[2048 + 40] = 0xFE;  // one spare byte
  b.SetBadBlocks({{1, 0x2}});
  ASSERT_FALSE(b.PowerUp().stop);
  b.host().current_op = 3;
  const bbmtest::ProgramStats st = b.Program();
  EXPECT_EQ(st.skipped_pages, 1u);
  for (int dut = 0; dut < 4; ++dut) {
    const uint32_t phys = dut == 1 ? 3 : 2;
    EXPECT_FALSE(b.Programmed(dut, phys, 1)) << dut;
    EXPECT_TRUE(b.Programmed(dut, phys, 2)) << dut;
    EXPECT_TRUE(b.Programmed(dut, phys, 0)) << dut;
  }
  // Verify compares the skipped page with the erased image page.
  b.host().current_op = 10;
  EXPECT_TRUE(b.Verify().empty());
}

TEST(SkipMpfMlc, SixtyFourEntryMarkTableOnEveryPageSize) {
  for (const Geometry& g : {Geometry::ThisBuild(), Geometry{"4096+128 x8", 1024, 64, 4096, 128, 8, 20, 0},
                            Geometry::Small512()}) {
    SCOPED_TRACE(g.label);
    SchemeBench b(g);
    b.SetPartitions({{0, 99, 90}});
    b.Build(153);
    ASSERT_TRUE(b.scheme()->HasSpecialBBmark());
    const uint16_t* t = b.scheme()->GetSpecialBBmark();
    EXPECT_EQ(t[63], SPECIAL_BBMARK_END);
    EXPECT_EQ(t[0], SPECIAL_BBMARK_LOW_AND);
    EXPECT_EQ(t[5], g.page_words == 512 ? SPECIAL_BBMARK_LOW_AND : SPECIAL_BBMARK_NONE);
  }
}

TEST(SkipMpfMlc, ShortageLineNamesTheDut) {
  SchemeBench b(Geometry::Tiny(), 8);
  b.SetPartitions({{0, 9, 8}});
  b.Build(153);
  b.SetBadBlocks({{1, 0x1}, {2, 0x1}, {3, 0x1}});
  b.PowerUp();
  EXPECT_TRUE(Logged(b.host(), "Not enough blocks in partition 0 on DUT4 \n"));
}

TEST(SkipMixedEcc, OnChipEccOffBelowPartitionTwo) {
  {
    SchemeBench b;
    b.SetPartitions({{0, 39, 30}, {40, 99, 50}});
    b.Build(259);
    BadBlockMgr* s = b.scheme();
    EXPECT_EQ(s->QueryExpOnChipECCState(0), 0u);
    EXPECT_EQ(s->QueryExpOnChipECCState(39), 0u);
    EXPECT_EQ(s->QueryExpOnChipECCState(40), 0x0Fu);
    EXPECT_EQ(s->QueryExpOnChipECCState(4095), 0x0Fu);
    EXPECT_FALSE(s->HasSpecialBBmark());
    // clang-format off
    b.SetBadBlocks({{1, 0x1}, {2, 0x1}, {3, 0x1}, {4, 0x1}, {5, 0x1}, {6, 0x1}, {7, 0x1}, {8, 0x1}, {9, 0x1},
                    {10, 0x1}, {11, 0x1}});
    // clang-format on
    b.PowerUp();
    EXPECT_TRUE(Logged(b.host(), "Not enough blocks in partition 0 on SKT 4 \n"));
  }
  SchemeBench b;
  b.SetPartitions({{0, 39, 30}});
  b.Build(259);
  EXPECT_EQ(b.scheme()->QueryExpOnChipECCState(4095), 0u);
}

}  // namespace
