// The page-buffer FPGA in whole jobs: a socket that receives no page sits
// that page out while the others are programmed and verified from the page
// RAM, so the schemes that only leave pages out leave the same devices as
// on the other FPGA paths; a page the scheme builds per socket ends the job
// before any socket is programmed with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/schemes/SchemeJob.h"

using namespace jobtest;
using schemejob::PartitionFeatures;

namespace {

struct Case {
  const char* name;
  uint32_t id;
  uint32_t image_blocks;
  std::string features;                              // besides the scheme
  std::string sockets;                               // socket tables
  std::function<bool(uint32_t)> has_data = nullptr;  // blocks holding data (all)
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name << " (scheme " << c.id << ")"; }

std::string QmpV21Features() {
  return "\"QMP Max Partitions\" = 2\n\"QMP Data Offset\" = " + std::to_string(kBlock) +
         "\n\"QMP Partition 0 Start\" = 0\n\"QMP Partition 0 End\" = 10\n\"QMP Partition 0 Length\" = 9\n"
         "\"QMP Partition 1 Start\" = 12\n\"QMP Partition 1 End\" = 23\n\"QMP Partition 1 Length\" = 8\n";
}

// Rows in pages of this build's device (64 pages a block).
std::string SmpFeatures() {
  return "\"SMP Partition Number\" = 2\n"
         "\"SMP Partition 1 Start\" = 0\n\"SMP Partition 1 End\" = 255\n\"SMP Partition 1 Length\" = 128\n"
         "\"SMP Partition 2 Start\" = 384\n\"SMP Partition 2 End\" = 767\n\"SMP Partition 2 Length\" = 192\n";
}

const Case kCases[] = {
    // Socket 1's bad block 3 leaves it without image block 4 (unmapped).
    {"qmpv21", 182, 24, QmpV21Features(), "[socket.1]\nbad_blocks = [3]\n"},
    // Socket 2 is short of good blocks in partition 1; blocks 4, 5 and the
    // partitions' reserves have no place on any socket.
    {"smp", 66, 12, SmpFeatures(), "[socket.2]\nbad_blocks = [1, 2, 3]\n[socket.3]\nbad_blocks = [7]\n"},
    // Blocks 0 and 1 (before the partition) carry no image data: no socket
    // receives them.
    // Erased image pages are handed to no socket.
    {"mlc", 153, 8, PartitionFeatures({{0, 9, 8}}), "[socket.2]\nbad_blocks = [3]\n",
     [](uint32_t b) { return b != 2 && b != 5; }},
    {"marvell", 105, 12, PartitionFeatures({{2, 11, 6}}), ""},
    // Socket 3 fails at power-up (three bad blocks in the last partition)
    // and receives nothing after; socket 1's bad boot block sits out, and
    // socket 4's bad block pushes image block 15 past the partition's end.
    {"imx6", 326, 16, "\"iMX DBBT Create?\" = 0\n" + PartitionFeatures({{0, 3, 4}, {4, 7, 4}, {8, 15, 6}}),
     "[socket.1]\nbad_blocks = [2]\n[socket.3]\nbad_blocks = [9, 10, 11]\n[socket.4]\nbad_blocks = [12]\n"},
};

class PageBufferJob : public testing::TestWithParam<Case> {};

TEST_P(PageBufferJob, PagesLeftOutOnSomeSocketsLeaveTheDevicesOfTheOtherPaths) {
  const Case& c = GetParam();
  const std::string dir = TempDir("pbuf" + std::to_string(c.id));
  WriteImage(dir, c.image_blocks, c.has_data);
  std::vector<uint8_t> first[4];
  nandjob::RunResult standard;
  bool first_run = true;
  for (const char* kind : {"standard", "accelerated", "pagebuffer"}) {
    SCOPED_TRACE(kind);
    const nandjob::RunResult r =
        RunText(dir, std::string("image = \"image.bin\"\nfpga = \"") + kind +
                         "\"\noperations = [\"program\", \"verify\"]\nwindow_blocks = 4\n"
                         "[features]\n\"Bad block handling type\" = " +
                         std::to_string(c.id) + "\n" + c.features + c.sockets);
    ASSERT_TRUE(r.ran) << r.error;
    for (const auto& op : r.operations) EXPECT_EQ(op.result, 0) << op.name;
    if (first_run) standard = r;
    first_run = false;
    EXPECT_EQ(r.exit_code(), standard.exit_code());
    for (int s = 0; s < 4; ++s) {
      EXPECT_EQ(r.sockets[s].failed, standard.sockets[s].failed) << "socket " << s + 1;
      const auto dump = ReadFile(dir + "/out/socket" + std::to_string(s + 1) + ".bin");
      if (first[s].empty())
        first[s] = dump;
      else
        EXPECT_TRUE(dump == first[s]) << "socket " << s + 1;
    }
  }
  EXPECT_FALSE(first[0].empty());
}

INSTANTIATE_TEST_SUITE_P(Schemes, PageBufferJob, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// 261 builds its boot page per socket from the image page: on the page
// buffer the job ends with 552 at that page, and no socket is programmed.
TEST(PageBufferJob, APageBuiltPerSocketIsRefusedBeforeAnySocketIsProgrammed) {
  const std::string dir = TempDir("pbuf261");
  WriteImage(dir, 3);
  const nandjob::RunResult r = RunText(dir, R"(
image = "image.bin"
fpga = "pagebuffer"
operations = ["program", "verify"]
[features]
"Bad block handling type" = 261
"Check BB Marker In DataFile" = 0
)" + PartitionFeatures({{0, 4095, 4000}}) + "[socket.2]\nbad_blocks = [1]\n");
  EXPECT_FALSE(r.ran);
  EXPECT_EQ(r.error.rfind("module error 552 ", 0), 0u) << r.error;
  EXPECT_TRUE(Has(r.error, "VZ not compatible with this BBM")) << r.error;
  for (int s = 1; s <= 4; ++s) {
    const auto dump = ReadFile(dir + "/out/socket" + std::to_string(s) + ".bin");
    EXPECT_EQ(size_t(std::count(dump.begin(), dump.end(), uint8_t(0xFF))), dump.size()) << "socket " << s;
  }
}

}  // namespace
