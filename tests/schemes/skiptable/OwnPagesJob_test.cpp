// Schemes 305, 247, 307 and 302 in whole jobs on 64-block test devices
// (302 on pages of 2048 + 128 bytes): the pages each writes itself in its
// first blocks, per socket, and the image around the bad blocks.
#include <gtest/gtest.h>

#include "tests/schemes/skiptable/SkipTableJob.h"

namespace {

using namespace tablejob;

const std::string kSocket2(uint32_t bad) {
  return "[socket.2]\nbad_blocks = [" + std::to_string(bad) + "]\n";
}

// 305: socket 2's block 1 is bad, so its logical blocks 1, 2 and 3 are on
// 2, 3 and 4; the boot and list pages say so.
TEST(OwnPagesJob, BootPageAndListWith7ByteEcc) {
  const Shape& s = skipdevice::kSmall2K;
  const std::string dir = jobtest::TempDir("b305");
  WriteImage(dir, s, 8, [](uint32_t b, uint32_t p, std::vector<uint8_t>& page) {
    if (b <= 1) page[512] = 0xC9;
    if ((b == 2 || b == 3) && p == 0) page[512] = 0xBB, page[513] = 0xFF;
  });
  const Job j = RunJob(dir, s, Head(305) + kSocket2(1));
  ExpectPassed(j.result);
  const auto boot2 = j.Page(2, 0, 0), boot1 = j.Page(1, 0, 3);
  EXPECT_EQ(std::vector<uint8_t>(boot2.begin() + 514, boot2.begin() + 519),
            (std::vector<uint8_t>{32, 0, 0, 3, 4}));
  EXPECT_EQ(std::vector<uint8_t>(boot1.begin() + 514, boot1.begin() + 519),
            (std::vector<uint8_t>{16, 0, 0, 2, 3}));
  const auto list2 = j.Page(2, 3, 0);  // logical 2
  EXPECT_EQ(std::vector<uint8_t>(list2.begin(), list2.begin() + 2), (std::vector<uint8_t>{1, 0}));
  EXPECT_EQ(list2[514], 4);
  EXPECT_EQ(j.Page(2, 5, 0)[0], 4);  // image block 4
}

// 247: block 0 holds each socket's table of the 56 user blocks.
TEST(OwnPagesJob, SkipTablePage) {
  const Shape& s = skipdevice::kSmall2K;
  const std::string dir = jobtest::TempDir("b247");
  WriteImage(dir, s, 8);
  const Job j = RunJob(dir, s, Head(247) + kSocket2(5));
  ExpectPassed(j.result);
  const auto t = j.Page(2, 0, 0);
  EXPECT_EQ(std::vector<uint8_t>(t.begin(), t.begin() + 12),
            (std::vector<uint8_t>{0, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 6}));
  EXPECT_EQ(t[2 * 54 + 1], 55);  // entry 54 = block 55, the socket's last
  EXPECT_EQ(t[2 * 55], 0xFF);
  EXPECT_EQ(j.Page(1, 0, 0)[2 * 55 + 1], 55);
  EXPECT_EQ(j.Page(2, 0, 1)[0], 0xFF);
  EXPECT_EQ(j.Page(2, 6, 0)[0], 5);
}

// 307: block 0 with the table, the image from block 5 on.
TEST(OwnPagesJob, Block0Table) {
  const Shape& s = skipdevice::kSmall2K;
  const std::string dir = jobtest::TempDir("b307");
  WriteImage(dir, s, 8);
  const Job j = RunJob(dir, s, Head(307) + kSocket2(6));
  ExpectPassed(j.result);
  const auto t = j.Page(2, 0, 0);
  EXPECT_EQ(t[12 + 24], 1);
  EXPECT_EQ(t[12 + 28 + 6], 0xA5);
  EXPECT_EQ(t[12 + 28 + 5], 0xFF);
  EXPECT_EQ(j.Page(2, 5, 0)[0], 1);
  EXPECT_EQ(j.Page(2, 7, 0)[0], 2);
  EXPECT_FALSE(j.Programmed(1, 1, 0));
}

// 302 on 2048 + 128-byte pages: the replace table in page 0 of blocks 1 and 2.
TEST(OwnPagesJob, ReplaceTableWith12BitEcc) {
  const Shape& s = skipdevice::kSmall2K128;
  const std::string dir = jobtest::TempDir("b302");
  WriteImage(dir, s, 12);
  std::string parts = "\"MP BBT Totoal Partition:\" = 5\n";
  const uint32_t rec[3][3] = {{0, 1, 1}, {0, 40, 30}, {40, 61, 10}};
  for (int r = 0; r < 3; ++r) {
    const std::string n = "\"MP BBT Partition " + std::to_string(r + 2) + " ";
    parts += n + "Start\" = " + std::to_string(rec[r][0]) + "\n" + n +
             "End\" = " + std::to_string(rec[r][1]) + "\n" + n + "Length\" = " + std::to_string(rec[r][2]) +
             "\n" + n + "Attribute\" = 0\n";
  }
  const Job j = RunJob(dir, s, Head(302, parts) + kSocket2(10));
  ExpectPassed(j.result);
  for (uint32_t b : {1u, 2u}) {
    const auto t = j.Page(2, b, 0);
    EXPECT_EQ(std::vector<uint8_t>(t.begin(), t.begin() + 8),
              (std::vector<uint8_t>{0xEE, 0xEE, 0xFE, 0xFF, 0, 0, 63, 0}));
    EXPECT_EQ(t[512], 0xBB);
    EXPECT_EQ(t[513], 0xBB);
    EXPECT_FALSE(j.Programmed(2, b, 1));
  }
  // Socket 2's bad block 10 moves the pair 9/10 onto 11 and 12.
  EXPECT_EQ(j.Page(2, 11, 0)[0], 9);
  EXPECT_EQ(j.Page(2, 12, 0)[0], 10);
}

}  // namespace
