// Schemes 21, 54 and 93 in whole jobs: the job runner, the module and four
// simulated sockets, a small image and a bad block on one socket.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/schemes/SchemeJob.h"

using namespace schemejob;

TEST(ZoneAndKelvJob, SkipLayoutsPerSocket) {
  struct Case {
    uint32_t id;
    const char* name;
    const char* features;
    uint32_t blocks;
    std::function<bool(uint32_t)> has_data;
    // Pairs of image block and the device block it must land on; socket 2 has the bad block, and
    // socket 1 stands for the others.
    std::vector<BlockAt> socket2, others;
  };
  // Kelv: boot code 0..1 (reserve 1), tokens 2..3 (reserve 3), OS from 4.
  const char* const kelv = R"("KMP: BootCode Parition MaxBB" = 1
"KMP: Tokens Parition MaxBB" = 1
"KMP: Tokens Parition Physical Block starts" = 2
"KMP: OS Image Parition Physical Block starts" = 4
)";
  // clang-format off
  const Case cases[] = {
      {21, "1000 Logical Block Skip", "", 4, nullptr, {{0, 0}, {1, 2}, {3, 4}}, {{1, 1}, {3, 3}}},
      {54, "1000 Logical Block Skip 2.0", "", 4, nullptr, {{0, 0}, {1, 2}, {3, 4}}, {{1, 1}, {3, 3}}},
      {93, "Kelv MultiPartition", kelv, 6, [](uint32_t b) { return b != 1 && b != 3; },
       {{0, 0}, {2, 2}, {4, 5}, {5, 6}}, {{4, 4}, {5, 5}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string dir = jobtest::TempDir("zonekelv" + std::to_string(c.id));
    jobtest::WriteImage(dir, c.blocks, c.has_data);
    // Block 4 is the first of Kelv's OS partition, so 4 and 5 move up one while 0 and 2 in the
    // earlier partitions stay. For the zone schemes bad block 1 moves everything from 1 on: 1 to
    // 2, 3 to 4.
    const std::string bad = c.id == 93 ? "4" : "1";
    const nandjob::RunResult r = jobtest::RunText(dir, R"(
image = "image.bin"
operations = ["program", "verify"]
[features]
"Bad block handling type" = )" + std::to_string(c.id) + "\n" +
                                                           c.features + R"(
[socket.2]
bad_blocks = [)" + bad + R"(]
)");
    // A job that did not run ends the whole test here, leaving the later schemes untried.
    ASSERT_TRUE(r.ran) << r.error;
    // Kelv's image has no data in reserve blocks 1 and 3, so leaving them unwritten loses nothing
    // and the job can still end with 0.
    EXPECT_EQ(r.exit_code(), 0) << r.error;
    EXPECT_TRUE(jobtest::AnyHas(r.event_log, std::string("Bad blocking scheme = ") + c.name));
    ExpectBlocksAt(SocketDump(dir, 2), c.socket2, "socket 2");
    ExpectBlocksAt(SocketDump(dir, 1), c.others, "socket 1");
  }
}
