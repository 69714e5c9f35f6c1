// The QMP v2.1 schemes in whole jobs: the job runner, the module and four
// simulated sockets.  Every class (and the aliases) lays the same image, a
// header of two blocks and two partitions, onto sockets with different bad
// blocks; they differ only where their rules differ.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <set>

#include "tests/JobSupport.h"

using namespace jobsupport;

namespace {

// An image of `blocks` blocks holding data (ImagePage) only in `data`; the
// other blocks are erased, as a header and blocks without data are.
void WriteSparseImage(const std::string& dir, uint32_t blocks, const std::set<uint32_t>& data) {
  std::ofstream out(dir + "/image.bin", std::ios::binary);
  const std::vector<uint8_t> erased(kPage, 0xFF);
  for (uint32_t b = 0; b < blocks; ++b)
    for (uint32_t p = 0; p < kPages; ++p) {
      const std::vector<uint8_t> page = data.count(b) ? ImagePage(b, p) : erased;
      out.write(reinterpret_cast<const char*>(page.data()), std::streamsize(page.size()));
    }
}

struct V21JobCase {
  int id;
  const char* name;
  uint32_t offset_blocks;  // "QMP Data Offset" in blocks
};

void PrintTo(const V21JobCase& c, std::ostream* os) { *os << c.id << " \"" << c.name << "\""; }

class QmpV21Job : public ::testing::TestWithParam<V21JobCase> {};

// Partition 0: blocks 0..5, three data blocks; partition 1: blocks 6..11,
// three data blocks; the data offset is two blocks for every class (306
// counts one block of its offset less, 298 always uses 0x42000 words).
TEST_P(QmpV21Job, HeaderAndPartitionsLandOnEachSocketsGoodBlocks) {
  const V21JobCase& c = GetParam();
  const std::string dir = TempDir("v21_" + std::to_string(c.id));
  WriteSparseImage(dir, 14, {2, 3, 4, 8, 9, 10});
  std::string job = R"(
image = "image.bin"
operations = ["program", "verify"]
window_blocks = 5
[features]
"Bad block handling type" = )" + std::to_string(c.id) + R"(
"QMP Max Partitions" = 2
"QMP Data Offset" = )" + std::to_string(c.offset_blocks * kBlock) + R"(
"QMP Partition 0 Start" = 0
"QMP Partition 0 End" = 5
"QMP Partition 0 Length" = 3
"QMP Partition 1 Start" = 6
"QMP Partition 1 End" = 11
"QMP Partition 1 Length" = 3
)" + (c.id == 316 ? "\"QMP Partition 0 Attribute\" = 5\n\"QMP Partition 1 Attribute\" = 5\n" : "") + R"(
[socket.1]
bad_blocks = [1]
[socket.2]
bad_blocks = [8]
)";
  const nandjob::RunResult r = RunText(dir, job);
  ASSERT_TRUE(r.ran) << r.error;
  EXPECT_EQ(r.exit_code(), 0);
  const auto log = ReadFile(dir + "/out/eventlog.txt");
  EXPECT_NE(std::string(log.begin(), log.end()).find(std::string("Bad blocking scheme = ") + c.name),
            std::string::npos);
  const auto s1 = SocketDump(dir, 1), s2 = SocketDump(dir, 2), s3 = SocketDump(dir, 3);
  const std::vector<uint8_t> erased(kPage, 0xFF);
  // Image blocks 2..4 (partition 0) and 8..10 (partition 1).
  ExpectBlockAt(s3, 2, 0, "socket 3");
  ExpectBlockAt(s3, 4, 2, "socket 3");
  ExpectBlockAt(s3, 8, 6, "socket 3");
  ExpectBlockAt(s3, 10, 8, "socket 3");
  for (uint32_t b : {3u, 5u, 9u, 11u}) EXPECT_EQ(DumpPage(s3, b, 0), erased) << b;
  ExpectBlockAt(s2, 9, 7, "socket 2");
  ExpectBlockAt(s2, 10, 9, "socket 2");
  ExpectBlockAt(s1, 8, 6, "socket 1");
  if (c.id == 182) {
    // Partition 0 one to one: the bad block leaves image block 3 out on
    // socket 1.
    ExpectBlockAt(s1, 2, 0, "socket 1");
    ExpectBlockAt(s1, 4, 2, "socket 1");
    EXPECT_EQ(DumpPage(s1, 3, 0), erased);
  } else {
    ExpectBlockAt(s1, 2, 0, "socket 1");
    ExpectBlockAt(s1, 3, 2, "socket 1");
    ExpectBlockAt(s1, 4, 3, "socket 1");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Classes, QmpV21Job,
    ::testing::Values(V21JobCase{115, "Qualcomm Multiple Partition v2.1", 2},
                      V21JobCase{266, "QMP v2.1 Enhance", 2},
                      V21JobCase{293, "QMP with Partial OOB Region", 2},
                      V21JobCase{182, "Pelvantiko R714 0.4", 2},
                      V21JobCase{298, "QMP v21 En with BB Limitation", 0},
                      V21JobCase{306, "Qualcomm Multi PartFormat 2.1", 3},
                      V21JobCase{316, "QMP v2.1 with Max Bad Blocks", 2}),
    [](const ::testing::TestParamInfo<V21JobCase>& i) { return "Id" + std::to_string(i.param.id); });

}  // namespace
