// The skip schemes that rewrite spare areas, decide bad blocks by page
// check or write a block or page of their own (269, 310, 238, 242, 290) in
// whole jobs on the small 2048 + 64-byte test device: the job runner, the
// module and four simulated sockets.
#include <gtest/gtest.h>

#include <cstring>

#include "bbm/codec/SkipListCodes.h"
#include "tests/devices/SkipTestJob.h"

namespace {

using namespace skipjob;

const Shape& kDev = skipdevice::kSmall2K;  // 64 blocks of 16 pages, at most 8 bad blocks

// Serial-number area in block 1, page 2: its page goes out with the two
// sectors' codes; the other pages as in the image.  On the FPGA sequencer.
TEST(SkipListJob, VbdAreaPageWithItsSectorCodes) {
  const std::string dir = jobtest::TempDir("vbd");
  WriteImage(dir, kDev, 4);
  std::string areas;
  for (int i = 1; i <= 8; ++i) {
    const uint32_t start = i == 1 ? 1 * 16 * 2048 + 2 * 2048 : 0xFFFFFFFFu;
    areas += "\"VBD Partition " + std::to_string(i) + " Start\" = " + std::to_string(start) + "\n";
    areas += "\"VBD Partition " + std::to_string(i) + " Size\" = 16\n";
  }
  Job j = RunJob(dir, kDev,
                 Head(269, areas, "fpga = \"accelerated\"\n", R"(["erase", "program", "verify"])") +
                     "[socket.3]\nbad_blocks = [1]\n");
  ExpectPassed(j.result);
  std::vector<uint8_t> want = ImagePage(kDev, 1, 2);
  for (uint32_t k = 0; k < 2; ++k) {
    uint8_t* sector = &want[1056 * k];
    std::memset(sector + 1024, 0xFF, 32);
    ecc::sector::Bch12M14Lsb(sector, sector + 1033);
  }
  EXPECT_EQ(j.Page(3, 2, 2), want);  // socket 3: logical block 1 past bad block 1
  EXPECT_EQ(j.Page(1, 1, 2), want);
  EXPECT_EQ(j.Page(1, 1, 3), ImagePage(kDev, 1, 3));
}

// Block 0 with the storage layer's codes and the on-chip ECC off; block 1
// from the image with it on.
TEST(SkipListJob, SeggerStorageLayerBlock0Codes) {
  const std::string dir = jobtest::TempDir("segger");
  WriteImage(dir, kDev, 3);
  Job j = RunJob(dir, kDev, Head(310) + "[socket.2]\nbad_blocks = [1]\n");
  ExpectPassed(j.result);
  const auto img = ImagePage(kDev, 0, 5);
  const auto got = j.Page(2, 0, 5);
  EXPECT_TRUE(std::equal(img.begin(), img.begin() + 2048, got.begin()));
  const uint32_t e0 = ecc::hamming::StorageLayerEcc256(img.data());
  const uint32_t e1 = ecc::hamming::StorageLayerEcc256(img.data() + 256);
  const std::vector<uint8_t> spare0 = {
      uint8_t(e1), uint8_t(e1 >> 8),        0xFF,       uint8_t((e1 >> 16) | 3), uint8_t(e0 >> 8),
      0xFF,        uint8_t((e0 >> 16) | 3), uint8_t(e0)};
  EXPECT_EQ(std::vector<uint8_t>(got.begin() + 2048 + 8, got.begin() + 2048 + 16), spare0);
  sim::SimNand& c2 = j.Chip(2);
  EXPECT_FALSE(c2.programmed_with_ecc(c2.row(0, 5)));
  EXPECT_TRUE(c2.programmed_with_ecc(c2.row(2, 5)));  // logical block 1 past bad block 1
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + 2048, j.Page(1, 0, 5).begin()));
}

