// Partition schemes in whole jobs: the job runner, the module and four
// simulated sockets.
#include <gtest/gtest.h>

#include "tests/schemes/SchemeJob.h"

using namespace schemejob;

namespace {

// Scheme 219 finds a block bad from a byte of its main area (the power-up
// page check) and the partition map steps over it on that socket only.
TEST(PartitionJob, MainAreaMarkFoundByThePageCheckIsSkipped) {
  const std::string dir = jobtest::TempDir("spbbm");
  jobtest::WriteImage(dir, 12);
  WriteDump(dir + "/s2.bin", 11, {{10, 0, {0x00}}});  // main byte 0 of block 10, page 0
  const nandjob::RunResult r = jobtest::RunText(dir, R"(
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
  const auto s2 = SocketDump(dir, 2);
  ExpectBlocksAt(s2, {{9, 9}, {10, 11}, {11, 12}}, "socket 2");
  ExpectBlocksAt(SocketDump(dir, 1), {{10, 10}}, "socket 1");
  // The marked block is left as it was.
  std::vector<uint8_t> marked(kPage, 0xFF);
  marked[0] = 0x00;
  EXPECT_EQ(jobtest::DumpPage(s2, 10, 0), marked);
  ExpectBlocksErased(s2, {13}, "socket 2");
}

// Scheme 116 (and so 114 and 129, built on it) takes overlapping
// partitions and a used partition after an unused one: the data ranges'
// union is programmed.
TEST(PartitionJob, GenericPartitionsMayOverlapAndSkipSlots) {
  const std::string dir = jobtest::TempDir("generic");
  jobtest::WriteImage(dir, 14, [](uint32_t b) { return b <= 5 || b == 10 || b == 11; });
  const nandjob::RunResult r = jobtest::RunText(dir, R"(
image = "image.bin"
operations = ["program", "verify"]
window_blocks = 5
[features]
"Bad block handling type" = 116
)" + PartitionFeatures({{0, 5, 3}, {2, 7, 4}, {0xFFFFFFFFu, 0xFFFFFFFFu, 0}, {10, 13, 2}}));
  ASSERT_TRUE(r.ran) << r.error;
  EXPECT_EQ(r.exit_code(), 0);
  const auto s3 = SocketDump(dir, 3);
  ExpectBlocksAt(s3, {{0, 0}, {2, 2}, {5, 5}, {10, 10}, {11, 11}}, "socket 3");
  ExpectBlocksErased(s3, {6, 7, 9, 12}, "socket 3");
}

// A partition whose length runs past its End would program data its map
// has no block for on every socket: 116 (and 237, which maps the same way)
// refuse it before the devices are touched, as 26 does.
TEST(PartitionJob, LengthBeyondThePartitionIsRefused) {
  const std::string dir = jobtest::TempDir("lengthpastend");
  jobtest::WriteImage(dir, 4);
  for (uint32_t id : {26u, 116u, 237u}) {
    SCOPED_TRACE(id);
    std::string attributes;
    for (int p = 1; p <= 16; ++p) attributes += "\"QMP Partition " + std::to_string(p) + " Attribute\" = 0\n";
    const nandjob::RunResult r = jobtest::RunText(dir, R"(
image = "image.bin"
operations = ["program", "verify"]
[features]
"Bad block handling type" = )" + std::to_string(id) + "\n" +
                                                           attributes + PartitionFeatures({{0, 0, 4}}));
    EXPECT_EQ(r.exit_code(), 2);
    EXPECT_TRUE(jobtest::Has(r.error, "module error 553")) << r.error;
    EXPECT_TRUE(jobtest::Has(r.error, "Partition 1 length 4 exceeds its 1 blocks.")) << r.error;
  }
}

}  // namespace
