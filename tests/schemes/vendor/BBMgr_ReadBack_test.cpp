// Scheme 140 "BBM_ReadBack": reading a chip into an image through whole read
// jobs (the window at its own place or moved to image block 0, bad blocks
// left out or read, the operator's lines), and on the bench the mark table
// and the parameters it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"
#include "tests/schemes/SchemeJob.h"

using namespace schemejob;
using bbmtest::SchemeBench;
using testsupport::ErrorOf;
using testsupport::Logged;

namespace {

// Socket 1's chip: blocks 0..7 with the pattern of image blocks 0..7 in
// their first two pages; the read job's image (8 erased blocks) sets how
// many blocks the job reads.
struct ReadJob {
  std::string dir;
  nandjob::RunResult result;
  std::vector<uint8_t> read;
};
ReadJob RunRead(const std::string& name, const std::string& features, const std::string& bad = "") {
  ReadJob j;
  j.dir = jobtest::TempDir("readback_" + name);
  jobtest::WriteImage(j.dir, 8, [](uint32_t) { return false; });
  std::vector<DumpPageAt> pages;
  for (uint32_t b = 0; b < 8; ++b)
    for (uint32_t p : {0u, 1u}) pages.push_back({b, p, jobtest::ImagePage(b, p)});
  WriteDump(j.dir + "/chip.bin", 8, pages);
  j.result = jobtest::RunText(j.dir, R"(
image = "image.bin"
operations = ["read"]
read_socket = 1
[features]
"Bad block handling type" = 140
)" + features + R"(
[socket.1]
initial = "chip.bin"
)" + bad);
  j.read = jobtest::ReadFile(j.dir + "/out/read.bin");
  return j;
}

// Image block `img` of the read holds chip block `chip` (-1: nothing).
void ExpectHolds(const ReadJob& j, uint32_t img, int chip) {
  for (uint32_t p : {0u, 1u}) {
    const auto got = jobtest::DumpPage(j.read, img, p);
    if (chip < 0)
      EXPECT_EQ(got, std::vector<uint8_t>(kPage, 0xFF)) << "image block " << img << " page " << p;
    else
      EXPECT_EQ(MainArea(got), MainArea(jobtest::ImagePage(uint32_t(chip), p)))
          << "image block " << img << " page " << p;
  }
}

}  // namespace