// The re-mark block on the device's last block of every socket: the text
// and mark on pages 0, 1, 14 and 12, the socket's list on page 15, 0xFF
// elsewhere; erase block by block through the scheme.
TEST(SkipListJob, Mtk6516ReMarkBlock) {
  const std::string dir = jobtest::TempDir("mtk6516");
  WriteImage(dir, kDev, 4);
  Job j = RunJob(dir, kDev,
                 Head(238, "\"BB: mark position\" = 0x0FFFFFFF\n", "pad_to_blocks = 64\n",
                      R"(["erase", "program", "verify"])") +
                     "[socket.1]\nbad_blocks = [5, 40]\n[socket.4]\nbad_blocks = [2]\n");
  ExpectPassed(j.result);
  std::vector<uint8_t> mark(PageBytes(kDev), 0xFF);
  const char text[] = "RE-MARK BAD BLOCK MECHANISM IS ENABLED!!";
  std::memcpy(mark.data(), text, sizeof text);
  mark[2096] = 0x00;
  for (int s = 1; s <= 4; ++s) {
    SCOPED_TRACE(s);
    for (uint32_t p : {0u, 1u, 12u, 14u}) EXPECT_EQ(j.Page(s, 63, p), mark) << p;
    EXPECT_EQ(j.Page(s, 63, 2), std::vector<uint8_t>(PageBytes(kDev), 0xFF));
  }
  std::vector<uint8_t> list1(PageBytes(kDev), 0x00), list2(PageBytes(kDev), 0x00);
  const uint8_t b1[8] = {0, 0, 0, 5, 0, 0, 0, 40};
  std::copy(b1, b1 + 8, list1.begin());
  EXPECT_EQ(j.Page(1, 63, 15), list1);
  EXPECT_EQ(j.Page(2, 63, 15), list2);
  EXPECT_EQ(j.Page(4, 63, 15)[3], 2);
  EXPECT_EQ(j.Page(4, 3, 0), ImagePage(kDev, 2, 0));  // image block 2 past bad block 2
}

// Scheme 242: the skip layout; its extra logical block lies past the image.
TEST(SkipListJob, ReedSolomonVariantIsSkip) {
  const std::string dir = jobtest::TempDir("rs242");
  WriteImage(dir, kDev, 4);
  Job j = RunJob(dir, kDev, Head(242) + "[socket.2]\nbad_blocks = [0]\n[socket.3]\nbad_blocks = [2]\n");
  ASSERT_TRUE(j.result.ran) << j.result.error;
  for (const auto& s : j.result.sockets) EXPECT_EQ(s.failed, s.socket == 2) << s.socket;  // block 0 bad
  EXPECT_EQ(j.Page(3, 3, 7), ImagePage(kDev, 2, 7));
  EXPECT_EQ(j.Page(1, 3, 7), ImagePage(kDev, 3, 7));
  EXPECT_EQ(j.Page(1, 4, 0), std::vector<uint8_t>(PageBytes(kDev), 0xFF));
}

// "bad block detection": the scheme's page check finds 0x00 at main byte
// 1024 or 1025 of page 0 or 1; the factory mark of another block is not
// its mark.
TEST(SkipListJob, Mtk8636PageCheck) {
  const std::string dir = jobtest::TempDir("mtk8636");
  // The image's own pages 0 and 1 keep bytes 1024 and 1025 unmarked, so
  // that the scan at power-down finds the same blocks.
  const auto unmarked = [](uint32_t, uint32_t p, std::vector<uint8_t>& page) {
    if (p < 2) page[1024] = page[1025] = 0xFF;
  };
  WriteImage(dir, kDev, 6, unmarked);
  WriteDump(dir + "/s2.bin", kDev, [](uint32_t b, uint32_t p, std::vector<uint8_t>& page) {
    if (b == 2 && p == 1) page[1025] = 0x00;
    if (b == 30 && p == 0) page[1024] = 0x00;
  });
  Job j = RunJob(dir, kDev,
                 Head(290, "\"bad block detection\" = 1\n", "", R"(["erase", "program", "verify"])") +
                     "[socket.2]\ninitial = \"s2.bin\"\n");
  ExpectPassed(j.result);
  for (const auto& s : j.result.sockets)
    EXPECT_EQ(s.bad_blocks, (s.socket == 2 ? std::vector<uint32_t>{2, 30} : std::vector<uint32_t>{}))
        << s.socket;
  auto image2 = ImagePage(kDev, 2, 0);
  unmarked(2, 0, image2);
  EXPECT_EQ(j.Page(2, 3, 0), image2);
  EXPECT_EQ(j.Page(1, 2, 0), image2);
}

}  // namespace
