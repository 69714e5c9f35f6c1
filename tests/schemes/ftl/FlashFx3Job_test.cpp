// The FlashFX 3.0 schemes in whole jobs.  In a job the image blocks are the
// device definition's 4096, so the BMP copies (logical blocks 4000 and 4001,
// or 4016 and 4017 for 141) lie beyond a short image; the replacements of
// the image's bad blocks land in the top blocks (devices kept), the
// X-Loader's image regions skip their bad blocks.
#include <gtest/gtest.h>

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
                         [](const ::testing::TestParamInfo<Case>& i) { return "Id" + std::to_string(i.param.id); });

TEST_P(FlashFx3Job, PlacesTheImagePerSocket) {
  const Case& c = GetParam();
  const std::string dir = jobtest::TempDir("ffx3" + std::to_string(c.id));
  jobtest::WriteImage(dir, 4);
  const KeptJob k = RunKept(dir, R"(
image = "image.bin"
operations = ["program", "verify"]
[features]
"Bad block handling type" = )" + std::to_string(c.id) + R"(
[socket.2]
bad_blocks = [2]
[socket.3]
bad_blocks = [4095]
)");
  const nandjob::RunResult& r = k.result;
  ASSERT_TRUE(r.ran) << r.error;
  EXPECT_EQ(r.exit_code(), 0) << r.error;
  auto main = [](const std::vector<uint8_t>& page) { return std::vector<uint8_t>(page.begin(), page.begin() + 2048); };
  for (uint32_t p : {0u, 63u}) {
    EXPECT_EQ(main(k.Page(2, c.block2, p)), main(jobtest::ImagePage(2, p)));
    EXPECT_EQ(main(k.Page(2, c.block3, p)), main(jobtest::ImagePage(3, p)));
    for (int s : {1, 3})
      for (uint32_t b = 0; b < 4; ++b) EXPECT_EQ(main(k.Page(s, b, p)), main(jobtest::ImagePage(b, p)));
  }
}

}  // namespace
