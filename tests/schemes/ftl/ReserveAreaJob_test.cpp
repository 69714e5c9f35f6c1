// Schemes 148, 213, 214 and 163 in whole jobs: a short image padded to the
// device (its tables and maps sit in the top blocks), programming limited to
// the blocks the case needs; per socket where the replaced or moved image
// block landed and the first bytes of the scheme's own table page.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/schemes/SchemeJob.h"

using namespace schemejob;

namespace {

struct Bytes {
  uint32_t block, page, offset;
  std::vector<uint8_t> bytes;
};

struct Case {
  uint32_t id;
  std::string features;
  uint32_t image_blocks;
  uint32_t bad;  // on socket 2
  uint32_t image_block, socket1_at, socket2_at;
  std::vector<Bytes> socket2;            // bytes of socket 2's table pages
  bool (*has_data)(uint32_t) = nullptr;  // image blocks with data (null: all)
};

void PrintTo(const Case& c, std::ostream* os) { *os << "scheme " << c.id; }

// clang-format off
const Case kCases[] = {
    // RBA 4078..4095; tables on 4095 and 4094.
    {148, "\"Bad Block Table Size\" = 16\n\"Bit Mask Table Size\" = 512\n", 4, 2, 2, 2, 4078,
     {{4095, 0, 12, {0xEF, 0x0F}}, {4094, 3, 0, {0xFB, 0xFF}}, {4095, 4, 0, {0x02, 0x00, 0xFF}}}},
    // Partition 0 placed from block 100; socket 2's bad block 2 moves it.
    {213, "\"Partition 0 Physical Start\" = 13107200\n\"Partition 0 Data Size\" = 524288\n", 4, 2, 0, 100,
     101, {}},
    // Reserve 4074..4095, map blocks 4074 (sequence 1) and 4075 (sequence 0).
    {214, "\"BB: max allowed\" = 20\n", 4, 2, 2, 2, 4095,
     {{4074, 0, 0, {0x0E, 0xC7, 0xB3, 0x5D, 1, 0, 0, 0, 0, 0, 0, 0, 0xFC, 0xFF, 0xFF, 0x00}},
      {4075, 0, 4, {0, 0, 0, 0}},
      {4074, 0, 12 + 4 * 21, {0x02, 0x00, 0x00, 0x00}}}},
    // Boot code blocks 0, 1; RBA 4074..4095 with the map-table copies first.
    {163, "\"BB: max allowed\" = 20\n\"HiFFS Version\" = 2\n\"BootCode SizeBlock\" = 2\n", 10, 9, 9, 9, 4095,
     {{4074, 0, 0, {0x0E, 0xC7, 0xB3, 0x5D, 0, 0, 0, 0}},
      {4075, 0, 4, {1, 0, 0, 0}},
      {4074, 0, 12 + 4 * 21, {0x09, 0x00, 0x00, 0x00}},
      {4074, 0, 2048 + 11, {0xFF, 0xFF, 0xFF, 0x00, 0xFF}}},
     [](uint32_t b) { return b < 2 || b > 7; }},
    // RBA 4054..4095: the bad reserve block 4070, past the replacements'
    // reach, is entry 16 of both map copies, marked bad.
    {163, "\"BB: max allowed\" = 40\n\"HiFFS Version\" = 2\n\"BootCode SizeBlock\" = 4\n", 10, 4070, 9, 9, 9,
     {{4054, 0, 12 + 4 * 16, {0xF9, 0xFF, 0xFF, 0x00}}, {4055, 0, 12 + 4 * 16, {0xF9, 0xFF, 0xFF, 0x00}}},
     [](uint32_t b) { return b < 4 || b > 7; }},
};
// clang-format on

class ReserveAreaJob : public ::testing::TestWithParam<Case> {};

INSTANTIATE_TEST_SUITE_P(Schemes, ReserveAreaJob, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           return "Id" + std::to_string(i.param.id) + "Bad" + std::to_string(i.param.bad);
                         });

TEST_P(ReserveAreaJob, PlacesTheImageAndWritesTheTables) {
  const Case& c = GetParam();
  const std::string dir = jobtest::TempDir("reserve" + std::to_string(c.id));
  jobtest::WriteImage(dir, c.image_blocks, c.has_data);
  const KeptJob k = RunKept(dir, R"(
image = "image.bin"
pad_to_blocks = 4096
program_blocks = [[0, )" + std::to_string(c.image_blocks - 1) +
                                     R"(]]
operations = ["program", "verify"]
[features]
"Bad block handling type" = )" + std::to_string(c.id) +
                                     "\n" + c.features + R"(
[socket.2]
bad_blocks = [)" + std::to_string(c.bad) +
                                     R"(]
)");
  const nandjob::RunResult& r = k.result;
  ASSERT_NO_FATAL_FAILURE(ExpectAllPassed(r));
  for (uint32_t p : {0u, 63u}) {
    EXPECT_EQ(MainArea(k.Page(1, c.socket1_at, p)), MainArea(jobtest::ImagePage(c.image_block, p)));
    EXPECT_EQ(MainArea(k.Page(2, c.socket2_at, p)), MainArea(jobtest::ImagePage(c.image_block, p)));
  }
  for (const Bytes& b : c.socket2) {
    const auto page = k.Page(2, b.block, b.page);
    EXPECT_EQ(std::vector<uint8_t>(page.begin() + b.offset, page.begin() + b.offset + b.bytes.size()),
              b.bytes)
        << "block " << b.block << " page " << b.page << " byte " << b.offset;
  }
}

}  // namespace
