// The generic multiple-partition schemes (116, and 114 and 129 built on
// it): the strict program list, the start and length checks, the fixed and
// the NFC mark tables.
#include "schemes/partition/BBMgr_GenericMPF.h"

#include <gtest/gtest.h>

#include "bbm/BadBlockMarkTable.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"

using bbmtest::Geometry;
using bbmtest::PartitionRow;
using bbmtest::SchemeBench;
using testsupport::ErrorOf;
using testsupport::LogHas;
using testsupport::Range;

namespace {

const std::vector<PartitionRow> kTwoPartitions = {{0, 99, 90}, {100, 4095, 3900}};

TEST(GenericMPF, OnlyTheDataBlocksStayProgrammableWithOneCommit) {
  for (uint32_t id : {116u, 114u, 129u}) {
    SCOPED_TRACE(id);
    SchemeBench b;
    b.host().disabled[1] = {5, 95};  // the host's own edits are overruled
    b.SetPartitions(kTwoPartitions);
    b.Build(id);
    std::set<uint32_t> expected = Range(90, 99);
    for (uint32_t blk : Range(4000, 4095)) expected.insert(blk);
    EXPECT_EQ(b.host().disabled[1], expected);
    EXPECT_EQ(b.host().commits, 1);
  }
}

// The enabled blocks are the union of the partitions' data ranges, whatever
// their order, overlaps and unused partitions between them; each partition
// is mapped on its own.
TEST(GenericMPF, OverlapsAndUnusedPartitionsBetweenAreAccepted) {
  for (uint32_t id : {116u, 114u, 129u}) {
    SCOPED_TRACE(id);
    SchemeBench b(Geometry::Tiny(400, 2), 320);
    b.SetPartitions({{0, 99, 90},
                     {50, 149, 60},  // overlaps partition 1
                     {0xFFFFFFFFu, 0xFFFFFFFFu, 0},
                     {300, 319, 10}});  // used after an unused one
    b.Build(id);
    std::set<uint32_t> enabled;
    for (uint32_t blk = 0; blk < 400; ++blk)
      if (!b.host().disabled[1].count(blk)) enabled.insert(blk);
    std::set<uint32_t> expected = Range(0, 109);
    for (uint32_t blk : Range(300, 309)) expected.insert(blk);
    EXPECT_EQ(enabled, expected);
    EXPECT_EQ(b.host().commits, 1);

    b.SetBadBlocks({{305, 0x2}});
    ASSERT_FALSE(b.PowerUp().stop);
    EXPECT_TRUE(b.host().failures.empty());
    b.Program();
    b.ExpectBlocksAt({{bbmtest::kEveryDut, 0, 0},
                      {bbmtest::kEveryDut, 109, 109},
                      {0, 305, 305},
                      {1, 304, 304},
                      {1, 305, 306},
                      {1, 309, 310}});
    b.ExpectBlocksBlank({{bbmtest::kEveryDut, 110}, {bbmtest::kEveryDut, 299}, {0, 310}});
    EXPECT_TRUE(b.Verify().empty());
  }
}

TEST(GenericMPF, StartAndLengthChecksComeBeforeAnyEdit) {
  struct Case {
    std::vector<PartitionRow> parts;
    const char* msg;
  };
  const Case cases[] = {
      {{{0, 99, 90}, {4000, 4095, 200}}, "Partition Length is invalid value."},
      {{{0, 99, 90}, {0x80000000u, 4095, 10}}, "Partition Start Address is invalid value."},
      {{{0, 99, 90}, {100, 4095, 0xFFFFFFF0u}}, "Partition Length is invalid value."},  // wraps
      {{{0, 99, 90}, {100, 4096, 10}}, "Partition End Address exceeds device size."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msg);
    SchemeBench b;
    b.SetPartitions(c.parts);
    const sim::HostException e = ErrorOf([&] { b.Build(116); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.msg, c.msg);
    EXPECT_TRUE(b.host().pending[1].empty());
    EXPECT_EQ(b.host().commits, 0);
  }
}

TEST(GenericMPF, AnnouncesItsBuild) {
  SchemeBench b;
  b.SetPartitions(kTwoPartitions);
  b.Build(116);
  EXPECT_TRUE(LogHas(b.host(), "Generic Multiple Partition was built on "));
}

TEST(GenericMPF, FixedMarkTableForSmallPagesOnly) {
  struct Case {
    uint32_t pageWords, spareWords;
    uint8_t width;
    bool has;
    uint16_t mark;
  };
  for (const Case& c :
       {Case{2048, 64, 8, false, SPECIAL_BBMARK_LOW_AND}, Case{512, 16, 8, true, SPECIAL_BBMARK_LOW_AND},
        Case{256, 8, 16, true, SPECIAL_BBMARK_WORD_AND}}) {
    SCOPED_TRACE(c.pageWords);
    SchemeBench b({"marks", 4096, 64, c.pageWords, c.spareWords, c.width, 80, 0});
    b.SetPartitions(kTwoPartitions);
    b.Build(116);
    EXPECT_EQ(b.scheme()->HasSpecialBBmark(), c.has);
    const uint16_t* t = b.scheme()->GetSpecialBBmark();
    ASSERT_NE(t, nullptr);
    const uint16_t expected[] = {c.mark, 0, 0, 0, 0, c.mark, SPECIAL_BBMARK_END};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(t[i], expected[i]) << i;
  }
}

TEST(GenericMPF, NfcHandsOutItsOwnTableAndAsksForZeroFill) {
  struct Case {
    uint8_t width;
    std::map<uint32_t, uint16_t> marks;
    uint32_t end;
  };
  for (const Case& c : {Case{8, {{0, SPECIAL_BBMARK_LOW_AND}, {53, SPECIAL_BBMARK_LOW_AND}}, 54},
                        Case{16, {{0, SPECIAL_BBMARK_WORD_AND}, {5, SPECIAL_BBMARK_WORD_AND}}, 6}}) {
    SCOPED_TRACE(int(c.width));
    SchemeBench b({"nfc", 4096, 64, c.width == 8 ? 2048u : 1024u, c.width == 8 ? 64u : 32u, c.width, 80, 0});
    b.SetPartitions(kTwoPartitions);
    b.Build(129);
    EXPECT_TRUE(b.scheme()->HasSpecialBBmark());
    EXPECT_TRUE(b.scheme()->FillBadBlocksWithZeros());
    const uint16_t* t = b.scheme()->GetSpecialBBmark();
    for (uint32_t i = 0; i < c.end; ++i) {
      const auto m = c.marks.find(i);
      EXPECT_EQ(t[i], m == c.marks.end() ? uint16_t(SPECIAL_BBMARK_NONE) : m->second) << i;
    }
    EXPECT_EQ(t[c.end], SPECIAL_BBMARK_END);
    b.Destroy();  // both tables go back
  }
}

TEST(GenericMPF, NfcRefusesOtherWidthsAtConstruction) {
  SchemeBench b({"x32", 4096, 64, 512, 16, 32, 80, 0});
  b.SetPartitions(kTwoPartitions);
  const sim::HostException e = ErrorOf([&] { b.Construct(129); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.msg, "device data width specified niether 16 nor 8!?");
  EXPECT_EQ(b.scheme(), nullptr);
  EXPECT_EQ(LM_Phapi::PoolLiveBlocks(), 0u);
}

}  // namespace
