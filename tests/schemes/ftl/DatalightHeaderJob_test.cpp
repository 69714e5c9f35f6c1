// The FlashFX 3.3 and Tera schemes in whole jobs.  In a job the image
// blocks are the device definition's 4096, so the header block (4094 or
// 4095) lies near the device end: the image is padded to reach it, the
// program list kept to the image's real blocks (the scheme adds the header
// block).  The replacements of the image's bad blocks land in the top
// blocks (devices kept), down to the reserved area's lowest block.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/schemes/SchemeJob.h"

using namespace schemejob;

namespace {

struct Case {
  uint32_t id;
  const char* features;
  uint32_t s2_block2, s3_block3;  // where socket 2's block 2 and socket 3's block 3 go
};

void PrintTo(const Case& c, std::ostream* os) { *os << "scheme " << c.id; }

// Socket 2: bad 2; socket 3: bad 3 and 4095.  206/208 keep the two highest
// good blocks for the headers, 263 likewise (header on the highest).
const Case kCases[] = {
    {206, "", 4093, 4092},
    {208, "", 4093, 4092},
    {263, "\"ECC store from\" = 32\n", 4093, 4092},
};

class DatalightHeaderJob : public ::testing::TestWithParam<Case> {};

INSTANTIATE_TEST_SUITE_P(Schemes, DatalightHeaderJob, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           return "Id" + std::to_string(i.param.id);
                         });

TEST_P(DatalightHeaderJob, ReplacesBadBlocksFromTheTop) {
  const Case& c = GetParam();
  const std::string dir = jobtest::TempDir("dbbm" + std::to_string(c.id));
  jobtest::WriteImage(dir, 4);
  const KeptJob k = RunKept(dir, R"(
image = "image.bin"
operations = ["program", "verify"]
pad_to_blocks = 4096
program_blocks = [[0, 3]]
[features]
"Bad block handling type" = )" + std::to_string(c.id) +
                                     "\n" + c.features + R"(
[socket.2]
bad_blocks = [2]
[socket.3]
bad_blocks = [3, 4095]
)");
  const nandjob::RunResult& r = k.result;
  ASSERT_TRUE(r.ran) << r.error;
  EXPECT_EQ(r.exit_code(), 0) << r.error;
  for (uint32_t p : {0u, 63u}) {
    EXPECT_EQ(MainArea(k.Page(2, c.s2_block2, p)), MainArea(jobtest::ImagePage(2, p)));
    EXPECT_EQ(MainArea(k.Page(3, c.s3_block3, p)), MainArea(jobtest::ImagePage(3, p)));
    EXPECT_EQ(MainArea(k.Page(1, 2, p)), MainArea(jobtest::ImagePage(2, p)));
    EXPECT_EQ(MainArea(k.Page(2, 3, p)), MainArea(jobtest::ImagePage(3, p)));
  }
  const uint32_t r0 = c.id == 263 ? 80 : 96;
  EXPECT_TRUE(jobtest::AnyHas(r.event_log, "Please note the blocks from #" + std::to_string(4096 - r0) +
                                               " to #4095 of data file will be truncated"));
  // The header: 206/208 on the lower of the two highest good blocks, 263 on
  // the higher; socket 3 (4095 bad) one block down.
  const uint32_t header = c.id == 263 ? 4095 : 4094;
  auto signature = [&](int s, uint32_t b) {
    const auto p = k.Page(s, b, 0);
    return std::string(p.begin(), p.begin() + 8);
  };
  for (int s : {1, 2, 4}) EXPECT_EQ(signature(s, header), "dBBM5.00") << s;
  EXPECT_EQ(signature(3, header - 1), "dBBM5.00");
}

// With "BB: max allowed" 4 the reserved area is 4092 .. 4095: the headers
// take 4095 and 4094, socket 1's bad blocks 1 and 2 the reserve blocks 4093
// and 4092, the reserved area's lowest block included.
TEST(DatalightHeaderJobs, TheReservedAreasLowestBlockIsAReplacement) {
  const std::string dir = jobtest::TempDir("dbbmlowest");
  jobtest::WriteImage(dir, 4);
  const KeptJob k = RunKept(dir, R"(
image = "image.bin"
operations = ["program", "verify"]
pad_to_blocks = 4096
program_blocks = [[0, 3]]
[features]
"Bad block handling type" = 206
"BB: max allowed" = 4
[socket.1]
bad_blocks = [1, 2]
)");
  const nandjob::RunResult& r = k.result;
  ASSERT_TRUE(r.ran) << r.error;
  EXPECT_EQ(r.exit_code(), 0) << r.error;
  EXPECT_FALSE(r.sockets[0].failed);
  for (uint32_t p : {0u, 63u}) {
    EXPECT_EQ(MainArea(k.Page(1, 4093, p)), MainArea(jobtest::ImagePage(1, p)));
    EXPECT_EQ(MainArea(k.Page(1, 4092, p)), MainArea(jobtest::ImagePage(2, p)));
  }
  // The remap entries of 4093 (i = 3) and 4092 (i = 4) name blocks 1 and 2.
  const auto h = k.Page(1, 4094, 0);
  EXPECT_EQ(std::vector<uint8_t>(h.begin() + 56, h.begin() + 64),
            (std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0}));
}

}  // namespace

// 263: a socket whose highest good block is the reserved area's lowest
// fails with the line of that search; an "ECC store from" whose codes
// would leave the spare area ends the job naming the value and the largest
// one allowed.
TEST(DatalightHeaderJobs, TeraHeaderLineAndEccStoreFrom) {
  const std::string dir = jobtest::TempDir("dbbmtera");
  jobtest::WriteImage(dir, 4);
  const std::string head = R"(
image = "image.bin"
operations = ["program", "verify"]
pad_to_blocks = 4096
program_blocks = [[0, 3]]
[features]
"Bad block handling type" = 263
"BB: max allowed" = 4
)";
  const KeptJob k =
      RunKept(dir, head + "\"ECC store from\" = 32\n[socket.1]\nbad_blocks = [4093, 4094, 4095]\n");
  ASSERT_TRUE(k.result.ran) << k.result.error;
  EXPECT_TRUE(jobtest::AnyHas(k.result.event_log, "FAILED to found m_HeaderPhyBlockNext at dut3"));
  EXPECT_FALSE(jobtest::AnyHas(k.result.event_log, "FAILED to found m_HeaderPhyBlock at dut3"));
  EXPECT_TRUE(k.result.sockets[0].failed);
  EXPECT_FALSE(k.result.sockets[1].failed);

  const KeptJob refused = RunKept(dir, head + "\"ECC store from\" = 60\n");
  EXPECT_EQ(refused.result.exit_code(), 2);
  EXPECT_TRUE(jobtest::Has(refused.result.error, "module error 545 in BBMgr_Datalight_FlashFX_Tera line "))
      << refused.result.error;
  EXPECT_TRUE(
      jobtest::Has(refused.result.error,
                   "<<ECC store from>> 60 puts the sector ECC beyond the spare area, max #52 allowed"))
      << refused.result.error;
}
