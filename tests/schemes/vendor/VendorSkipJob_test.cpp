// The vendor skip, ignore-bad-block and QOR boot-area schemes in whole
// jobs: the job runner, the module and four simulated sockets, small images.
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
  uint32_t image_blocks;
  std::vector<SocketBad> bad;
  // Spare bytes of the factory marks (pages 0 and 1 of each bad block, in
  // an initial dump); empty: the device's own mark (the runner's bad_blocks).
  std::vector<uint32_t> mark_units;
  int socket;  // the socket whose dump is checked
  std::vector<BlockAt> at;
  std::vector<uint32_t> erased;  // main areas (a factory mark may sit in the spare)
  std::vector<int> failed = {};
};

std::ostream& operator<<(std::ostream& os, const JobCase& c) { return os << c.label; }

class VendorSkipJob : public ::testing::TestWithParam<JobCase> {};

TEST_P(VendorSkipJob, LaysTheImageOnEachSocketsBlocks) {
  const JobCase& c = GetParam();
  const std::string dir = jobtest::TempDir(c.label);
  jobtest::WriteImage(dir, c.image_blocks);
  std::string sockets;
  for (const SocketBad& s : c.bad) {
    sockets += "[socket." + std::to_string(s.socket) + "]\n";
    if (c.mark_units.empty()) {
      sockets += "bad_blocks = [";
      for (size_t i = 0; i < s.blocks.size(); ++i) sockets += (i ? ", " : "") + std::to_string(s.blocks[i]);
      sockets += "]\n";
      continue;
    }
    std::vector<DumpPageAt> marks;
    std::vector<uint8_t> page(kPage, 0xFF);
    for (uint32_t u : c.mark_units) page[2048 + u] = 0x00;
    for (uint32_t b : s.blocks)
      for (uint32_t p : {0u, 1u}) marks.push_back({b, p, page});
    const std::string name = "s" + std::to_string(s.socket) + ".bin";
    WriteDump(dir + "/" + name, c.image_blocks + 4, marks);
    sockets += "initial = \"" + name + "\"\n";
  }
  const nandjob::RunResult r =
      jobtest::RunText(dir,
                       "image = \"image.bin\"\noperations = [\"program\", \"verify\"]\n[features]\n"
                       "\"Bad block handling type\" = " +
                           std::to_string(c.id) + "\n" + sockets);
  ASSERT_TRUE(r.ran) << r.error;
  for (const auto& op : r.operations) EXPECT_EQ(op.result, 0) << op.name;
  for (const auto& s : r.sockets)
    EXPECT_EQ(s.failed, std::count(c.failed.begin(), c.failed.end(), s.socket) > 0) << "socket " << s.socket;
  const auto dump = SocketDump(dir, c.socket);
  const std::string what = "socket " + std::to_string(c.socket);
  ExpectBlocksAt(dump, c.at, what);
  for (uint32_t b : c.erased)
    for (uint32_t p : {0u, 1u, kPages - 1}) {
      const auto page = jobtest::DumpPage(dump, b, p);
      EXPECT_TRUE(std::all_of(page.begin(), page.begin() + 2048, [](uint8_t v) { return v == 0xFF; }))
          << what << ": block " << b << " page " << p << " holds data";
    }
}

const JobCase kCases[] = {
    {"mirdon", 23, 6, {{2, {1}}, {3, {4}}}, {}, 2, {{0, 0}, {1, 2}, {5, 6}}, {7}},
    // Sorvelin finds a mark in spare byte 5 only: a block marked in byte 0
    // is programmed, and the mark fails the verify.
    {"sorvelin", 150, 6, {{3, {2}}}, {5}, 3, {{1, 1}, {2, 3}, {5, 6}}, {7}},
    {"sorvelinbyte0", 150, 6, {{3, {2}}}, {}, 3, {{2, 2}, {5, 5}}, {6}, {3}},
    // VYR: a mark is one in spare bytes 0, 1 and 5 together; block 0 bad
    // fails its socket only.
    {"vyr", 146, 6, {{2, {3}}, {4, {0}}}, {0, 1, 5}, 2, {{2, 2}, {3, 4}, {5, 6}}, {7}, {4}},
    {"vyrbyte0", 146, 6, {{2, {3}}}, {0}, 2, {{3, 3}}, {6}, {2}},
    // None_IgnoreBB: socket 3's bad block 2 stays unprogrammed while the
    // other sockets hold image block 2 there; any number of bad blocks passes.
    {"ignorebb", 273, 6, {{3, {2}}, {1, {1, 2, 3, 4}}}, {}, 3, {{1, 1}, {3, 3}, {5, 5}}, {2, 6}},
    {"ignorebbothers", 273, 6, {{3, {2}}}, {}, 2, {{2, 2}}, {}},
};

INSTANTIATE_TEST_SUITE_P(Schemes, VendorSkipJob, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<JobCase>& i) {
                           return std::string(i.param.label);
                         });

// The QOR schemes replace from the top of the 512-block boot area (devices
// kept: the replacements lie far past the image).
TEST(QorJob, ReplacesFromTheBootAreaTop) {
  for (uint32_t id : {127u, 169u}) {
    SCOPED_TRACE(id);
    const std::string dir = jobtest::TempDir("qor" + std::to_string(id));
    jobtest::WriteImage(dir, 4);
    const KeptJob k = RunKept(dir, R"(
image = "image.bin"
operations = ["program", "verify"]
[features]
"Bad block handling type" = )" + std::to_string(id) +
                                       R"(
[socket.1]
bad_blocks = [1, 3]
[socket.2]
bad_blocks = [2, 511]
)");
    ASSERT_TRUE(k.result.ran) << k.result.error;
    for (const auto& op : k.result.operations) EXPECT_EQ(op.result, 0) << op.name;
    for (uint32_t p : {0u, 63u}) {
      EXPECT_EQ(MainArea(k.Page(1, 511, p)), MainArea(jobtest::ImagePage(1, p)));
      EXPECT_EQ(MainArea(k.Page(1, 510, p)), MainArea(jobtest::ImagePage(3, p)));
      EXPECT_EQ(MainArea(k.Page(2, 510, p)), MainArea(jobtest::ImagePage(2, p)));
      EXPECT_EQ(MainArea(k.Page(3, 2, p)), MainArea(jobtest::ImagePage(2, p)));
    }
    const std::vector<uint8_t> erased(2048, 0xFF);
    EXPECT_EQ(MainArea(k.Page(1, 1, 0)), erased);
    EXPECT_EQ(MainArea(k.Page(3, 4, 0)), erased);
    EXPECT_EQ(MainArea(k.Page(3, 511, 0)), erased);
  }
}

}  // namespace
