// The FlashFX 3.3 and Tera schemes in whole jobs.  In a job the image
// blocks are the device definition's 4096, so the header block (4094 or
// 4095) lies beyond a short image and is not programmed; the replacements
// of the image's bad blocks land in the top blocks (devices kept).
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
                         [](const ::testing::TestParamInfo<Case>& i) { return "Id" + std::to_string(i.param.id); });

TEST_P(DatalightHeaderJob, ReplacesBadBlocksFromTheTop) {
  const Case& c = GetParam();
  const std::string dir = jobtest::TempDir("dbbm" + std::to_string(c.id));
  jobtest::WriteImage(dir, 4);
  const KeptJob k = RunKept(dir, R"(
image = "image.bin"
operations = ["program", "verify"]
[features]
"Bad block handling type" = )" + std::to_string(c.id) + "\n" + c.features + R"(
[socket.2]
bad_blocks = [2]
[socket.3]
bad_blocks = [3, 4095]
)");
  const nandjob::RunResult& r = k.result;
  ASSERT_TRUE(r.ran) << r.error;
  EXPECT_EQ(r.exit_code(), 0) << r.error;
  auto main = [](const std::vector<uint8_t>& page) { return std::vector<uint8_t>(page.begin(), page.begin() + 2048); };
  for (uint32_t p : {0u, 63u}) {
    EXPECT_EQ(main(k.Page(2, c.s2_block2, p)), main(jobtest::ImagePage(2, p)));
    EXPECT_EQ(main(k.Page(3, c.s3_block3, p)), main(jobtest::ImagePage(3, p)));
    EXPECT_EQ(main(k.Page(1, 2, p)), main(jobtest::ImagePage(2, p)));
    EXPECT_EQ(main(k.Page(2, 3, p)), main(jobtest::ImagePage(3, p)));
  }
  const uint32_t r0 = c.id == 263 ? 80 : 96;
  EXPECT_TRUE(jobtest::AnyHas(r.event_log, "Please note the blocks from #" + std::to_string(4096 - r0) +
                                               " to #4095 of data file will be truncated"));
}

}  // namespace
