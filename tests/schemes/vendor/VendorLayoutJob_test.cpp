// Schemes 118 (areas with the system block) and 174 (reserve replacement
// with the table blocks at the top) in whole jobs: the job runner, the
// module and four simulated sockets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/schemes/SchemeJob.h"

using namespace schemejob;

namespace {

std::string Failures(const nandjob::RunResult& r) {
  std::string s;
  for (const auto& op : r.operations) s += op.name + "=" + std::to_string(op.result) + " ";
  for (const auto& w : r.warnings) s += "\nwarning: " + w;
  for (const auto& l : r.event_log) s += "\n" + l;
  return s;
}

}  // namespace

TEST(VendorLayoutJobs, UlvarisSystemBlockOnTheFirstGoodBlock) {
  const std::string dir = jobtest::TempDir("ulvaris");
  // Boot area of 4 blocks; blocks 4 and 5 lie past it and hold no data.
  jobtest::WriteImage(dir, 6, [](uint32_t b) { return b < 4; });
  const KeptJob k = RunKept(dir, R"JOB(
image = "image.bin"
operations = ["erase", "program", "verify"]
program_blocks = [[0, 5]]
[features]
"Bad block handling type" = 118
"Ulvaris_Skip: Boot and DMSS Size (in blocks)" = 4
"Ulvaris_Skip: Data 1 Size (in blocks)" = 0
"Ulvaris_Skip: Data 2 Size (in blocks)" = 0
[socket.2]
bad_blocks = [2]
)JOB");
  const nandjob::RunResult& r = k.result;
  ASSERT_TRUE(r.ran) << r.error;
  EXPECT_EQ(r.exit_code(), 0) << Failures(r);
  for (const auto& s : r.sockets) EXPECT_FALSE(s.failed) << s.socket << Failures(r);
  // Socket 2: 2 -> 3, 3 -> 4; partition 0's record (0x0A00, page 1
  // sector 1) holds one entry, 2 * 16, each group of four reversed.
  EXPECT_EQ(k.Page(2, 3, 9), jobtest::ImagePage(2, 9));
  EXPECT_EQ(k.Page(2, 4, 9), jobtest::ImagePage(3, 9));
  EXPECT_EQ(k.Page(1, 3, 9), jobtest::ImagePage(3, 9));
  const std::vector<uint8_t> p1 = k.Page(2, 0, 1);
  EXPECT_EQ(std::string(p1.begin() + 528, p1.begin() + 532), "FNKO");
  EXPECT_EQ(std::vector<uint8_t>(p1.begin() + 536, p1.begin() + 544),
            (std::vector<uint8_t>{0, 0, 0, 1, 0, 0, 0, 0x20}));
  const std::vector<uint8_t> q1 = k.Page(1, 0, 1);
  EXPECT_EQ(std::vector<uint8_t>(q1.begin() + 536, q1.begin() + 540), (std::vector<uint8_t>{0, 0, 0, 0}));
  // The system block's pages 0..7 replace the image's; page 8 is the image's.
  EXPECT_EQ(k.Page(1, 0, 8), jobtest::ImagePage(0, 8));
}

// Data 2 holds no data: socket 1's bad block 1500 in its area costs
// nothing; with a Data 2 of 1023 blocks it fails socket 1 alone.
TEST(VendorLayoutJobs, UlvarisWalksEachAreaAsFarAsItsData) {
  for (uint32_t data2 : {0u, 1023u}) {
    SCOPED_TRACE(data2);
    const std::string dir = jobtest::TempDir("ulvarisdata2_" + std::to_string(data2));
    jobtest::WriteImage(dir, 2);
    const KeptJob k = RunKept(dir, R"JOB(
image = "image.bin"
operations = ["program", "verify"]
[features]
"Bad block handling type" = 118
"Ulvaris_Skip: Boot and DMSS Size (in blocks)" = 2
"Ulvaris_Skip: Data 1 Size (in blocks)" = 0
"Ulvaris_Skip: Data 2 Size (in blocks)" = )JOB" +
                                       std::to_string(data2) + R"JOB(
[socket.1]
bad_blocks = [1500]
)JOB");
    const nandjob::RunResult& r = k.result;
    ASSERT_TRUE(r.ran) << r.error;
    EXPECT_EQ(r.exit_code(), data2 == 0 ? 0 : 1) << Failures(r);
    EXPECT_EQ(r.sockets[0].failed, data2 != 0) << Failures(r);
    for (int s = 1; s < 4; ++s) EXPECT_FALSE(r.sockets[s].failed) << s + 1 << Failures(r);
    EXPECT_EQ(k.Page(2, 1, 9), jobtest::ImagePage(1, 9));
    if (data2 != 0)
      EXPECT_TRUE(jobtest::AnyHas(r.event_log, "Device Block in block map exceeds the Data 2 area on Skt1"))
          << Failures(r);
    else
      EXPECT_EQ(k.Page(1, 1, 9), jobtest::ImagePage(1, 9));
  }
}

TEST(VendorLayoutJobs, QaltrexaTablesAtTheTop) {
  const std::string dir = jobtest::TempDir("qaltrexa");
  jobtest::WriteImage(dir, 12);
  const KeptJob k = RunKept(dir, R"JOB(
image = "image.bin"
pad_to_blocks = 4096
operations = ["erase", "program", "verify"]
program_blocks = [[0, 11]]
[features]
"Bad block handling type" = 174
[socket.2]
bad_blocks = [10, 4094]
)JOB");
  const nandjob::RunResult& r = k.result;
  ASSERT_TRUE(r.ran) << r.error;
  EXPECT_EQ(r.exit_code(), 0) << Failures(r);
  for (const auto& s : r.sockets) EXPECT_FALSE(s.failed) << s.socket << Failures(r);
  // Socket 2: block 10 replaced by 4011, the tables on 4095, 4093 .. 4090.
  EXPECT_EQ(k.Page(2, 4011, 3), jobtest::ImagePage(10, 3));
  EXPECT_EQ(k.Page(1, 10, 3), jobtest::ImagePage(10, 3));
  const char* const markers[5] = {"fN0i", "bB0t", "t1Bb", "bB0m", "m1Bb"};
  const uint32_t at2[5] = {4095, 4093, 4092, 4091, 4090}, at1[5] = {4095, 4094, 4093, 4092, 4091};
  for (int t = 0; t < 5; ++t) {
    const std::vector<uint8_t> p2 = k.Page(2, at2[t], 0), p1 = k.Page(1, at1[t], 0);
    EXPECT_EQ(std::string(p2.end() - 4, p2.end()), markers[t]) << t;
    EXPECT_EQ(std::string(p1.end() - 4, p1.end()), markers[t]) << t;
    EXPECT_EQ(p2[2049], 0x00);
  }
  // BBT: 10 -> byte 2 bits 4-5, 4094 -> byte 1023 bits 4-5; BBM entry 0.
  const std::vector<uint8_t> bbt = k.Page(2, 4093, 0), bbm = k.Page(2, 4091, 0);
  EXPECT_EQ(bbt[2], 0xCF);
  EXPECT_EQ(bbt[1023], 0xCF);
  EXPECT_EQ(std::vector<uint8_t>(bbm.begin() + 20, bbm.begin() + 22), (std::vector<uint8_t>{0, 0}));
}
