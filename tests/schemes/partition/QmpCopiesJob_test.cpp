// The copies of the QMP partition map in whole jobs: the job runner, the
// module and four simulated sockets.  Every copy lays the same image (two
// partitions, the first starting at block 1) onto sockets with different bad
// blocks and leaves the same devices; the 256-partition ones fit the static
// pool beside the algorithm.
#include <gtest/gtest.h>

#include <ostream>

#include "tests/schemes/SchemeJob.h"

using namespace jobtest;
using schemejob::ExpectBlocksAt;
using schemejob::ExpectBlocksErased;
using schemejob::PartitionFeatures;
using schemejob::SocketDump;
using schemejob::WriteDump;

namespace {

struct CopyJobCase {
  int id;
  const char* name;
  const char* prefix;
  int partitions;
};

void PrintTo(const CopyJobCase& c, std::ostream* os) { *os << c.id << " \"" << c.name << "\""; }

class QmpCopiesJob : public ::testing::TestWithParam<CopyJobCase> {};

// Partition 1: blocks 1..9 with image blocks 1..4; partition 2: blocks
// 10..19 with image blocks 10..13.  Socket 1 has block 2 bad, socket 2
// block 11, marked on every spare byte a copy's mark table compares (0, 5,
// 52 and 53).
TEST_P(QmpCopiesJob, PartitionsLandOnEachSocketsGoodBlocks) {
  const CopyJobCase& c = GetParam();
  const std::string dir = TempDir("copy_" + std::to_string(c.id));
  WriteImage(dir, 20, [](uint32_t b) { return (b >= 1 && b <= 4) || (b >= 10 && b <= 13); });
  std::vector<uint8_t> mark(2048 + 54, 0xFF);
  for (uint32_t unit : {0u, 5u, 52u, 53u}) mark[2048 + unit] = 0x00;
  WriteDump(dir + "/s1.bin", 3, {{2, 0, mark}});
  WriteDump(dir + "/s2.bin", 12, {{11, 0, mark}});
  const nandjob::RunResult r = RunText(
      dir,
      R"(
image = "image.bin"
operations = ["program", "verify"]
window_blocks = 5
[features]
"Bad block handling type" = )" +
          std::to_string(c.id) + "\n" +
          PartitionFeatures({{1, 9, 4}, {10, 19, 4}}, std::string(c.prefix) + " Partition", c.partitions) +
          R"(
[socket.1]
initial = "s1.bin"
[socket.2]
initial = "s2.bin"
)");
  ASSERT_TRUE(r.ran) << r.error;
  EXPECT_EQ(r.exit_code(), 0);
  EXPECT_EQ(r.sockets[0].bad_blocks, (std::vector<uint32_t>{2}));
  EXPECT_EQ(r.sockets[1].bad_blocks, (std::vector<uint32_t>{11}));
  EXPECT_TRUE(Has(ReadText(dir + "/out/eventlog.txt"), std::string("Bad blocking scheme = ") + c.name));
  const auto s1 = SocketDump(dir, 1), s2 = SocketDump(dir, 2), s4 = SocketDump(dir, 4);
  ExpectBlocksAt(s4, {{1, 1}, {4, 4}, {10, 10}, {13, 13}}, "socket 4");
  ExpectBlocksAt(s1, {{1, 1}, {2, 3}, {4, 5}, {10, 10}}, "socket 1");
  ExpectBlocksAt(s2, {{4, 4}, {11, 12}, {13, 14}}, "socket 2");
  ExpectBlocksErased(s4, {0, 6, 15}, "socket 4");
}

INSTANTIATE_TEST_SUITE_P(Classes, QmpCopiesJob,
                         ::testing::Values(CopyJobCase{105, "Marvell File System", "QMP", 16},
                                           CopyJobCase{136, "Infinion Multiple Partitions style", "IMP", 16},
                                           CopyJobCase{190, "Torvik Multiple Partition style", "QMP", 16},
                                           CopyJobCase{217, "Qualcomm Multiple Partition style", "QMP", 16},
                                           CopyJobCase{221, "Torvik Multiple Partition V2 style", "QMP", 16},
                                           CopyJobCase{283, "Marvell Multiple Partition style", "MMP", 16},
                                           CopyJobCase{154, "Zolta Multiple Partition style", "QMP", 16},
                                           CopyJobCase{265, "BBM_Pellion", "QMP", 256},
                                           CopyJobCase{276, "BBM_Pellion_UBI", "QMP", 256},
                                           CopyJobCase{295, "Skip With 3ByteSAMECC", "QMP", 16},
                                           CopyJobCase{311, "Skip BCH4", "QMP", 16}),
                         [](const ::testing::TestParamInfo<CopyJobCase>& i) {
                           return "Id" + std::to_string(i.param.id);
                         });

}  // namespace
