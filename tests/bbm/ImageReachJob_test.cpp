// Schemes whose own pages (tables, maps, headers, control pages) lie at
// logical blocks the program walk reaches only through the host's image
// windows: a job whose image ends before them is refused before the devices
// are touched, naming the block; an image padded to that block runs.
#include <gtest/gtest.h>

#include <string>

#include "tests/schemes/SchemeJob.h"

using namespace schemejob;

namespace {

struct Case {
  uint32_t id;
  std::string features;
  uint32_t block;   // the logical block the image must reach
  std::string msg;  // the refusal
};

std::string Reach(const std::string& what, uint32_t block) {
  return what + " (logical block " + std::to_string(block) +
         ") lies beyond the image's 2 blocks: the image must reach it";
}

const std::string kNoMarkCheck = "\"Check BB Marker In DataFile\" = 0\n";
const std::string kComposite279 =
    "\"QMP Max Partitions\" = 3\n\"QMP Data Offset\" = 0\n"
    "\"QMP Partition 0 Start\" = 0\n\"QMP Partition 0 End\" = 99\n\"QMP Partition 0 Length\" = 10\n"
    "\"QMP Partition 1 Start\" = 100\n\"QMP Partition 1 End\" = 999\n\"QMP Partition 1 Length\" = 10\n"
    "\"QMP Partition 2 Start\" = 1000\n\"QMP Partition 2 End\" = 4095\n\"QMP Partition 2 Length\" = 0\n";

// One scheme of each family on this build's device of 4096 blocks, "BB:
// max allowed" 80 unless the case sets it.
const Case kCases[] = {
    // The refusals the schemes had, now taken from the host's image.
    {53, "", 4016, Reach("The table block", 4016)},
    {238, "\"BB: mark position\" = 0\n", 4016, Reach("The re-mark block", 4016)},
    {16, "", 4015, "Image does not reach the bad block information block"},
    {148, "\"Bad Block Table Size\" = 80\n\"Bit Mask Table Size\" = 512\n", 4095,
     "Image blks below device blks"},
    {174, "", 4015, Reach("The last table block", 4015)},
    // The schemes that passed such a job without their pages.
    {76, "", 4001, Reach("The second block map copy", 4001)},
    {141, "", 4017, Reach("The second block map copy", 4017)},
    {206, "", 4094, Reach("The header block", 4094)},
    {263, "\"ECC store from\" = 32\n", 4095, Reach("The header block", 4095)},
    {227, "\"Hardware ECC\" = 0\n", 4095, Reach("The main table block", 4095)},
    {193, "", 3967, Reach("The second table copy", 3967)},
    {156,
     "\"QMP Partition 2 Style\" = 2\n\"QMP Partition 2 maxBB\" = 2\n" +
         PartitionFeatures({{0, 9, 8}, {4088, 4095, 8}}),
     4095, Reach("The last table block", 4095)},
    // A composite's FlashFX part: its block-map copies behind partition 2's
    // start 1000 and the part's 3024 data blocks.
    {279, kComposite279, 4025, Reach("The second block map copy", 4025)},
};

void PrintTo(const Case& c, std::ostream* os) { *os << "scheme " << c.id; }

class ImageReachJob : public ::testing::TestWithParam<Case> {};

INSTANTIATE_TEST_SUITE_P(Schemes, ImageReachJob, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           return "Id" + std::to_string(i.param.id);
                         });

TEST_P(ImageReachJob, ShortImageRefusedPaddedImageRuns) {
  const Case& c = GetParam();
  const std::string dir = jobtest::TempDir("reach" + std::to_string(c.id));
  jobtest::WriteImage(dir, 2);
  const std::string head = "image = \"image.bin\"\noperations = [\"program\"]\n";
  const std::string tail =
      "[features]\n\"Bad block handling type\" = " + std::to_string(c.id) + "\n" + kNoMarkCheck + c.features;
  {
    // (One simulated programmer at a time: this one goes before the next.)
    const KeptJob refused = RunKept(dir, head + tail);
    EXPECT_EQ(refused.result.exit_code(), 2);
    EXPECT_TRUE(jobtest::Has(refused.result.error, "module error 553")) << refused.result.error;
    EXPECT_TRUE(jobtest::Has(refused.result.error, c.msg)) << refused.result.error;
    const std::vector<uint8_t> erased(kPage, 0xFF);
    for (int s = 1; s <= 4; ++s) EXPECT_EQ(refused.Page(s, 0, 0), erased) << "socket " << s;
  }

  // Padded to the block (the program list kept to the image's blocks, the
  // scheme adding its own), the job runs.
  const KeptJob padded = RunKept(
      dir, head + "pad_to_blocks = " + std::to_string(c.block + 1) + "\nprogram_blocks = [[0, 1]]\n" + tail);
  EXPECT_TRUE(padded.result.ran) << padded.result.error;
  EXPECT_EQ(padded.result.exit_code(), 0) << padded.result.error;
}

}  // namespace
