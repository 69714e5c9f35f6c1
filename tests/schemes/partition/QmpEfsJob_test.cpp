// Schemes 9, 56, 43, 153, 259, 86 and 261 in whole jobs: the job runner, the
// module and four simulated sockets, socket 2 with a bad block.
#include <gtest/gtest.h>

#include <functional>

#include "tests/schemes/SchemeJob.h"

using namespace schemejob;

namespace {

struct JobCase {
  const char* name;
  uint32_t id;
  std::string features;
  uint32_t image_blocks;
  std::function<bool(uint32_t)> has_data;
  uint32_t bad;                  // bad block of socket 2
  std::vector<BlockAt> socket2;  // layout rows of socket 2's dump
  std::vector<BlockAt> socket1;
  bool dumps = true;  // the layout lies in the first blocks
};

void PrintTo(const JobCase& c, std::ostream* os) { *os << c.name << " (scheme " << c.id << ")"; }

std::string Efs(uint32_t code, uint32_t image, uint32_t device) {
  return "\"EFS: Boot/Code Partition Size\" = " + std::to_string(code) +
         "\n\"EFS: Image Start block\" = " + std::to_string(image) +
         "\n\"EFS: Device Start block\" = " + std::to_string(device) + "\n";
}

std::vector<JobCase> Cases() {
  const auto noGap = [](uint32_t b) { return b < 4 || b >= 6; };
  return {
      {"efs", 9, Efs(4, 6, 8), 10, noGap, 2, {{0, 0}, {2, 3}, {3, 4}, {6, 8}, {9, 11}}, {{2, 2}, {6, 8}}},
      {"efs6280", 56, Efs(4, 6, 8), 10, noGap, 8, {{2, 2}, {6, 9}, {9, 12}}, {{6, 8}}},
      {"efsskip", 43, Efs(4, 6, 8), 10, noGap, 2, {{2, 3}, {3, 4}, {6, 8}}, {{3, 3}, {6, 8}}},
      {"mlc", 153, PartitionFeatures({{0, 9, 8}}), 8, nullptr, 3, {{2, 2}, {3, 4}, {7, 8}}, {{3, 3}}},
      {"mixedecc",
       259,
       PartitionFeatures({{0, 3, 2}, {4, 9, 4}}),
       8,
       [](uint32_t b) { return b < 2 || b >= 4; },
       5,
       {{1, 1}, {4, 4}, {5, 6}, {7, 8}},
       {{5, 5}}},
      // Window block L is device block L ^ 0xFE0 on this device.
      {"xor", 86, PartitionFeatures({{0, 4095, 4000}}), 4, nullptr, 4065, {}, {}, false},
      // The boot page's codes start at spare byte 0, where the data file's marks
      // are checked.
      {"eccbl",
       261,
       "\"Check BB Marker In DataFile\" = 0\n" + PartitionFeatures({{0, 4095, 4000}}),
       3,
       nullptr,
       1,
       {{1, 2}, {2, 3}},
       {{1, 1}}},
  };
}

class QmpEfsJob : public testing::TestWithParam<JobCase> {};

TEST_P(QmpEfsJob, RunsEndToEnd) {
  const JobCase& c = GetParam();
  {
    const std::string dir = jobtest::TempDir(c.name);
    jobtest::WriteImage(dir, c.image_blocks, c.has_data);
    const std::string text = R"(
image = "image.bin"
operations = ["program", "verify"]
window_blocks = 4
[features]
"Bad block handling type" = )" +
                             std::to_string(c.id) + "\n" + c.features + R"(
[socket.2]
bad_blocks = [)" + std::to_string(c.bad) +
                             "]\n";
    nandjob::RunOptions opt;
    if (!c.dumps) opt.out_dir = "";
    const nandjob::RunResult r = c.dumps ? jobtest::RunText(dir, text) : [&] {
      nandjob::Runner runner(nandjob::ParseJobText(text, dir), opt);
      return runner.Run();
    }();
    ASSERT_TRUE(r.ran) << r.error;
    for (const auto& op : r.operations) EXPECT_EQ(op.result, 0) << op.name;
    for (const auto& s : r.sockets) EXPECT_FALSE(s.failed) << s.socket;
    EXPECT_EQ(r.sockets[1].bad_blocks, (std::vector<uint32_t>{c.bad}));
    if (!c.dumps) return;
    const auto s2 = SocketDump(dir, 2);
    if (c.id != 261) ExpectBlocksAt(s2, c.socket2, "socket 2");
    ExpectBlocksAt(SocketDump(dir, 1), c.socket1, "socket 1");
    if (c.id == 261) {
      // The boot page names socket 2's blocks of logical blocks 1..32.
      const auto page = jobtest::DumpPage(s2, 0, 0);
      for (uint32_t l = 1; l <= 32; ++l) EXPECT_EQ(page[7 + l], l + 1) << l;
      EXPECT_EQ(page[2048 + 3], 0xFF);
      EXPECT_EQ(jobtest::DumpPage(SocketDump(dir, 3), 0, 0)[8], 1);
      for (const BlockAt& row : c.socket2)
        EXPECT_EQ(jobtest::DumpPage(s2, row.phys_block, 1), jobtest::ImagePage(row.image_block, 1));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Classes, QmpEfsJob, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<JobCase>& i) { return std::string(i.param.name); });

}  // namespace
