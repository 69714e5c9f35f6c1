// The MLC skip schemes, the Brelvanic table schemes and the Sturine list
// page (98, 138, 176, 186, 139, 53, 72, 39) in whole jobs on the small
// 2048 + 64-byte test device: the job runner, the module and four simulated
// sockets.
#include <gtest/gtest.h>

#include <set>

#include "bbm/codec/SkipListCodes.h"
#include "tests/devices/SkipTestJob.h"

namespace {

using namespace skipjob;

const Shape& kDev = skipdevice::kSmall2K;  // 64 blocks of 16 pages, at most 8 bad blocks

std::vector<uint8_t> Erased() { return std::vector<uint8_t>(PageBytes(kDev), 0xFF); }

// Pages of logical block 0 stay unprogrammed on every socket (the device's
// 16 pages hold none of 126 and 127); block 1 goes past socket 2's bad block.
TEST(SkipTableJob, MlcBlock0Pages) {
  struct Case {
    uint32_t id;
    std::set<uint32_t> left_out;
  };
  const Case cases[] = {
      {98, {2, 3, 4, 5}}, {138, {4, 5, 6, 7, 8, 9}}, {176, {4, 5, 6, 7, 8, 9}}, {186, {4, 5, 6, 7, 8, 9}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string dir = jobtest::TempDir("mlc");
    WriteImage(dir, kDev, 2);
    Job j = RunJob(dir, kDev, Head(c.id) + "[socket.2]\nbad_blocks = [1]\n");
    ExpectPassed(j.result);
    for (int s = 1; s <= 4; ++s)
      for (uint32_t p = 0; p < kDev.pages; ++p) {
        const bool out = c.left_out.count(p) != 0;
        EXPECT_EQ(j.Chip(s).is_programmed(p), !out) << s << " " << p;
        if (!out) {
          EXPECT_EQ(j.Page(s, 0, p), ImagePage(kDev, 0, p)) << s << " " << p;
        }
      }
    EXPECT_EQ(j.Page(2, 2, 0), ImagePage(kDev, 1, 0));
    EXPECT_EQ(j.Page(1, 1, 4), ImagePage(kDev, 1, 4));
  }
}

// An erased image page is not programmed; a page erased but for one spare
// byte is.
TEST(SkipTableJob, Mlc3ErasedPages) {
  const std::string dir = jobtest::TempDir("mlc3");
  WriteImage(dir, kDev, 3, [](uint32_t b, uint32_t p, std::vector<uint8_t>& page) {
    if ((b == 1 && p == 3) || (b == 2 && p == 6)) std::fill(page.begin(), page.end(), 0xFF);
    if (b == 2 && p == 6) page[2048 + 63] = 0x7F;
  });
  Job j = RunJob(dir, kDev, Head(139) + "[socket.3]\nbad_blocks = [1]\n");
  ExpectPassed(j.result);
  sim::SimNand& c3 = j.Chip(3);
  EXPECT_FALSE(c3.is_programmed(c3.row(2, 3)));
  EXPECT_TRUE(c3.is_programmed(c3.row(3, 6)));
  EXPECT_EQ(j.Page(3, 3, 6)[2048 + 63], 0x7F);
  EXPECT_FALSE(j.Chip(1).is_programmed(j.Chip(1).row(1, 3)));
  EXPECT_EQ(j.Page(1, 1, 4), ImagePage(kDev, 1, 4));
}

// The table block on each socket's first good block; image block b on good
// block b + 1.  The image reaches the table block (logical 56).
TEST(SkipTableJob, BrelvanicTableBlock) {
  for (const uint32_t id : {53u, 72u}) {
    SCOPED_TRACE(id);
    const std::string dir = jobtest::TempDir("mode");
    WriteImage(dir, kDev, 3);
    Job j = RunJob(dir, kDev,
                   Head(id, "", "pad_to_blocks = 64\n") +
                       "[socket.1]\nbad_blocks = [1, 30]\n[socket.4]\nbad_blocks = [2]\n");
    ExpectPassed(j.result);
    auto table = [&](std::vector<uint32_t> bad) {
      std::vector<uint8_t> p = Erased();
      const char* name = id == 72 ? "NAND002GMODE5" : "NAND128MMODE4";
      std::copy(name, name + 13, p.begin());
      p[13] = 0;
      p[16] = uint8_t(bad.size() + 1);
      p[17] = p[18] = 0;
      uint32_t at = id == 72 ? 20 : 19;
      if (id == 72) p[19] = 0;
      for (uint32_t b : bad) {
        p[at++] = uint8_t(b);
        p[at++] = uint8_t(b >> 8);
      }
      return p;
    };
    for (uint32_t pg : {0u, 15u}) {
      EXPECT_EQ(j.Page(1, 0, pg), table({1, 30})) << pg;
      EXPECT_EQ(j.Page(4, 0, pg), table({2})) << pg;
      EXPECT_EQ(j.Page(2, 0, pg), table({})) << pg;
    }
    EXPECT_EQ(j.Page(1, 2, 0), ImagePage(kDev, 0, 0));  // good block 1 past bad block 1
    EXPECT_EQ(j.Page(4, 1, 0), ImagePage(kDev, 0, 0));
    EXPECT_EQ(j.Page(4, 3, 5), ImagePage(kDev, 1, 5));  // past bad block 2
    EXPECT_EQ(j.Page(2, 3, 5), ImagePage(kDev, 2, 5));
  }
}

// With "device blocks offset" = 2 no table: image block 0 on good block 3.
TEST(SkipTableJob, BrelvanicOffset) {
  const std::string dir = jobtest::TempDir("mode4off");
  WriteImage(dir, kDev, 2);
  Job j = RunJob(dir, kDev, Head(53, "\"device blocks offset\" = 2\n") + "[socket.2]\nbad_blocks = [0]\n");
  ASSERT_TRUE(j.result.ran) << j.result.error;
  for (const auto& s : j.result.sockets) EXPECT_EQ(s.failed, s.socket == 2) << s.socket;  // block 0 bad
  EXPECT_EQ(j.Page(1, 3, 0), ImagePage(kDev, 0, 0));
  EXPECT_EQ(j.Page(1, 0, 0), Erased());
  EXPECT_EQ(j.Page(3, 4, 7), ImagePage(kDev, 1, 7));
}

// Page 15 of logical block 0 is the socket's list page with its CRC.
TEST(SkipTableJob, SturineListPage) {
  const std::string dir = jobtest::TempDir("sturine");
  WriteImage(dir, kDev, 3);
  Job j = RunJob(dir, kDev, Head(39) + "[socket.3]\nbad_blocks = [1, 7]\n");
  ExpectPassed(j.result);
  std::vector<uint8_t> want = Erased();
  const uint8_t head[] = {0xCE, 0xFA, 0xAD, 0xBA, 2, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0, 0xAF, 0xDE, 0xFE, 0xCA};
  std::copy(head, head + sizeof head, want.begin());
  const uint32_t crc = ecc::crc::Crc32Mpeg2Direct(want.data(), 2048);
  for (int i = 0; i < 4; ++i) want[2049 + i] = uint8_t(crc >> (8 * i));
  EXPECT_EQ(j.Page(3, 0, 15), want);
  EXPECT_EQ(j.Page(1, 0, 15)[4], 0);
  EXPECT_EQ(j.Page(1, 0, 14), ImagePage(kDev, 0, 14));
  EXPECT_EQ(j.Page(3, 2, 0), ImagePage(kDev, 1, 0));
}

}  // namespace
