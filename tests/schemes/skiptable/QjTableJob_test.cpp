// The QJ table schemes in whole jobs on a 64-block test device: every class
// selected by its id, the tables on each socket's two highest good blocks,
// the image around the bad blocks, and a re-programming job that takes the
// bad blocks from the tables and refuses a fresh device among them.
#include <gtest/gtest.h>

#include "tests/schemes/skiptable/SkipTableJob.h"

namespace {

using namespace tablejob;

const Shape& kShape = skipdevice::kSmall2K;  // 64 blocks of 16 pages, "BB: max allowed" 8

const char* const kNoMarkCheck = "\"Check BB Marker In DataFile\" = 0\n";

uint32_t Le32(const std::vector<uint8_t>& p, uint32_t at) {
  return uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24;
}

bool IsHeader(const std::vector<uint8_t>& p, bool mirror) {
  return p[0] == 'B' && p[1] == 'B' && p[2] == 'T' && p[3] == 0 && p[8] == (mirror ? 1 : 0);
}

TEST(QjTableJob, EveryClassEndToEnd) {
  struct Case {
    uint32_t id;
    bool partitions;
    uint32_t table_pages;  // 0: no table written
    uint32_t mark_at;      // spare byte of the factory marks the scheme reads
  };
  const Case cases[] = {{227, false, 2, 48}, {244, true, 2, 48}, {272, true, 4, 48},
                        {303, true, 2, 48},  {309, true, 0, 48}, {314, true, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string dir = jobtest::TempDir("qj" + std::to_string(c.id));
    WriteImage(dir, kShape, 12);
    WriteMarkedDump(dir + "/s2.bin", kShape, {3, 63}, c.mark_at);
    std::string more = "\"Hardware ECC\" = 0\n";
    if (c.partitions) more += QmpPartitions({{0, 9, 6}, {10, 63, 40}});
    // The BCH-18 table pages hold ECC where the marks are read (spare byte 48).
    if (c.id == 272 || c.id == 303) more += kNoMarkCheck;
    const Job j =
        RunJob(dir, kShape, Head(c.id, more, "pad_to_blocks = 64\n") + "[socket.2]\ninitial = \"s2.bin\"\n");
    ExpectPassed(j.result);
    EXPECT_EQ(j.Socket(2).bad_blocks, (std::vector<uint32_t>{3, 63}));
    // Image block 3 beyond socket 2's bad block 3; image block 10 in place.
    EXPECT_EQ(j.Page(2, 4, 0)[0], 3);
    EXPECT_EQ(j.Page(1, 3, 5)[0], 3);
    EXPECT_EQ(j.Page(2, 10, 0)[0], c.partitions ? 10 : 9);
    if (c.table_pages == 0) {
      for (uint32_t b : {61u, 62u, 63u}) EXPECT_FALSE(j.Programmed(1, b, 0)) << b;
      continue;
    }
    // Socket 2: main on 62 (63 bad), mirror on 61; socket 1: 63 and 62.
    for (uint32_t pg = 0; pg < 4; pg += 2) {
      const bool table = pg < c.table_pages;
      EXPECT_EQ(IsHeader(j.Page(2, 62, pg), false), table) << pg;
      EXPECT_EQ(IsHeader(j.Page(2, 61, pg), true), table) << pg;
      EXPECT_EQ(IsHeader(j.Page(1, 63, pg), false), table) << pg;
      EXPECT_EQ(IsHeader(j.Page(1, 62, pg), true), table) << pg;
    }
    EXPECT_EQ(Le32(j.Page(2, 62, 0), 16), 2u);
    EXPECT_EQ(Le32(j.Page(1, 63, 0), 16), 0u);
    // The bit page: block 3 in bits 6-7 of byte 0, block 63 in bits 6-7 of byte 15.
    const auto bits = j.Page(2, 61, 1);
    EXPECT_EQ(bits[0], 0x3F);
    EXPECT_EQ(bits[15], 0x3F);
    EXPECT_EQ(j.Page(1, 63, 1)[0], 0xFF);
  }
}

// Devices programmed by scheme 272, back in the sockets with one fresh
// device: the power-up takes the bad blocks from the tables and fails the
// fresh socket; the others are programmed again.
TEST(QjTableJob, V2ReprogramTakesTheTables) {
  const std::string dir = jobtest::TempDir("qjreprog");
  WriteImage(dir, kShape, 12);
  WriteMarkedDump(dir + "/s2.bin", kShape, {3}, 48);
  const std::string more = QmpPartitions({{0, 9, 6}, {10, 63, 40}}) + kNoMarkCheck;
  // (One job at a time: the module's board layer belongs to the last programmer.)
  ExpectPassed(RunJob(dir, kShape,
                      Head(272, more, "pad_to_blocks = 64\n") + "[socket.2]\ninitial = \"s2.bin\"\n", true)
                   .result);
  // With "bad block detection" the marks come from the tables.
  std::string again = Head(272, more + "\"bad block detection\" = 1\n", "pad_to_blocks = 64\n");
  for (int s : {1, 2, 4})
    again += "[socket." + std::to_string(s) + "]\ninitial = \"out/socket" + std::to_string(s) + ".bin\"\n";
  const Job second = RunJob(dir, kShape, again);
  ASSERT_TRUE(second.result.ran) << second.result.error;
  EXPECT_TRUE(jobtest::AnyHas(second.result.event_log, "Fresh and Reprogram devices are mixed 1"));
  EXPECT_TRUE(second.Socket(3).failed);
  for (int s : {1, 2, 4}) EXPECT_FALSE(second.Socket(s).failed) << s;
  EXPECT_EQ(second.Socket(2).bad_blocks, (std::vector<uint32_t>{3}));
  EXPECT_EQ(second.Page(2, 4, 0)[0], 3);
  EXPECT_TRUE(IsHeader(second.Page(2, 63, 2), false));
}

// 227 keeps its data below m_dev_blocks - "BB: max allowed" and its tables
// on the two highest good blocks: with a maximum of 0 the data would land on
// a table block on every socket, and the job is refused before the devices
// are touched.
TEST(QjTableJob, SkipTableRefusesNoRoomForTheTables) {
  const std::string dir = jobtest::TempDir("qjnoroom");
  jobtest::WriteImage(dir, 2);
  const nandjob::RunResult r = jobtest::RunText(dir, R"(
image = "image.bin"
operations = ["program", "verify"]
pad_to_blocks = 4096
[features]
"Bad block handling type" = 227
"Hardware ECC" = 0
"BB: max allowed" = 0
)");
  EXPECT_EQ(r.exit_code(), 2);
  EXPECT_TRUE(jobtest::Has(r.error, "module error 553")) << r.error;
  EXPECT_TRUE(jobtest::Has(r.error, "BB: max allowed 0 leaves no blocks for the BB table.")) << r.error;
  for (const auto& s : r.sockets) EXPECT_FALSE(s.failed) << s.socket;
}

// A device whose top block is factory-bad: the first job puts its tables
// one block lower (main 62, mirror 61) and lists 63; programmed again, the
// table read from block 62 hands 63 back as bad, so the tables go where
// they went on the fresh device and block 63 is left alone.
TEST(QjTableJob, V2ReprogramKeepsABadTopBlock) {
  const std::string dir = jobtest::TempDir("qjtopbad");
  WriteImage(dir, kShape, 12);
  WriteMarkedDump(dir + "/s1.bin", kShape, {63}, 48);
  const std::string more = QmpPartitions({{0, 9, 6}, {10, 63, 40}}) + kNoMarkCheck;
  {
    // (One job at a time: the module's board layer belongs to the last programmer.)
    const Job first = RunJob(
        dir, kShape, Head(272, more, "pad_to_blocks = 64\n") + "[socket.1]\ninitial = \"s1.bin\"\n", true);
    ExpectPassed(first.result);
    EXPECT_EQ(first.Socket(1).bad_blocks, (std::vector<uint32_t>{63}));
  }
  std::string again = Head(272, more + "\"bad block detection\" = 1\n", "pad_to_blocks = 64\n");
  for (int s = 1; s <= 4; ++s)
    again += "[socket." + std::to_string(s) + "]\ninitial = \"out/socket" + std::to_string(s) + ".bin\"\n";
  const Job second = RunJob(dir, kShape, again);
  ExpectPassed(second.result);
  EXPECT_EQ(second.Socket(1).bad_blocks, (std::vector<uint32_t>{63}));
  EXPECT_TRUE(IsHeader(second.Page(1, 62, 0), false));
  EXPECT_TRUE(IsHeader(second.Page(1, 61, 0), true));
  // Block 63 keeps its factory mark and receives no table.
  EXPECT_FALSE(IsHeader(second.Page(1, 63, 0), false));
  EXPECT_EQ(second.Page(1, 63, 0)[kShape.data + 48], 0x00);
  // The table still lists block 63 (bits 6-7 of byte 15).
  EXPECT_EQ(second.Page(1, 62, 1)[15] & 0xC0, 0x00);
}

}  // namespace
