// Schemes 285, 319 and 323 in whole jobs on a 64-block test device: the
// table blocks on each socket's two highest good blocks, the image around
// the bad blocks, 323's block markers, and devices programmed before taken
// back through their tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tests/schemes/skiptable/SkipTableJob.h"

namespace {

using namespace tablejob;

const Shape& kShape = skipdevice::kSmall2K;  // 64 blocks of 16 pages, "BB: max allowed" 8

bool Is(const std::vector<uint8_t>& p, uint32_t at, const char* text) {
  return std::equal(text, text + std::strlen(text), p.begin() + at);
}

const std::string kSocket2 = "[socket.2]\nbad_blocks = [3, 63]\n";

// 285: the image skipped over the bad blocks; main and mirror (logical
// blocks 57 and 56) on blocks 62 and 61 of socket 2, 63 and 62 elsewhere,
// each with its table in page 0 and its signature in page 15.
TEST(SignedTableJob, StSkipTables) {
  const std::string dir = jobtest::TempDir("st285");
  WriteImage(dir, kShape, 6);
  const Job j = RunJob(dir, kShape, Head(285, "", "pad_to_blocks = 64\n") + kSocket2);
  ExpectPassed(j.result);
  EXPECT_EQ(j.Page(2, 4, 0)[0], 3);
  EXPECT_EQ(j.Page(1, 3, 0)[0], 3);
  EXPECT_TRUE(Is(j.Page(2, 62, 15), 0, "Bbt0"));
  EXPECT_TRUE(Is(j.Page(2, 61, 15), 0, "1tbB"));
  EXPECT_TRUE(Is(j.Page(1, 63, 15), 0, "Bbt0"));
  EXPECT_EQ(j.Page(2, 62, 0)[0], 0x3F);   // block 3
  EXPECT_EQ(j.Page(2, 62, 0)[15], 0x3F);  // block 63
  EXPECT_EQ(j.Page(1, 63, 0)[0], 0xFF);
  EXPECT_FALSE(j.Programmed(2, 62, 1));
}

// 285 and 319: programmed devices back in the sockets; with "bad block
// detection" their bad blocks come from the tables.
TEST(SignedTableJob, ReprogramFromTheTables) {
  for (uint32_t id : {285u, 319u}) {
    SCOPED_TRACE(id);
    const std::string dir = jobtest::TempDir("reprog" + std::to_string(id));
    WriteImage(dir, kShape, 6);
    const std::string more = id == 319 ? QmpPartitions({{0, 9, 6}, {10, 63, 40}}) : "";
    ExpectPassed(
        RunJob(dir, kShape, Head(id, more, "pad_to_blocks = 64\n") + "[socket.2]\nbad_blocks = [3]\n", true)
            .result);
    std::string again = Head(id, more + "\"bad block detection\" = 1\n", "pad_to_blocks = 64\n");
    for (int s = 1; s <= 4; ++s)
      again += "[socket." + std::to_string(s) + "]\ninitial = \"out/socket" + std::to_string(s) + ".bin\"\n";
    const Job j = RunJob(dir, kShape, again);
    ExpectPassed(j.result);
    EXPECT_EQ(j.Socket(2).bad_blocks, (std::vector<uint32_t>{3}));
    EXPECT_EQ(j.Page(2, 4, 0)[0], 3);
  }
}

// 319: the partitions and the signed tables.
TEST(SignedTableJob, Bch18StmTables) {
  const std::string dir = jobtest::TempDir("stm319");
  WriteImage(dir, kShape, 12);
  const Job j = RunJob(
      dir, kShape, Head(319, QmpPartitions({{0, 9, 6}, {10, 63, 40}}), "pad_to_blocks = 64\n") + kSocket2);
  ExpectPassed(j.result);
  EXPECT_EQ(j.Page(2, 4, 0)[0], 3);
  EXPECT_EQ(j.Page(2, 10, 0)[0], 10);
  EXPECT_TRUE(Is(j.Page(2, 62, 15), 0, "Bbt0"));
  EXPECT_TRUE(Is(j.Page(2, 62, 15), 20, "STM NAND Tools (0.6.0)"));
  EXPECT_TRUE(Is(j.Page(2, 61, 15), 0, "1tbB"));
  EXPECT_TRUE(Is(j.Page(3, 62, 15), 0, "1tbB"));
}

// 323: every block programmed with the marker in page 0; the table's
// signature in the spare area; the image's own spare bytes kept elsewhere.
TEST(SignedTableJob, HccMarkers) {
  const std::string dir = jobtest::TempDir("hcc323");
  WriteImage(dir, kShape, 12, [](uint32_t, uint32_t p, std::vector<uint8_t>& page) {
    page[2050] = uint8_t(0xA0 + p);  // the file system's own spare bytes
  });
  const Job j =
      RunJob(dir, kShape,
             Head(323, QmpPartitions({{0, 9, 6}, {10, 63, 40}}) + "\"Spare area size in data file\" = 12\n",
                  "pad_to_blocks = 64\n") +
                 kSocket2);
  ExpectPassed(j.result);
  const uint8_t marker[8] = {0x85, 0x19, 0x03, 0x20, 0x08, 0x00, 0x00, 0x00};
  const auto data = j.Page(2, 4, 0);  // image block 3 past bad block 3
  EXPECT_EQ(data[0], 3);
  EXPECT_EQ(data[2050], 0xA0);
  EXPECT_TRUE(std::equal(marker, marker + 8, data.begin() + 2060));
  EXPECT_EQ(j.Page(2, 4, 1)[2050], 0xA1);
  EXPECT_EQ(j.Page(2, 4, 1)[2060], 0xFF);
  for (uint32_t b : {7u, 55u, 60u}) {  // a tail, behind the last partition's data, the last four
    const auto p = j.Page(1, b, 0);
    EXPECT_TRUE(std::equal(marker, marker + 8, p.begin() + 2060)) << b;
    EXPECT_EQ(p[0], 0xFF) << b;
  }
  EXPECT_TRUE(Is(j.Page(2, 62, 0), 2060, "Bbt0"));
  EXPECT_TRUE(Is(j.Page(2, 61, 0), 2060, "1tbB"));
  EXPECT_EQ(j.Page(2, 62, 0)[0], 0x3F);
}

// The work space each scheme takes at least: 319 0x110000 bytes, 323
// 0x200000 (both far above eight of this device's block images); a byte
// less ends the job with error 545.
TEST(SignedTableJob, WorkSpaceFloors) {
  const std::string dir = jobtest::TempDir("stmworkspace");
  WriteImage(dir, kShape, 12);
  const std::string spare = "\"Spare area size in data file\" = 12\n";
  for (const auto& c : {std::make_pair(319u, 0x110000u), std::make_pair(323u, 0x200000u)}) {
    for (uint32_t bytes : {c.second - 1, c.second}) {
      SCOPED_TRACE(std::to_string(c.first) + " " + std::to_string(bytes));
      const std::string more = QmpPartitions({{0, 9, 6}, {10, 63, 40}}) + (c.first == 323 ? spare : "");
      const Job j = RunJob(
          dir, kShape,
          Head(c.first, more, "pad_to_blocks = 64\nworkspace_bytes = " + std::to_string(bytes) + "\n") +
              kSocket2);
      if (bytes == c.second) {
        ExpectPassed(j.result);
        continue;
      }
      EXPECT_NE(j.result.exit_code(), 0);
      EXPECT_TRUE(jobtest::Has(j.result.error, "Work Space not large enough, check Database !!!"))
          << j.result.error;
    }
  }
}

}  // namespace
