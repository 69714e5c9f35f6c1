// The skip schemes that write the device's top blocks (84, 134, 177, 197)
// in whole jobs, on small test devices: the job runner, the module and four
// simulated sockets.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "bbm/codec/ImxBch.h"
#include "bbm/codec/ImxNfcHamming.h"
#include "tests/devices/SkipTestJob.h"
#include "tests/schemes/SchemeJob.h"

namespace {

using namespace skipjob;

void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint32_t Le32(const std::vector<uint8_t>& p, uint32_t at) {
  return uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24;
}

// KTW: the image's blocks up to the device's blocks less the bad-block
// reserve (56 here); its last four are the header blocks, on the last good
// blocks of each socket, their page 0 rewritten.
TEST(SkipHeaderJob, KtwHeaderBlocksAtTheDeviceEnd) {
  const Shape& s = skipdevice::kSmall2K;
  const std::string dir = jobtest::TempDir("ktw");
  WriteImage(dir, s, 56);
  // The scheme's mark table takes a block as bad when spare bytes 0 and 53
  // are both marked.
  WriteMarkedDump(dir + "/s2.bin", s, {1, 62}, {0, 53});
  Job j = RunJob(dir, s, Head(84) + "[socket.2]\ninitial = \"s2.bin\"\n");
  ExpectPassed(j.result);
  const uint32_t at2[4] = {59, 60, 61, 63};  // socket 2: 62 is bad
  for (uint32_t i = 0; i < 4; ++i) {
    const auto got = j.Page(2, at2[i], 0);
    EXPECT_EQ(got[0], uint8_t(52 + i)) << i;
    EXPECT_EQ(Le32(got, 68), 2u);
    EXPECT_EQ(j.Page(1, 60 + i, 0)[0], uint8_t(52 + i));
    EXPECT_EQ(Le32(j.Page(1, 60 + i, 0), 68), 0u);
  }
  EXPECT_EQ(j.Page(2, 2, 0)[0], 1);  // image block 1 past bad block 1
}

// Header page of the MX schemes: signature, records q -> block.
void MxHeader(std::vector<uint8_t>& page, uint32_t gap,
              const std::vector<std::pair<uint32_t, uint32_t>>& records) {
  const uint8_t sig[4] = {0xB1, 0xB1, 0x0D, 0x40};
  std::copy(sig, sig + 4, page.begin());
  for (uint32_t q = 0; q < 16; ++q) {
    const uint32_t r = 96 + 48 * q + (96 + 48 * q <= 512 ? 0 : gap);
    PutLe32(&page[r + 4], 255);
    PutLe32(&page[r + 8], 0);
  }
  for (const auto& rec : records) {
    const uint32_t r = 96 + 48 * rec.first + (96 + 48 * rec.first <= 512 ? 0 : gap);
    PutLe32(&page[r + 4], rec.first);
    PutLe32(&page[r + 8], rec.second);
  }
}

TEST(SkipHeaderJob, Mx31HeaderRewrittenOnEverySocket) {
  const Shape& s = skipdevice::kSmall2K;
  const std::string dir = jobtest::TempDir("mx31");
  WriteImage(dir, s, 64, [](uint32_t b, uint32_t p, std::vector<uint8_t>& page) {
    if (b == 60 && p == 0) MxHeader(page, 16, {{0, 7}});
  });
  Job j = RunJob(dir, s, Head(134) + "[socket.3]\nbad_blocks = [3, 63]\n");
  ExpectPassed(j.result);
  const auto h3 = j.Page(3, 62, 0), h1 = j.Page(1, 63, 0);
  EXPECT_EQ(Le32(h3, 96 + 8), 8u);  // record 0: block 7 past bad block 3
  EXPECT_EQ(Le32(h1, 96 + 8), 7u);
  EXPECT_EQ(Le32(h3, 68), 2u);
  const uint32_t x = ecc::make_ecc_512byte(h3.data());
  EXPECT_EQ(h3[518], uint8_t(x));
  EXPECT_EQ(h3[520], uint8_t(x >> 16));
  // The reserve (blocks 52..59) holds nothing.
  EXPECT_EQ(j.Page(1, 55, 0), std::vector<uint8_t>(PageBytes(s), 0xFF));
}

TEST(SkipHeaderJob, Mx51HeaderAndBadBlockPage) {
  const Shape& s = skipdevice::kSmall4K;
  const std::string dir = jobtest::TempDir("mx51");
  WriteImage(dir, s, 64, [](uint32_t b, uint32_t p, std::vector<uint8_t>& page) {
    if (b == 60 && p == 0) MxHeader(page, 26, {{0, 10}, {1, 20}});
    if (b == 20 && p == 0) std::copy(std::begin("BADT"), std::begin("BADT") + 4, page.begin());
  });
  Job j = RunJob(dir, s, Head(177) + "[socket.4]\nbad_blocks = [5, 61]\n");
  ExpectPassed(j.result);
  const auto h = j.Page(4, 63, 0);
  EXPECT_EQ(Le32(h, 96 + 48 + 8), 21u);  // record 1: block 20 past bad block 5
  EXPECT_EQ(Le32(h, 68), 2u);
  const auto t = j.Page(4, 21, 0);  // the bad-block page of logical block 20
  EXPECT_EQ(Le32(t, 4), 2u);
  EXPECT_EQ(Le32(t, 8), 5u);
  EXPECT_EQ(Le32(t, 12), 61u);
  uint8_t code[14];
  ecc::ImxBch14().Encode(t.data(), code);
  EXPECT_TRUE(std::equal(code, code + 14, t.begin() + 524));
  // A socket without bad blocks: the image page as it is.
  auto image = ImagePage(s, 20, 0);
  std::copy(std::begin("BADT"), std::begin("BADT") + 4, image.begin());
  EXPECT_EQ(j.Page(1, 20, 0), image);
}

TEST(SkipHeaderJob, Imx51TablePagesOnTheLastGoodBlocks) {
  const Shape& s = skipdevice::kSmall2K;
  const std::string dir = jobtest::TempDir("imx51");
  WriteImage(dir, s, 6);
  const uint32_t B = s.pages * s.data;
  Job j = RunJob(
      dir, s,
      Head(197,
           "\"SMP Partition Number\" = 1\n\"SMP Partition 1 Start\" = 0\n\"SMP Partition 1 End\" = " +
               std::to_string(8 * B - 1) + "\n\"SMP Partition 1 Length\" = " + std::to_string(4 * B) + "\n",
           "pad_to_blocks = 64\n") +
          "[socket.1]\nbad_blocks = [2, 63]\n");
  ExpectPassed(j.result);
  const auto mirror = j.Page(1, 61, 0), main = j.Page(1, 62, 0);
  EXPECT_EQ(mirror[0], 0xCF);  // block 2 bad
  EXPECT_EQ(main[0], 0xCF);
  EXPECT_EQ(main[15], 0x3F);  // block 63 bad
  EXPECT_TRUE(std::equal(main.begin() + 512, main.begin() + 516, std::begin("Bbt0")));
  EXPECT_TRUE(std::equal(mirror.begin() + 512, mirror.begin() + 516, std::begin("1tbB")));
  EXPECT_EQ(j.Page(2, 63, 0)[0], 0xFF);
  EXPECT_EQ(j.Page(1, 3, 0)[0], 2);                                      // image block 2 past bad block 2
  EXPECT_EQ(j.Page(1, 5, 0), std::vector<uint8_t>(PageBytes(s), 0xFF));  // beyond the partition's data
}

// 197 on this build's device: partition 1 is blocks 0..9 with a length of
// 15 blocks; its data run on past its end, and the tables follow.  Image
// blocks 15..23 are erased (no partition's data: left out).
TEST(SkipHeaderJob, Imx51DataPastThePartitionsEnd) {
  const std::string dir = jobtest::TempDir("imx51past");
  jobtest::WriteImage(dir, 24, [](uint32_t b) { return b < 15; });
  const schemejob::KeptJob k = schemejob::RunKept(dir, R"(
image = "image.bin"
operations = ["program", "verify"]
pad_to_blocks = 4096
[features]
"Bad block handling type" = 197
"SMP Partition Number" = 1
"SMP Partition 1 Start" = 0
"SMP Partition 1 End" = 1310719
"SMP Partition 1 Length" = 1966080
[socket.2]
bad_blocks = [3]
)");
  const nandjob::RunResult& r = k.result;
  ASSERT_TRUE(r.ran) << r.error;
  EXPECT_EQ(r.exit_code(), 0);
  for (const auto& w : r.warnings) ADD_FAILURE() << w;
  for (int socket = 1; socket <= 4; ++socket) {
    SCOPED_TRACE(socket);
    const uint32_t shift = socket == 2 ? 1 : 0;
    for (uint32_t b : {0u, 9u, 10u, 14u}) {
      const uint32_t at = b + (b >= 3 ? shift : 0);
      EXPECT_EQ(k.Page(socket, at, 0), jobtest::ImagePage(b, 0)) << b;
    }
    EXPECT_FALSE(k.Programmed(socket, 15 + shift, 0));
    const auto main = k.Page(socket, 4095, 0);
    EXPECT_TRUE(std::equal(main.begin() + 512, main.begin() + 516, std::begin("Bbt0")));
    EXPECT_EQ(main[0], socket == 2 ? 0x3F : 0xFF);  // block 3
  }
}

}  // namespace
