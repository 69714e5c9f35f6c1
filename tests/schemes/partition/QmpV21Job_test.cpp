// The QMP v2.1 schemes in whole jobs: the job runner, the module and four
// simulated sockets.  Every class (and the aliases) lays the same image, a
// header of two blocks and two partitions, onto sockets with different bad
// blocks; they differ only where their rules differ.
#include <gtest/gtest.h>

#include <ostream>

#include "tests/schemes/SchemeJob.h"

using namespace jobtest;
using schemejob::ExpectBlocksAt;
using schemejob::ExpectBlocksErased;
using schemejob::SocketDump;

namespace {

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
  WriteImage(dir, 14, [](uint32_t b) { return (b >= 2 && b <= 4) || (b >= 8 && b <= 10); });
  std::string job = R"(
image = "image.bin"
operations = ["program", "verify"]
window_blocks = 5
[features]
"Bad block handling type" = )" +
                    std::to_string(c.id) + R"(
"QMP Max Partitions" = 2
"QMP Data Offset" = )" +
                    std::to_string(c.offset_blocks * kBlock) + R"(
"QMP Partition 0 Start" = 0
"QMP Partition 0 End" = 5
"QMP Partition 0 Length" = 3
"QMP Partition 1 Start" = 6
"QMP Partition 1 End" = 11
"QMP Partition 1 Length" = 3
)" + (c.id == 316 ? "\"QMP Partition 0 Attribute\" = 5\n\"QMP Partition 1 Attribute\" = 5\n" : "") +
                    R"(
[socket.1]
bad_blocks = [1]
[socket.2]
bad_blocks = [8]
)";
  const nandjob::RunResult r = RunText(dir, job);
  ASSERT_TRUE(r.ran) << r.error;
  // 182 lays partition 0 one to one: image block 3 is on no block of socket
  // 1's device, and the job says so.
  EXPECT_EQ(r.exit_code(), c.id == 182 ? 1 : 0);
  EXPECT_EQ(
      AnyHas(r.warnings, "program: socket 1: image block 3 holding data reached no block of its device"),
      c.id == 182);
  EXPECT_TRUE(Has(ReadText(dir + "/out/eventlog.txt"), std::string("Bad blocking scheme = ") + c.name));
  const auto s1 = SocketDump(dir, 1), s2 = SocketDump(dir, 2), s3 = SocketDump(dir, 3);
  // Image blocks 2..4 (partition 0) and 8..10 (partition 1).
  ExpectBlocksAt(s3, {{2, 0}, {3, 1}, {4, 2}, {8, 6}, {10, 8}}, "socket 3");
  ExpectBlocksErased(s3, {3, 5, 9, 11}, "socket 3");
  ExpectBlocksAt(s2, {{8, 6}, {9, 7}, {10, 9}}, "socket 2");
  if (c.id == 182) {
    // Partition 0 one to one: the bad block leaves image block 3 out on
    // socket 1.
    ExpectBlocksAt(s1, {{2, 0}, {4, 2}, {8, 6}}, "socket 1");
    ExpectBlocksErased(s1, {3}, "socket 1");
  } else {
    ExpectBlocksAt(s1, {{2, 0}, {3, 2}, {4, 3}, {8, 6}}, "socket 1");
  }
}

INSTANTIATE_TEST_SUITE_P(Classes, QmpV21Job,
                         ::testing::Values(V21JobCase{115, "Qualcomm Multiple Partition v2.1", 2},
                                           V21JobCase{266, "QMP v2.1 Enhance", 2},
                                           V21JobCase{293, "QMP with Partial OOB Region", 2},
                                           V21JobCase{182, "Pelvantiko R714 0.4", 2},
                                           V21JobCase{298, "QMP v21 En with BB Limitation", 0},
                                           V21JobCase{306, "Qualcomm Multi PartFormat 2.1", 3},
                                           V21JobCase{316, "QMP v2.1 with Max Bad Blocks", 2}),
                         [](const ::testing::TestParamInfo<V21JobCase>& i) {
                           return "Id" + std::to_string(i.param.id);
                         });

}  // namespace
