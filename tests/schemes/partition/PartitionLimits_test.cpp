// The partition map at its exact limits: a bad block on a partition's first
// or last block, a reserve used up to the last block, and partitions that
// meet on one block.
#include <gtest/gtest.h>

#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"

using bbmtest::Geometry;
using bbmtest::kEveryDut;
using bbmtest::SchemeBench;
using testsupport::FailuresOf;
using testsupport::Logged;

namespace {

// Partitions 0..9 (9 data blocks, a reserve of one), 10..19 and 20..39
// (no reserve).  A bad block counts in the partition it lies in, its first
// and its last block included; a partition whose reserve it exceeds fails
// the socket, and no other partition moves.
TEST(PartitionLimits, ABadBlockOnAPartitionsFirstOrLastBlockCountsThere) {
  struct Case {
    uint32_t id;
    const char* socket_word;  // as the member words its line
  };
  for (const Case& c : {Case{26, "SKT "}, Case{116, "DUT"}}) {
    SCOPED_TRACE(c.id);
    SchemeBench b(Geometry::Tiny(64, 2), 40);
    b.SetPartitions({{0, 9, 9}, {10, 19, 10}, {20, 39, 20}});
    b.Build(c.id);
    // DUT 0: partition 1's last block, inside its reserve.  DUT 1:
    // partition 2's last block, DUT 2: partition 2's first block, DUT 3:
    // partition 3's first block; none of these has a reserve.
    b.SetBadBlocks({{9, 0x1}, {19, 0x2}, {10, 0x4}, {20, 0x8}});
    ASSERT_FALSE(b.PowerUp().stop);
    const auto f = FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS);
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0].mask, 0x2);
    EXPECT_EQ(f[1].mask, 0x4);
    EXPECT_EQ(f[2].mask, 0x8);
    const std::string word = c.socket_word;
    EXPECT_TRUE(Logged(b.host(), "Not enough blocks in partition 1 on " + word + "3 \n"));
    EXPECT_TRUE(Logged(b.host(), "Not enough blocks in partition 1 on " + word + "2 \n"));
    EXPECT_TRUE(Logged(b.host(), "Not enough blocks in partition 2 on " + word + "1 \n"));
    b.Program();
    // DUT 0: the bad block sits in partition 1's reserve; the data stay
    // where they were, partition 2 starts on its first block.
    b.ExpectBlocksAt({{0, 0, 0}, {0, 8, 8}, {0, 10, 10}, {0, 19, 19}, {0, 39, 39}});
    b.ExpectBlocksBlank({{0, 9}});
    EXPECT_TRUE(b.Verify().empty());
  }
}

// Partition 1's reserve used up by bad blocks up to its very last block:
// the socket passes and its data end on the block before the next
// partition.
TEST(PartitionLimits, AReserveUsedUpToThePartitionsEndPasses) {
  for (uint32_t id : {26u, 116u}) {
    SCOPED_TRACE(id);
    SchemeBench b(Geometry::Tiny(64, 2), 40);
    b.SetPartitions({{0, 9, 7}, {10, 39, 30}});
    b.Build(id);
    b.SetBadBlocks({{2, 0x2}, {5, 0x2}, {9, 0x2}});  // three bad blocks, a reserve of three
    ASSERT_FALSE(b.PowerUp().stop);
    EXPECT_TRUE(b.host().failures.empty());
    b.Program();
    b.ExpectBlocksAt({{1, 1, 1}, {1, 2, 3}, {1, 4, 6}, {1, 6, 8}, {1, 10, 10}});
    b.ExpectBlocksBlank({{1, 2}, {1, 5}, {1, 9}});
    EXPECT_TRUE(b.Verify().empty());
  }
}

// A partition that starts on the previous partition's end block: the QMP
// map's gap arithmetic cannot hold it and refuses it (a partition starting
// one block later passes); the generic map takes it and maps the shared
// block by the later partition.
TEST(PartitionLimits, APartitionStartingOnThePreviousPartitionsEndBlock) {
  {
    SchemeBench b(Geometry::Tiny(64, 2), 40);
    b.SetPartitions({{0, 9, 10}, {9, 19, 5}});
    const sim::HostException e = testsupport::ErrorOf([&] { b.Build(26); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.msg, "Partition 2 overlaps or precedes partition 1 (start 9, end before 9).");
    EXPECT_TRUE(b.host().pending[1].empty());
    EXPECT_EQ(b.host().commits, 0);
  }
  {
    SchemeBench b(Geometry::Tiny(64, 2), 40);
    b.SetPartitions({{0, 9, 10}, {10, 19, 5}});
    b.Build(26);
    ASSERT_FALSE(b.PowerUp().stop);
    b.Program();
    b.ExpectBlocksAt({{kEveryDut, 9, 9}, {kEveryDut, 10, 10}, {kEveryDut, 14, 14}});
    b.ExpectBlocksBlank({{kEveryDut, 15}});
  }
  SchemeBench b(Geometry::Tiny(64, 2), 40);
  b.SetPartitions({{0, 9, 5}, {9, 19, 5}});
  b.Build(116);
  b.SetBadBlocks({{9, 0x1}});
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_TRUE(b.host().failures.empty());
  b.Program();  // the bench fails the test on a page programmed twice
  b.ExpectBlocksAt({{kEveryDut, 4, 4}, {0, 9, 10}, {0, 13, 14}, {1, 9, 9}, {1, 13, 13}});
  b.ExpectBlocksBlank({{kEveryDut, 5}, {0, 9}, {1, 14}});
  EXPECT_TRUE(b.Verify().empty());
}

}  // namespace
