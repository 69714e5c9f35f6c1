// The GBBM2 schemes in whole jobs on a small device of 2 KB pages (where 33
// programs the data blocks and stops at its first special page).  The image
// goes block for block behind the UBA start, a bad block's data into its
// replacement from the top of the RBA, and the control pages into the
// special blocks of each socket.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/devices/SkipTestJob.h"

using namespace skipjob;
using skipdevice::kSmall2K;

namespace {

const std::string kFeatures = R"("Unlocked area: Start block" = 20
"RBA area: Start block" = 48
"RBA area: Number of blocks" = 16
"UBA area: Start block" = 2
"OS: Start block" = 0
"OS: Number of blocks" = 0
"LPCB location in image file" = 0
"NumOfPartEntry" = 1
"Partition 1 ID" = 1
"Partition 1 Attribute" = 2
"Partition 1 Start" = 0
"Partition 1 Length" = 46
"Partition Table Format start size" = 0
"BootCode SizeBlock" = 3
"EOLWID" = 7
"EOLWSize" = 8
"EOLWInf1" = "info"
[socket.2]
bad_blocks = [5]
[socket.3]
bad_blocks = [63]
)";

struct Case {
  uint32_t id;
  Shape shape;
  uint32_t upcb;      // UPCB block of a socket without bad blocks in the RBA
  uint32_t replaced;  // replacement of block 5 on socket 2
};
void PrintTo(const Case& c, std::ostream* os) { *os << "scheme " << c.id; }

class Gbbm2Job : public ::testing::TestWithParam<Case> {};

INSTANTIATE_TEST_SUITE_P(Schemes, Gbbm2Job,
                         ::testing::Values(Case{28, kSmall2K, 48, 62}, Case{77, kSmall2K, 50, 61},
                                           Case{95, kSmall2K, 50, 61}, Case{112, kSmall2K, 50, 61}),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           return "Id" + std::to_string(i.param.id);
                         });

TEST_P(Gbbm2Job, ProgramsImageReplacementsAndControlPages) {
  const Case& c = GetParam();
  const std::string dir = jobtest::TempDir("gbbm2" + std::to_string(c.id));
  WriteImage(dir, c.shape, 64);
  Job j = RunJob(dir, c.shape, Head(c.id, kFeatures));
  ExpectPassed(j.result);
  for (int s = 1; s <= 4; ++s) {
    // Logical block 0 sits at the UBA start.
    const auto first = j.Page(s, 2, 0);
    EXPECT_TRUE(std::equal(first.begin(), first.begin() + c.shape.data, ImagePage(c.shape, 0, 0).begin()))
        << s;
    const auto upcb = j.Page(s, c.upcb, 0);
    EXPECT_EQ(std::memcmp(upcb.data(), "ULOCKPCH", 8), 0) << s;
  }
  const auto moved = j.Page(2, c.replaced, 1);
  EXPECT_TRUE(std::equal(moved.begin(), moved.begin() + c.shape.data, ImagePage(c.shape, 3, 1).begin()));
  // Socket 3's last block is bad: its LPCB page is one block lower.
  EXPECT_EQ(std::memcmp(j.Page(3, 62, 0).data(), "LOCKPCHD", 8), 0);
  EXPECT_EQ(std::memcmp(j.Page(1, 63, 0).data(), "LOCKPCHD", 8), 0);
}

// The special blocks are logical blocks D .. D + n - 1 (D = 64 - 2 - 16):
// an image ending before them is refused naming the last one; padded to it
// the job runs.
TEST(Gbbm2Job, ShortImageRefusedNamingTheLastSpecialBlock) {
  struct Case {
    uint32_t id;
    uint32_t last;
  };
  for (const Case& c : {Case{28, 48}, Case{77, 51}, Case{172, 53}}) {
    SCOPED_TRACE(c.id);
    const std::string dir = jobtest::TempDir("gbbm2short" + std::to_string(c.id));
    WriteImage(dir, kSmall2K, 4);
    const Job j = RunJob(dir, kSmall2K, Head(c.id, kFeatures));
    EXPECT_EQ(j.result.exit_code(), 2);
    EXPECT_TRUE(jobtest::Has(j.result.error, "module error 553")) << j.result.error;
    EXPECT_TRUE(
        jobtest::Has(j.result.error, "The last special block (logical block " + std::to_string(c.last) +
                                         ") lies beyond the image's 4 blocks: the image must reach it"))
        << j.result.error;
  }
}

