// The partition walk over arrays, and the descriptor's format checks.
#include "schemes/partition/QmpPartitionMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

static_assert(qmp::IntConversions(qmp::kNotEnoughOnSkt) == 2, "");
static_assert(qmp::IntConversions(qmp::kNotEnoughOnDut) == 2, "");
static_assert(qmp::IntConversions("QMP Partition %d Start") == 1, "");
static_assert(qmp::IntConversions("100%% of %d") == 1, "");
static_assert(qmp::IntConversions("partition %s") == -1, "");
static_assert(qmp::IntConversions("partition %u") == -1, "");
static_assert(qmp::IntConversions("trailing %") == -1, "");
static_assert(qmp::QmpMapRules().NamesValid() && qmp::QmpMapRules().FailureValid(), "");
static_assert(!qmp::QmpMapRules().NameFormats("P%d Start", "P End", "P%d Length").NamesValid(), "");
static_assert(!qmp::QmpMapRules().Failure("Not enough blocks on SKT %d \n").FailureValid(), "");

TEST(PartitionWalk, OnePartitionOverAnAscendingList) {
  struct Case {
    const char* name;
    std::vector<uint32_t> bad;
    uint32_t start, end;
    bool past_end;
    std::vector<uint32_t> map;  // entries 0..9 after the walk
  };
  const uint32_t U = qmp::kUnmapped;
  const Case cases[] = {
      {"no bad blocks", {}, 2, 5, true, {U, U, 2, 3, 4, 5, U, U, U, U}},
      {"bad blocks below and inside", {1, 3}, 2, 5, true, {U, U, 2, 4, 5, 6, U, U, U, U}},
      {"a run of bad blocks", {3, 4, 5}, 2, 6, true, {U, U, 2, 6, 7, 8, 9, U, U, U}},
      {"pushed past the end, left out", {3, 4}, 2, 6, false, {U, U, 2, 5, 6, U, U, U, U, U}},
      {"bad blocks beyond the end are stepped over", {7}, 2, 6, true, {U, U, 2, 3, 4, 5, 6, U, U, U}},
      {"runs off the device", {8, 9}, 7, 9, true, {U, U, U, U, U, U, U, 7, 10, 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> map(10, U);
    qmp::PartitionWalk(map.data(), 10, c.bad.data(), uint32_t(c.bad.size()), c.start, c.end, c.past_end);
    EXPECT_EQ(map, c.map);
    EXPECT_EQ(qmp::BadBlocksInside(c.bad.data(), uint32_t(c.bad.size()), c.start, c.end),
              uint32_t(std::count_if(c.bad.begin(), c.bad.end(),
                                     [&](uint32_t b) { return b >= c.start && b <= c.end; })));
  }
  // An end beyond the map is never written past it.
  std::vector<uint32_t> map(4, U);
  qmp::PartitionWalk(map.data(), 4, nullptr, 0, 1, 0xFFFFFFFEu, true);
  EXPECT_EQ(map, (std::vector<uint32_t>{U, 1, 2, 3}));
}

// A socket's map from arrays kept elsewhere: unused partitions are skipped,
// each partition's bad blocks counted and handed to the check before its
// walk.
TEST(PartitionWalk, SocketMapFromArraysKeptElsewhere) {
  const uint32_t start[] = {0, qmp::kUnused, 10}, end[] = {4, qmp::kUnused, 14};
  const uint32_t length[] = {3, 0, 5}, size[] = {5, 0, 5};
  const qmp::PartitionArrays parts{start, end, length, size, 3};
  const uint32_t bad[] = {1, 2, 11};
  std::vector<uint32_t> map(16, 0), inside(3, 99);
  std::vector<std::pair<uint32_t, uint32_t>> checked;
  qmp::SocketMapBuild(parts, bad, 3, 16, /*identityFill=*/false, /*mapPastEnd=*/false, map.data(),
                      inside.data(), [&](uint32_t p, uint32_t n) {
                        checked.push_back({p, n});
                      });
  EXPECT_EQ(checked, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 2}, {2, 1}}));
  EXPECT_EQ(inside, (std::vector<uint32_t>{2, 0, 1}));
  const uint32_t U = qmp::kUnmapped;
  EXPECT_EQ(map, (std::vector<uint32_t>{0, 3, 4, U, U, U, U, U, U, U, 10, 12, 13, 14, U, U}));
}

}  // namespace
