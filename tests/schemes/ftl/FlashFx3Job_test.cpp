// The FlashFX 3.0 schemes in whole jobs.  In a job the image blocks are the
// device definition's 4096, so the BMP copies are logical blocks 4000 and
// 4001 (4016 and 4017 for 141): the image is padded to reach them, the
// program list kept to the image's real blocks (the scheme adds its BMP
// blocks).  The replacements of the image's bad blocks land in the top
// blocks (devices kept), the X-Loader's image regions skip their bad
// blocks; a socket failed for too many bad blocks gets no BMP page while
// the others get theirs.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "tests/schemes/SchemeJob.h"

using namespace schemejob;

namespace {

struct Case {
  uint32_t id;
  // Socket 2 has block 2 bad: where image blocks 2 and 3 go on it.
  uint32_t block2, block3;
};

void PrintTo(const Case& c, std::ostream* os) { *os << "scheme " << c.id; }

const Case kCases[] = {
    {76, 4093, 3}, {210, 4093, 3}, {212, 4093, 3}, {142, 4093, 3}, {141, 3, 4},
};

class FlashFx3Job : public ::testing::TestWithParam<Case> {};

INSTANTIATE_TEST_SUITE_P(Schemes, FlashFx3Job, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           return "Id" + std::to_string(i.param.id);
                         });

// BMP page 0 of a block: the signature and the copy flag.
bool IsBmp(const std::vector<uint8_t>& page, int copy) {
  const std::vector<uint8_t> sig = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};
  const uint8_t flag = copy == 0 ? 0x00 : 0xFF;
  return std::equal(sig.begin(), sig.end(), page.begin()) && page[14] == flag && page[15] == flag;
}

TEST_P(FlashFx3Job, PlacesTheImagePerSocket) {
  const Case& c = GetParam();
  const std::string dir = jobtest::TempDir("ffx3" + std::to_string(c.id));
  jobtest::WriteImage(dir, 4);
  const KeptJob k = RunKept(dir, R"(
image = "image.bin"
operations = ["program", "verify"]
pad_to_blocks = 4096
program_blocks = [[0, 3]]
[features]
"Bad block handling type" = )" + std::to_string(c.id) +
                                     R"(
[socket.2]
bad_blocks = [2]
[socket.3]
bad_blocks = [4095]
)");
  const nandjob::RunResult& r = k.result;
  ASSERT_TRUE(r.ran) << r.error;
  EXPECT_EQ(r.exit_code(), 0) << r.error;
  for (uint32_t p : {0u, 63u}) {
    EXPECT_EQ(MainArea(k.Page(2, c.block2, p)), MainArea(jobtest::ImagePage(2, p)));
    EXPECT_EQ(MainArea(k.Page(2, c.block3, p)), MainArea(jobtest::ImagePage(3, p)));
    for (int s : {1, 3})
      for (uint32_t b = 0; b < 4; ++b)
        EXPECT_EQ(MainArea(k.Page(s, b, p)), MainArea(jobtest::ImagePage(b, p)));
  }
  // The BMP pair on the two highest good blocks: 4094 and 4095, socket 3
  // (4095 bad) one lower.
  for (int s : {1, 2, 4}) {
    EXPECT_TRUE(IsBmp(k.Page(s, 4094, 0), 0)) << s;
    EXPECT_TRUE(IsBmp(k.Page(s, 4095, 0), 1)) << s;
  }
  EXPECT_TRUE(IsBmp(k.Page(3, 4093, 0), 0));
  EXPECT_TRUE(IsBmp(k.Page(3, 4094, 0), 1));
}

// A socket with more bad blocks than its reserve holds fails at power-up
// with its line and receives no BMP page (its buffers are not handed out,
// so the image mark check does not see their fill bytes); the other
// sockets are programmed and verified with their maps.
TEST(FlashFx3Job, ASocketWithoutAMapGetsNoPage) {
  struct Case {
    uint32_t id;
    const char* features;
    uint32_t first_bad, bad;  // socket 1's bad blocks
    const char* line;
    uint32_t bmp;  // copy 0's block on a socket without bad blocks
  };
  const Case cases[] = {
      {76, "", 200, 95, "Reserved block array too small, need:95 blocks on DUT4", 4094},
      {141, "\"BB: max allowed\" = 10\n", 200, 9, "Reserved block array too small, need:9 blocks on DUT4",
       4094},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string dir = jobtest::TempDir("ffx3nomap" + std::to_string(c.id));
    jobtest::WriteImage(dir, 2);
    std::string bad;
    for (uint32_t b = c.first_bad; b < c.first_bad + c.bad; ++b)
      bad += (bad.empty() ? "" : ", ") + std::to_string(b);
    const KeptJob k = RunKept(dir, R"(
image = "image.bin"
operations = ["program", "verify"]
pad_to_blocks = 4096
program_blocks = [[0, 1]]
[features]
"Bad block handling type" = )" + std::to_string(c.id) +
                                       "\n" + c.features + R"(
[socket.1]
bad_blocks = [)" + bad + "]\n");
    const nandjob::RunResult& r = k.result;
    ASSERT_TRUE(r.ran) << r.error;
    EXPECT_TRUE(jobtest::AnyHas(r.event_log, c.line));
    EXPECT_TRUE(r.sockets[0].failed);
    for (int s = 2; s <= 4; ++s) {
      EXPECT_FALSE(r.sockets[s - 1].failed) << s;
      EXPECT_TRUE(IsBmp(k.Page(s, c.bmp, 0), 0)) << s;
      EXPECT_TRUE(IsBmp(k.Page(s, c.bmp + 1, 0), 1)) << s;
    }
    for (const auto& op : r.operations) EXPECT_EQ(op.result, 0) << op.name;
    EXPECT_FALSE(k.runner->programmer().chip(3).is_programmed(k.runner->programmer().chip(3).row(c.bmp, 0)));
  }
}

}  // namespace