TEST(ReadBack, WindowAtItsPlaceOrMoved) {
  struct Case {
    const char* name;
    std::string features;
    std::vector<int> holds;  // per image block 0..7
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      // A read job hands the scheme the device's blocks as the image's.
      {"all",
       "",
       {0, 1, 2, 3, 4, 5, 6, 7},
       {"Only blocks #0th ~ #4095th of the chip will be read and other location of the image file is "
        "meaningless",
        "#0th ~ #4095th blocks of the chip will located at the same location of the image file."}},
      {"window",
       "\"BBM RB: Read Chip Blocks From\" = 2\n\"BBM RB: Total Read Blocks\" = 3\n",
       {-1, -1, 2, 3, 4, -1, -1, -1},
       {"Only blocks #2th ~ #4th of the chip will be read and other location of the image file is "
        "meaningless"}},
      {"moved",
       "\"BBM RB: Move Read Blocks\" = 1\n\"BBM RB: Read Chip Blocks From\" = 2\n\"BBM RB: Total Read "
       "Blocks\" = 3\n",
       {2, 3, 4, -1, -1, -1, -1, -1},
       {"#2th ~ #4th blocks of the chip will located from 0th ~ #2th blocks of the image file."}},
      // A total of 0 takes the rest from the start; one past the end too.
      {"rest",
       "\"BBM RB: Read Chip Blocks From\" = 5\n\"BBM RB: Total Read Blocks\" = 0\n",
       {-1, -1, -1, -1, -1, 5, 6, 7},
       {}},
      {"over",
       "\"BBM RB: Read Chip Blocks From\" = 6\n\"BBM RB: Total Read Blocks\" = 9\n",
       {-1, -1, -1, -1, -1, -1, 6, 7},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadJob j = RunRead(c.name, c.features);
    ASSERT_TRUE(j.result.ran) << j.result.error;
    EXPECT_EQ(j.result.exit_code(), 0) << j.result.error;
    EXPECT_TRUE(
        jobtest::AnyHas(j.result.event_log, "This BBM can only be used for 'Load Master' or 'Read Job'"));
    for (const std::string& l : c.lines) EXPECT_TRUE(jobtest::AnyHas(j.result.event_log, l)) << l;
    for (uint32_t b = 0; b < 8; ++b) ExpectHolds(j, b, c.holds[b]);
  }
}

// A bad block gives no data unless bad blocks are read; no socket fails.
TEST(ReadBack, BadBlocksLeftOutOrRead) {
  const std::string moved =
      "\"BBM RB: Move Read Blocks\" = 1\n\"BBM RB: Read Chip Blocks From\" = 2\n\"BBM RB: Total Read "
      "Blocks\" = 4\n";
  const std::string bad = "bad_blocks = [3]\n";
  const ReadJob left = RunRead("badleft", moved, bad);
  ASSERT_TRUE(left.result.ran) << left.result.error;
  EXPECT_EQ(left.result.exit_code(), 0) << left.result.error;
  ExpectHolds(left, 0, 2);
  ExpectHolds(left, 1, -1);
  ExpectHolds(left, 2, 4);
  const ReadJob read = RunRead("badread", moved + "\"BBM RB: Read Bad Blocks\" = 1\n", bad);
  ASSERT_TRUE(read.result.ran) << read.result.error;
  EXPECT_EQ(MainArea(jobtest::DumpPage(read.read, 1, 1)), MainArea(jobtest::ImagePage(3, 1)));
  EXPECT_TRUE(
      jobtest::AnyHas(read.result.event_log, "___2nd, Verify may have errors because of the error-bits;"));
}

// "BBM RB: BB Mark Style" 3 at location 5 of a 64-byte spare area.
TEST(ReadBack, MarkTableAndRefusedLocations) {
  SchemeBench b;
  b.SetFeature("BBM RB: BB Mark Style", 3);
  b.SetFeature("BBM RB: BB Mark Location", 5);
  b.Build(140);
  ASSERT_TRUE(b.scheme()->HasSpecialBBmark());
  const uint16_t* t = b.scheme()->GetSpecialBBmark();
  for (uint32_t i = 0; i <= 64; ++i) EXPECT_EQ(t[i], i < 5 ? 0 : i == 5 ? 3 : 15) << i;
  EXPECT_TRUE(Logged(b.host(), "BB mark located at #5th of spare area, style is 0x3\n"));
  b.Destroy();

  SchemeBench plain;
  plain.SetFeature("BBM RB: BB Mark Style", 0);
  plain.Build(140);
  EXPECT_FALSE(plain.scheme()->HasSpecialBBmark());

  struct Case {
    bool location;
    uint32_t at;
    bool no_memory;
    const char* msg;
  };
  const Case cases[] = {
      {false, 0, false, "'BBM RB: BB Mark Location' missed"},
      {true, 64, false, "'BBM RB: BB Mark Location' has bad value"},
      {true, 5, true, "No memory for the bad block mark table"},
  };
  for (const Case& c : cases) {
    SchemeBench r;
    r.SetFeature("BBM RB: BB Mark Style", 3);
    if (c.location) r.SetFeature("BBM RB: BB Mark Location", c.at);
    if (c.no_memory) r.host().fail_alloc_at = 1;
    const auto e = ErrorOf([&] { r.Build(140); });
    EXPECT_EQ(e.code, 553u) << c.msg;
    EXPECT_EQ(e.msg, c.msg);
  }
}
