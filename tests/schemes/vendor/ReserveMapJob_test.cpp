// Schemes 11, 16 and 111 in whole jobs: the job runner, the module and four
// simulated sockets (kept, as the tables and replacements sit in the
// device's top blocks), with bad blocks that differ per socket.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/schemes/SchemeJob.h"

using namespace schemejob;

namespace {

std::vector<uint8_t> Bytes(const std::vector<uint8_t>& page, size_t at, size_t n) {
  return std::vector<uint8_t>(page.begin() + std::ptrdiff_t(at), page.begin() + std::ptrdiff_t(at + n));
}

}  // namespace

// The map page on block 0 of every socket, the bad block on the reserve.
TEST(ReserveMapJob, FileSystemStyle) {
  const std::string dir = jobtest::TempDir("fsstyle");
  jobtest::WriteImage(dir, 4);
  const KeptJob k = RunKept(dir, R"(
image = "image.bin"
operations = ["program", "verify"]
[features]
"Bad block handling type" = 11
[socket.2]
bad_blocks = [2]
)");
  ASSERT_TRUE(k.result.ran) << k.result.error;
  EXPECT_EQ(k.result.exit_code(), 0) << k.result.error << k.result.data_left_out;
  EXPECT_TRUE(jobtest::AnyHas(k.result.event_log, "Bad blocking scheme = File System style"));
  EXPECT_EQ(MainArea(k.Page(2, 4016, 5)), MainArea(jobtest::ImagePage(2, 5)));
  const auto map = k.Page(2, 0, 0);
  EXPECT_EQ(Bytes(map, 0, 8), Bytes(jobtest::ImagePage(0, 0), 0, 8));
  EXPECT_EQ(Bytes(map, 8, 6), (std::vector<uint8_t>{0x02, 0x00, 0xB0, 0x0F, 0xFF, 0xFF}));
  EXPECT_EQ(Bytes(k.Page(1, 0, 0), 8, 2), (std::vector<uint8_t>{0xFF, 0xFF}));
}

// The image one page down, the BBFI block at the top with its table.  The
// scheme reads the factory mark at spare byte 2: socket 2's bad block 2
// comes in a device dump with that mark.
TEST(ReserveMapJob, SamsungWindowsCe) {
  const std::string dir = jobtest::TempDir("samms");
  jobtest::WriteImage(dir, 4);
  std::vector<uint8_t> mark(kPage, 0xFF);
  mark[2048 + 2] = 0x00;
  WriteDump(dir + "/bad2.bin", 3, {{2, 0, mark}});
  const KeptJob k = RunKept(dir, R"(
image = "image.bin"
operations = ["program", "verify"]
pad_to_blocks = 4016
program_blocks = [[0, 4], 4015]
[features]
"Bad block handling type" = 16
[socket.2]
initial = "bad2.bin"
)");
  ASSERT_TRUE(k.result.ran) << k.result.error;
  EXPECT_EQ(k.result.exit_code(), 0) << k.result.error << k.result.data_left_out;
  EXPECT_TRUE(jobtest::AnyHas(k.result.event_log, "Bad blocking scheme = Samsung Windows CE style"));
  EXPECT_TRUE(jobtest::AnyHas(k.result.event_log, "Skt2 bad blocks= < 1> 2,"));
  EXPECT_EQ(MainArea(k.Page(1, 0, 0)), MainArea(jobtest::ImagePage(0, 1)));
  EXPECT_EQ(MainArea(k.Page(1, 1, 63)), MainArea(jobtest::ImagePage(2, 0)));
  EXPECT_EQ(MainArea(k.Page(1, 4095, 0)), MainArea(jobtest::ImagePage(0, 0)));
  EXPECT_EQ(Bytes(k.Page(1, 4095, 1), 0, 8),
            (std::vector<uint8_t>{0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  // Socket 2: block 2 on 4094.
  EXPECT_EQ(MainArea(k.Page(2, 4094, 0)), MainArea(jobtest::ImagePage(2, 1)));
  EXPECT_EQ(Bytes(k.Page(2, 4095, 1), 0, 8),
            (std::vector<uint8_t>{1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x0F}));
}

// One bank: the context page on area 5's first block per socket, area 4's
// bad block on the reserve block its table entry names.
TEST(ReserveMapJob, PocketMory) {
  const std::string dir = jobtest::TempDir("pocketmory");
  // No data in the blocks the scheme leaves out (below areas 3 and 4).
  jobtest::WriteImage(dir, 16, [](uint32_t b) { return b != 2 && b != 3 && (b < 8 || b > 11); });
  const KeptJob k = RunKept(dir, R"(
image = "image.bin"
operations = ["program", "verify"]
pad_to_blocks = 24
[features]
"Bad block handling type" = 111
"PocketMory 1 Start" = 0
"PocketMory 1 End" = 0
"PocketMory 1 Length" = 1
"PocketMory 1 Option" = 0
"PocketMory 2 Start" = 1
"PocketMory 2 End" = 3
"PocketMory 2 Length" = 1
"PocketMory 2 Option" = 0
"PocketMory 3 Start" = 4
"PocketMory 3 End" = 11
"PocketMory 3 Length" = 4
"PocketMory 3 Option" = 0
"PocketMory 4 Start" = 12
"PocketMory 4 End" = 19
"PocketMory 4 Length" = 6
"PocketMory 4 Option" = 0
"PocketMory 5 Start" = 20
"PocketMory 5 End" = 23
"PocketMory 5 Length" = 1
"PocketMory 5 Option" = 0
"PocketMory 6 Start" = 24
"PocketMory 6 End" = 31
"PocketMory 6 Length" = 0
"PocketMory 6 Option" = 0
"PocketMory 7 Start" = 32
"PocketMory 7 End" = 4095
"PocketMory 7 Length" = 8
"PocketMory 7 Option" = 0
[socket.2]
bad_blocks = [13]
[socket.3]
bad_blocks = [5]
)");
  ASSERT_TRUE(k.result.ran) << k.result.error;
  EXPECT_EQ(k.result.exit_code(), 0) << k.result.error << k.result.data_left_out;
  EXPECT_TRUE(jobtest::AnyHas(k.result.event_log, "Bad blocking scheme = Samsung PocketMory Filesystem"));
  EXPECT_EQ(MainArea(k.Page(2, 24, 3)), MainArea(jobtest::ImagePage(13, 3)));
  EXPECT_EQ(MainArea(k.Page(3, 6, 0)), MainArea(jobtest::ImagePage(4, 0)));  // pairs from 6
  for (int socket : {1, 2}) {
    const auto cx = k.Page(socket, 20, 0);
    EXPECT_EQ(Bytes(cx, 0, 6), (std::vector<uint8_t>{0, 0, 0, 0, 32, 0}));
    EXPECT_EQ(Bytes(cx, 144, 2), (std::vector<uint8_t>{uint8_t(socket == 2 ? 1 : 0), 0}));
    EXPECT_EQ(Bytes(cx, 152, 2), (std::vector<uint8_t>{uint8_t(socket == 2 ? 13 : 0), 0}));
    EXPECT_EQ(Bytes(cx, 2008, 6), (std::vector<uint8_t>{0, 0, 0xFF, 0xFF, 0, 0}));
  }
  // Pad blocks get nothing.
  EXPECT_FALSE(k.Programmed(1, 2, 0));
  EXPECT_FALSE(k.Programmed(1, 8, 0));
}