// 33 and 262 serve no 2 KB special pages: the job programs the data blocks
// and ends at the first special block with the scheme's error.
TEST(Gbbm2Job, ThreeBlockSchemesStopAtTheirSpecialBlocksOn2KPages) {
  for (const char* file : {"BBMgr_GBBM2", "BBMgr_Samsung_GBBM2_XSR"}) {
    const uint32_t id = std::string(file) == "BBMgr_GBBM2" ? 33 : 262;
    const std::string dir = jobtest::TempDir("gbbm2" + std::to_string(id));
    WriteImage(dir, kSmall2K, 64);
    Job j = RunJob(dir, kSmall2K, Head(id, kFeatures));
    EXPECT_FALSE(j.result.ran);
    EXPECT_EQ(j.result.error.rfind("module error 552 in " + std::string(file) + " line ", 0), 0u)
        << j.result.error;
    EXPECT_NE(j.result.error.find(": Under development."), std::string::npos) << j.result.error;
    const auto last = j.Page(1, 47, 0);
    EXPECT_TRUE(std::equal(last.begin(), last.begin() + 2048, ImagePage(kSmall2K, 45, 0).begin())) << id;
    const auto moved = j.Page(2, 62, 1);
    EXPECT_TRUE(std::equal(moved.begin(), moved.begin() + 2048, ImagePage(kSmall2K, 3, 1).begin())) << id;
  }
}

// 172: the boot loader in blocks 0-2 past socket 2's bad block 1, the
// padding up to block 7 left alone, blocks 8 up in place.
TEST(Gbbm2Job, XsrBehindTheBootLoader) {
  const std::string dir = jobtest::TempDir("gbbm2172");
  WriteImage(dir, kSmall2K, 64);
  Job j = RunJob(dir, kSmall2K, Head(172, kFeatures + R"([socket.4]
bad_blocks = [1, 9]
)"));
  ExpectPassed(j.result);
  auto holds = [&](int s, uint32_t phys, uint32_t img) {
    const auto p = j.Page(s, phys, 1);
    return std::equal(p.begin(), p.begin() + 2048, ImagePage(kSmall2K, img, 1).begin());
  };
  EXPECT_TRUE(holds(1, 2, 2));
  EXPECT_TRUE(holds(1, 8, 8));
  EXPECT_TRUE(holds(4, 2, 1));
  EXPECT_TRUE(holds(4, 3, 2));
  EXPECT_TRUE(holds(4, 61, 9));  // below the two LPCB blocks 63 and 62
  EXPECT_FALSE(j.Chip(1).is_programmed(5 * kSmall2K.pages));
  EXPECT_EQ(std::memcmp(j.Page(1, 50, 0).data(), "ULOCKPCH", 8), 0);
  EXPECT_EQ(std::memcmp(j.Page(1, 63, 0).data(), "LOCKPCHD", 8), 0);
  EXPECT_EQ(std::memcmp(j.Page(1, 63, 0).data() + 1024, "XSRPARTI", 8), 0);
}

// The ADI schemes' boot-area lines: socket 2 with six bad blocks below block
// 8 and boot code of 3 blocks fails; 172's line names two blocks of padding
// whatever the count, 163's the boot area's 8 - "BootCode SizeBlock".
TEST(Gbbm2Job, AdiBootAreaLinesNameTheirPadding) {
  struct Case {
    uint32_t id;
    std::string features;
    const char* line;
  };
  const Case cases[] = {
      {172, kFeatures.substr(0, kFeatures.find("[socket.")),
       "There are too many bad blocks in BootLoader Area on the device need:2 blocks of padding on DUT2"},
      {163, "\"HiFFS Version\" = 2\n\"BootCode SizeBlock\" = 3\n",
       "There are too many bad blocks in boot partition on the device need:5 blocks of padding on DUT2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string dir = jobtest::TempDir("adiboot" + std::to_string(c.id));
    WriteImage(dir, kSmall2K, 64);
    Job j = RunJob(dir, kSmall2K, Head(c.id, c.features + "[socket.2]\nbad_blocks = [1, 2, 3, 4, 5, 6]\n"));
    ASSERT_TRUE(j.result.ran) << j.result.error;
    EXPECT_TRUE(j.result.sockets[1].failed);
    EXPECT_FALSE(j.result.sockets[0].failed);
    EXPECT_TRUE(jobtest::AnyHas(j.result.event_log, c.line));
  }
}

}  // namespace
