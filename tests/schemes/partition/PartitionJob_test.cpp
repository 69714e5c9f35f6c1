// Partition schemes in whole jobs: the job runner, the module and four
// simulated sockets.
#include <gtest/gtest.h>

#include "tests/JobSupport.h"

using namespace jobsupport;

namespace {

// Scheme 219 finds a block bad from a byte of its main area (the power-up
// page check) and the partition map steps over it on that socket only.
TEST(PartitionJob, MainAreaMarkFoundByThePageCheckIsSkipped) {
  const std::string dir = TempDir("spbbm");
  WriteImage(dir, 12);
  std::vector<uint8_t> mark(1, 0x00);  // main byte 0 of block 10, page 0
  WriteDump(dir + "/s2.bin", 11, {{10, 0, mark}});
  const nandjob::RunResult r = RunText(dir, R"(
image = "image.bin"
operations = ["program", "verify"]
window_blocks = 4
[features]
"Bad block handling type" = 219
"bad block detection" = 1
"BBM location Pages" = 1
"Check BB Marker In DataFile" = 0
)" + PartitionFeatures({{0, 99, 20}}) + R"(
[socket.2]
initial = "s2.bin"
)");
  ASSERT_TRUE(r.ran) << r.error;
  EXPECT_EQ(r.exit_code(), 0);
  EXPECT_EQ(r.sockets[1].bad_blocks, (std::vector<uint32_t>{10}));
  EXPECT_TRUE(r.sockets[0].bad_blocks.empty());
  const auto s1 = SocketDump(dir, 1), s2 = SocketDump(dir, 2);
  ExpectBlockAt(s2, 9, 9, "socket 2");
  ExpectBlockAt(s2, 10, 11, "socket 2");
  ExpectBlockAt(s2, 11, 12, "socket 2");
  ExpectBlockAt(s1, 10, 10, "socket 1");
  // The marked block is left as it was.
  std::vector<uint8_t> marked(kPage, 0xFF);
  marked[0] = 0x00;
  EXPECT_EQ(DumpPage(s2, 10, 0), marked);
  EXPECT_EQ(DumpPage(s2, 10, 1), std::vector<uint8_t>(kPage, 0xFF));
}

// Scheme 116 (and so 114 and 129, built on it) takes overlapping
// partitions and a used partition after an unused one: the data ranges'
// union is programmed.
TEST(PartitionJob, GenericPartitionsMayOverlapAndSkipSlots) {
  for (int id : {116}) {
    const std::string dir = TempDir("generic" + std::to_string(id));
    WriteImage(dir, 14);
    const nandjob::RunResult r = RunText(dir, R"(
image = "image.bin"
operations = ["program", "verify"]
window_blocks = 5
[features]
"Bad block handling type" = )" + std::to_string(id) + "\n" +
        PartitionFeatures({{0, 5, 3}, {2, 7, 4}, {0xFFFFFFFFu, 0xFFFFFFFFu, 0}, {10, 13, 2}}));
    ASSERT_TRUE(r.ran) << r.error;
    EXPECT_EQ(r.exit_code(), 0);
    const auto s3 = SocketDump(dir, 3);
    for (uint32_t b : {0u, 2u, 5u, 10u, 11u}) ExpectBlockAt(s3, b, b, "socket 3");
    for (uint32_t b : {6u, 7u, 9u, 12u})
      EXPECT_EQ(DumpPage(s3, b, 0), std::vector<uint8_t>(kPage, 0xFF)) << b;
  }
}

}  // namespace
