// The skip schemes in whole jobs: the job runner, the module and four
// simulated sockets, one small image per scheme.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/schemes/SchemeJob.h"

using namespace schemejob;

namespace {

struct SocketBad {
  int socket;  // 1..4
  std::vector<uint32_t> blocks;
};

struct JobCase {
  const char* label;
  uint32_t id;
  std::string features;  // TOML lines of [features] besides the scheme
  uint32_t image_blocks;
  std::vector<SocketBad> bad;
  int socket;  // the socket whose dump is checked
  std::vector<BlockAt> at;
  std::vector<uint32_t> erased;
  std::string operations = R"(["program", "verify"])";
  std::vector<int> failed = {};  // sockets that must fail
  // Spare units of the bad blocks' mark, when not the device's own: the bad
  // blocks are then marked in an initial dump (pages 0, 1 and 63).
  std::vector<uint32_t> mark_units = {};
};

std::ostream& operator<<(std::ostream& os, const JobCase& c) { return os << c.label; }

// "SMP Partition n" rows in pages of this build's device (64 pages a block).
std::string Smp(const std::vector<Partition>& blocks) {
  std::string f = "\"SMP Partition Number\" = " + std::to_string(blocks.size()) + "\n";
  for (size_t p = 0; p < blocks.size(); ++p) {
    const std::string n = "\"SMP Partition " + std::to_string(p + 1);
    f += n + " Start\" = " + std::to_string(blocks[p].start * 64) + "\n";
    f += n + " End\" = " + std::to_string(blocks[p].end * 64 + 63) + "\n";
    f += n + " Length\" = " + std::to_string(blocks[p].length * 64) + "\n";
  }
  return f;
}

class SkipJob : public ::testing::TestWithParam<JobCase> {};

TEST_P(SkipJob, LaysTheImageOnEachSocketsBlocks) {
  const JobCase& c = GetParam();
  const std::string dir = jobtest::TempDir(c.label);
  jobtest::WriteImage(dir, c.image_blocks);
  std::string sockets;
  for (const SocketBad& s : c.bad) {
    sockets += "[socket." + std::to_string(s.socket) + "]\n";
    if (!c.mark_units.empty()) {
      std::vector<DumpPageAt> marks;
      std::vector<uint8_t> page(kPage, 0xFF);
      for (uint32_t u : c.mark_units) page[2048 + u] = 0x00;
      for (uint32_t b : s.blocks)
        for (uint32_t p : {0u, 1u, kPages - 1}) marks.push_back({b, p, page});
      const std::string name = "s" + std::to_string(s.socket) + ".bin";
      WriteDump(dir + "/" + name, c.image_blocks + 4, marks);
      sockets += "initial = \"" + name + "\"\n";
      continue;
    }
    sockets += "bad_blocks = [";
    for (size_t i = 0; i < s.blocks.size(); ++i) sockets += (i ? ", " : "") + std::to_string(s.blocks[i]);
    sockets += "]\n";
  }
  const nandjob::RunResult r = jobtest::RunText(dir, "image = \"image.bin\"\noperations = " + c.operations +
                                                         "\nwindow_blocks = 4\n[features]\n"
                                                         "\"Bad block handling type\" = " +
                                                         std::to_string(c.id) + "\n" + c.features + sockets);
  ASSERT_TRUE(r.ran) << r.error;
  for (const auto& op : r.operations) EXPECT_EQ(op.result, 0) << op.name;
  for (const auto& s : r.sockets)
    EXPECT_EQ(s.failed, std::count(c.failed.begin(), c.failed.end(), s.socket) > 0) << "socket " << s.socket;
  EXPECT_TRUE(jobtest::AnyHas(r.event_log, "Bad blocking scheme = "));
  const auto dump = SocketDump(dir, c.socket);
  const std::string what = "socket " + std::to_string(c.socket);
  ExpectBlocksAt(dump, c.at, what);
  ExpectBlocksErased(dump, c.erased, what);
}

// clang-format off
const JobCase kCases[] = {
    {"bbmark", 60, "\"Bad Block Marker Offset\" = 2\n", 8, {{2, {3}}}, 2, {{2, 2}, {3, 4}, {7, 8}}, {9},
     R"(["program", "verify"])", {}, {0, 2, 5}},
    {"corvesta", 88, "", 14, {{1, {12}}, {3, {2}}}, 1, {{11, 11}, {12, 13}}, {15},
     R"(["program", "verify"])", {3}},
    {"rgb", 94,
     "\"Required good block area: Start block\" = 0\n\"Required good block area: Number of blocks\" = 3\n",
     8, {{4, {5}}}, 4, {{4, 4}, {5, 6}}, {9}},
    {"private", 107, "\"Blocks of Private Area\" = 6\n", 10, {{3, {1}}}, 3, {{0, 0}, {1, 2}, {5, 6}}, {7, 8}},
    {"monahans", 192, "", 6, {{2, {4}}}, 2, {{3, 3}, {4, 5}}, {7}},
    {"block0only", 209, "", 5, {}, 1, {{0, 0}}, {1, 2, 3, 4}},
    {"bch24", 251, "", 6, {{1, {2}}}, 1, {{1, 1}, {2, 3}}, {7}},
    {"checkimage", 254, "", 6, {{2, {1}}}, 2, {{0, 0}, {1, 2}, {5, 6}}, {7},
     R"(["erase", "program", "verify"])"},
    {"omap4", 228, "", 6, {{4, {3}}}, 4, {{0, 0}, {3, 4}}, {7}},
    {"smp", 66, Smp({{0, 3, 2}, {6, 11, 3}}), 12, {{2, {1, 7}}}, 2, {{0, 0}, {1, 2}, {6, 6}, {7, 8}, {8, 9}},
     {3, 4, 5, 10, 11}},
    {"smpomap", 120, Smp({{0, 3, 4}, {6, 11, 3}}), 12, {{3, {1}}}, 3, {{0, 0}, {0, 2}, {0, 3}, {6, 6}},
     {4, 5, 9}},
    {"smpnoomap", 149, Smp({{0, 3, 2}, {4, 7, 2}}), 8, {{1, {1, 2}}}, 1, {{0, 0}, {1, 3}, {4, 4}, {5, 5}},
     {6, 7}},
    {"smpv21", 215,
     Smp({{0, 15, 8}}) + "\"SWP: Special Range Start Block\" = 2\n\"SWP: Special Range End Block\" = 5\n",
     16, {{4, {3}}}, 4, {{1, 1}, {2, 4}, {3, 5}, {4, 6}, {5, 7}, {7, 9}}, {2, 10}},
    {"morvath", 203, "\"Morvath FileSystem Partition Length\" = 4\n", 8, {{2, {1, 9}}}, 2,
     {{0, 0}, {1, 2}, {3, 4}, {4, 8}, {5, 10}, {7, 12}}, {5, 6, 7, 13}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Schemes, SkipJob, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<JobCase>& i) {
                           return std::string(i.param.label);
                         });

}  // namespace
