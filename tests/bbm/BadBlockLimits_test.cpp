// The maximum of bad blocks per socket ("BB: max allowed") at its exact
// value, for the skip scheme and the two partition maps.
#include <gtest/gtest.h>

#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"

using bbmtest::Geometry;
using bbmtest::PartitionRow;
using bbmtest::SchemeBench;

namespace {

// A device of 64 blocks with a maximum of 8: a socket with exactly 8 bad
// blocks passes and its last image block lands on the device's last block;
// a socket with 9 is failed with the count found and receives nothing; the
// others are programmed.
TEST(BadBlockLimits, ExactlyTheMaximumPassesOneMoreFails) {
  struct Case {
    uint32_t id;
    std::vector<PartitionRow> parts;
  };
  const Case cases[] = {{1, {}}, {26, {{0, 63, 56}}}, {116, {{0, 63, 56}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    SchemeBench b(Geometry::Tiny(64, 2, 8), 56);
    if (!c.parts.empty()) b.SetPartitions(c.parts);
    b.Build(c.id);
    std::vector<uint32_t> eight, nine;
    for (uint32_t i = 0; i < 9; ++i) (i < 8 ? eight : nine).push_back(2 * i + 1);
    nine.insert(nine.begin(), eight.begin(), eight.end());
    b.SetBadBlocks(1, eight);
    b.SetBadBlocks(2, nine);
    ASSERT_FALSE(b.PowerUp().stop);
    ASSERT_TRUE(testsupport::OneFailureOn(b.host().failures, 0x4));
    EXPECT_TRUE(testsupport::Logged(b.host(), "To many bad blocks on Skt2, need:9 blocks"));
    b.Program();
    b.ExpectBlocksAt({{1, 0, 0}, {1, 1, 2}, {1, 8, 16}, {1, 55, 63}, {0, 55, 55}, {3, 55, 55}});
    EXPECT_TRUE(b.WrittenBlocks(2).empty());
    EXPECT_TRUE(b.Verify().empty());
  }
}

}  // namespace
