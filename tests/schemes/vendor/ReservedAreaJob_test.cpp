// The reserved-block-area schemes 222, 218, 275, 280, 277 and 193 in whole
// jobs on this build's device: a short image, programming limited to its
// blocks; per socket where socket 2's bad block 2 was replaced and the
// first bytes of its table page.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/schemes/SchemeJob.h"

using namespace schemejob;

namespace {

struct Case {
  uint32_t id;
  std::string features;
  uint32_t image_block, socket1_at, socket2_at;  // where image_block lands
  uint32_t table_block, table_page, table_byte;  // socket 2's table bytes
  std::vector<uint8_t> table;
};

void PrintTo(const Case& c, std::ostream* os) { *os << "scheme " << c.id; }

// Their table pages hold 0x00 at the bad-block mark position.
const std::string kNoMarkCheck = "\"Check BB Marker In DataFile\" = 0\n";
const std::string kDun =
    kNoMarkCheck +
    "\"Dun: Manufactory ID\" = 0x2C\n\"Dun: Device ID\" = 0xDC\n\"Dun: Number of Reserved blocks\" = 16\n";

// clang-format off
const Case kCases[] = {
    {222, kDun, 2, 2, 4095, 0, 63, 1024, {0xFF, 0x0F, 0x02, 0x00}},
    {218, "", 2, 2, 4093, 4094, 0, 0, {0x81, 0x7E, 0x01, 0x00, 0x02, 0x00, 0xFD, 0x0F, 0xFF}},
    {275, "", 2, 2, 4095, 1976, 0, 0,
     {0x81, 0x92, 0xA5, 0xA7, 0, 0, 0, 1, 0, 0, 0x0F, 0xFE, 0, 0, 0, 2, 0, 0, 0x0F, 0xFF}},
    {280, "", 2, 2, 4095, 3952, 0, 0,
     {0x81, 0x92, 0xA5, 0xA7, 0, 0, 0, 1, 0, 0, 0x0F, 0xFE, 0, 0, 0, 2, 0, 0, 0x0F, 0xFF}},
    {277, kNoMarkCheck, 1, 2, 4095, 0, 0, 0,
     {0xA6, 0xA5, 0x92, 0x81, 1, 0, 0, 0, 0xFE, 0x0F, 0, 0, 2, 0, 0, 0, 0xFF, 0x0F, 0, 0}},
    {193, "", 2, 2, 4095, 3936, 0, 0,
     {0x81, 0x92, 0xA5, 0xA7, 0, 0, 0, 1, 0, 0, 0x0F, 0xFE, 0, 0, 0, 2, 0, 0, 0x0F, 0xFF}},
};
// clang-format on

class ReservedAreaJob : public ::testing::TestWithParam<Case> {};

INSTANTIATE_TEST_SUITE_P(Schemes, ReservedAreaJob, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           return "Id" + std::to_string(i.param.id);
                         });

TEST_P(ReservedAreaJob, ReplacesAndWritesTheTable) {
  const Case& c = GetParam();
  const std::string dir = jobtest::TempDir("rba" + std::to_string(c.id));
  jobtest::WriteImage(dir, 4, [](uint32_t b) { return b != 0; });  // block 0 holds tables
  const KeptJob k = RunKept(dir, R"(
image = "image.bin"
pad_to_blocks = 4096
program_blocks = [[0, 3]]
operations = ["program", "verify"]
[features]
"Bad block handling type" = )" + std::to_string(c.id) +
                                     "\n" + c.features + R"(
[socket.2]
bad_blocks = [2]
)");
  const nandjob::RunResult& r = k.result;
  ASSERT_NO_FATAL_FAILURE(ExpectAllPassed(r));
  for (uint32_t p : {0u, 63u}) {
    EXPECT_EQ(MainArea(k.Page(1, c.socket1_at, p)), MainArea(jobtest::ImagePage(c.image_block, p)));
    EXPECT_EQ(MainArea(k.Page(2, c.socket2_at, p)), MainArea(jobtest::ImagePage(c.image_block, p)));
  }
  const auto page = k.Page(2, c.table_block, c.table_page);
  EXPECT_EQ(std::vector<uint8_t>(page.begin() + c.table_byte, page.begin() + c.table_byte + c.table.size()),
            c.table);
}

}  // namespace

// Scheme 222 re-programming its own devices ("bad block detection" 1): the
// read-back finds socket 2's listed block again and takes none of the
// table page's image bytes for entries, so every socket keeps its layout.
TEST(DunvaleJob, ReadBackOfItsOwnDevicesListsOnlyTheirBadBlocks) {
  const std::string dir = jobtest::TempDir("dunvalereadback");
  jobtest::WriteImage(dir, 4);
  const std::string features = "[features]\n\"Bad block handling type\" = 222\n" + kDun +
                               "\"Dun: Next Block of Reserved Area\" = 20\n";
  const nandjob::RunResult first = jobtest::RunText(dir, R"(
image = "image.bin"
operations = ["program", "verify"]
)" + features + "[socket.2]\nbad_blocks = [2]\n");
  ASSERT_TRUE(first.ran) << first.error;
  ASSERT_EQ(first.exit_code(), 0) << first.error;
  std::string again = R"(
image = "image.bin"
operations = ["erase", "program", "verify"]
)" + features + "\"bad block detection\" = 1\n";
  for (int s = 1; s <= 4; ++s)
    again += "[socket." + std::to_string(s) + "]\ninitial = \"out/socket" + std::to_string(s) + ".bin\"\n";
  const KeptJob k = RunKept(dir, again);
  const nandjob::RunResult& r = k.result;
  ASSERT_TRUE(r.ran) << r.error;
  EXPECT_EQ(r.exit_code(), 0) << r.error;
  for (int s = 1; s <= 4; ++s) {
    SCOPED_TRACE("socket " + std::to_string(s));
    EXPECT_EQ(r.sockets[s - 1].bad_blocks, s == 2 ? std::vector<uint32_t>{2} : std::vector<uint32_t>{});
    const uint32_t at = s == 2 ? 19 : 2;
    const auto got = k.Page(s, at, 1), want = jobtest::ImagePage(2, 1);
    EXPECT_TRUE(std::equal(want.begin(), want.begin() + 2048, got.begin()));
  }
}
