// The job runner end to end: job, module, simulated sockets, outputs.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "devices/MTI_29F4G08ABADA_TSOP48_W7741.h"
#include "loadmodule/lm_alg.h"
#include "tools/nandjob/Job.h"
#include "tools/nandjob/Report.h"
#include "tools/nandjob/Runner.h"

#include "tests/devices/SkipTestDevices.h"
#include "tests/tools/JobTestSupport.h"

using namespace jobtest;

namespace {

// Expect that the image block `img` landed on physical block `phys` of the dump.
void ExpectBlockAt(const std::vector<uint8_t>& dump, uint32_t img, uint32_t phys, const std::string& what) {
  // Pages 0 and 1 and the last page, 63, stand for the whole block, so a block that was only
  // partly programmed or shifted by a page shows up.
  for (uint32_t p : {0u, 1u, 63u}) {
    auto got = DumpPage(dump, phys, p);
    auto want = ImagePage(img, p);
    // Only the 2048 data bytes are compared; the other 64 bytes of the 2112-byte page are left out
    // of the check.
    EXPECT_TRUE(std::equal(want.begin(), want.begin() + 2048, got.begin()))
        << what << ": image block " << img << " page " << p << " not at physical block " << phys;
  }
}

}  // namespace

// Every socket gets the same six-block image but has its own bad blocks, so one run must give
// three different layouts. The window of 4 blocks is smaller than the image, so placement also has
// to carry on correctly from one window to the next.
TEST(JobRunner, SkipSchemePlacesBlocksAroundEachSocketsBadBlocks) {
  const std::string dir = TempDir("skip");
  WriteImage(dir, 6);
  const nandjob::RunResult r = RunText(dir, R"(
image = "image.bin"
operations = ["program", "verify"]
window_blocks = 4
[features]
"Bad block handling type" = 1
[socket.1]
bad_blocks = [2]
[socket.2]
bad_blocks = [1, 4]
)");
  ASSERT_TRUE(r.ran) << r.error;
  EXPECT_EQ(r.exit_code(), 0);
  EXPECT_EQ(r.sockets[0].bad_blocks, (std::vector<uint32_t>{2}));
  EXPECT_EQ(r.sockets[1].bad_blocks, (std::vector<uint32_t>{1, 4}));
  const auto s1 = ReadFile(dir + "/out/socket1.bin");
  const auto s2 = ReadFile(dir + "/out/socket2.bin");
  const auto s3 = ReadFile(dir + "/out/socket3.bin");
  // With block 2 bad, image blocks 0 and 1 keep their place and all later ones move up by one: 2
  // goes to 3 and 5 to 6.
  ExpectBlockAt(s1, 1, 1, "socket 1");
  ExpectBlockAt(s1, 2, 3, "socket 1");
  ExpectBlockAt(s1, 5, 6, "socket 1");
  // Each bad block adds one to the shift of what follows. With 1 and 4 bad, image blocks 0 to 5
  // land on 0, 2, 3, 5, 6 and 7.
  ExpectBlockAt(s2, 0, 0, "socket 2");
  ExpectBlockAt(s2, 1, 2, "socket 2");
  ExpectBlockAt(s2, 3, 5, "socket 2");
  ExpectBlockAt(s2, 5, 7, "socket 2");
  ExpectBlockAt(s3, 5, 5, "socket 3");
  // The dump ends with the last block holding data; factory marks stay.
  EXPECT_EQ(s1.size(), size_t(7) * kBlock);
  // Byte 2048, the first after the data bytes, holds the factory mark. It must not read 0xFF, or
  // programming would have wiped the mark of a skipped block.
  EXPECT_NE(DumpPage(s1, 2, 0)[2048], 0xFF);
  const auto report_bytes = ReadFile(dir + "/out/report.json");
  const std::string report(report_bytes.begin(), report_bytes.end());
  EXPECT_NE(report.find("\"result\": \"pass\""), std::string::npos);
  EXPECT_NE(report.find("Bad blocking scheme = Skip Bad Blocks"), std::string::npos);
}

TEST(JobRunner, EveryFpgaKindLeavesTheSameDevices) {
  const std::string dir = TempDir("kinds");
  WriteImage(dir, 4);
  // Dumps of the first kind, one per socket; they are the reference for the kinds that follow.
  std::vector<uint8_t> first[4];
  for (const char* kind : {"standard", "accelerated", "pagebuffer"}) {
    const nandjob::RunResult r = RunText(dir, std::string("image = \"image.bin\"\nfpga = \"") + kind + R"("
operations = ["program", "verify"]
window_blocks = 3
[features]
"Bad block handling type" = 1
[socket.1]
bad_blocks = [1]
[socket.3]
bad_blocks = [2, 3]
)");
    ASSERT_TRUE(r.ran) << kind << ": " << r.error;
    EXPECT_EQ(r.exit_code(), 0) << kind;
    for (int s = 0; s < 4; ++s) {
      const auto dump = ReadFile(dir + "/out/socket" + std::to_string(s + 1) + ".bin");
      // The image puts data on every socket, so a dump is not empty and only the first kind takes
      // this branch.
      if (first[s].empty())
        first[s] = dump;
      else
        EXPECT_TRUE(dump == first[s]) << kind << " socket " << s + 1;
    }
  }
  // Equal dumps prove only that the kinds agree, so the placement itself is checked once here:
  // with 2 and 3 bad, image block 2 must land on 4.
  ExpectBlockAt(first[2], 1, 1, "socket 3");
  ExpectBlockAt(first[2], 2, 4, "socket 3");
}

// A 16-bit device: every FPGA kind programs and reads back the image (the
// sequencer's second page buffer and the page buffer's start in words).
TEST(JobRunner, EveryFpgaKindProgramsAndReadsASixteenBitDevice) {
  const std::string dir = TempDir("wide");
  WriteImage(dir, 3);
  const auto img = ReadFile(dir + "/image.bin");
  nandjob::RunOptions opt;
  // The simulated chips and the module's device must describe the same geometry, so both are
  // switched together before any job runs.
  opt.chip_geometry = skipdevice::Chips(skipdevice::kSmallWide16);
  LmAlgSetCreator(skipdevice::CreatorOf(skipdevice::kSmallWide16));
  for (const char* kind : {"standard", "accelerated", "pagebuffer"}) {
    // Each kind writes to its own folder, so a read.bin left by an earlier kind cannot pass for
    // this one's.
    opt.out_dir = dir + "/out_" + kind;
    const nandjob::RunResult r = RunText(dir, std::string("image = \"image.bin\"\nfpga = \"") + kind + R"("
operations = ["program", "verify", "read"]
[features]
"Bad block handling type" = 1
[socket.2]
bad_blocks = [1]
)",
                                         opt);
    ASSERT_TRUE(r.ran) << kind << ": " << r.error;
    EXPECT_EQ(r.exit_code(), 0) << kind;
    const auto rd = ReadFile(opt.out_dir + "/read.bin");
    // The read may return more than the image, so only a lower bound is set; it also keeps
    // std::equal inside rd.
    ASSERT_GE(rd.size(), img.size()) << kind;
    EXPECT_TRUE(std::equal(img.begin(), img.end(), rd.begin())) << kind;
  }
  // The creator stays in force across runs, so the default one is put back for later jobs.
  LmAlgSetCreator(AlgoCreate);
}

TEST(JobRunner, PartitionSchemeKeepsEachPartitionsBlocksInside) {
  const std::string dir = TempDir("qmp");
  // Each partition's image holds data in its first Length blocks only.
  WriteImage(dir, 30, [](uint32_t b) { return b % 10 < 3 - b / 10; });
  std::ostringstream job;
  job << "image = \"image.bin\"\noperations = [\"program\", \"verify\"]\nwindow_blocks = 8\n"
      << "[features]\n\"Bad block handling type\" = 26\n";
  // Each row is start, end and length in blocks. The lengths match the image's data blocks: 0 to
  // 2, 10 to 11, and 20.
  const uint32_t parts[3][3] = {{0, 9, 3}, {10, 19, 2}, {20, 29, 1}};
  for (int p = 0; p < 16; ++p) {
    // All 16 partitions are written to the job; those past the third get 0xFFFFFFFF as start and
    // end, and length 0.
    const uint32_t start = p < 3 ? parts[p][0] : 0xFFFFFFFFu;
    const uint32_t end = p < 3 ? parts[p][1] : 0xFFFFFFFFu;
    const uint32_t len = p < 3 ? parts[p][2] : 0;
    job << "\"QMP Partition " << p + 1 << " Start\" = " << start << "\n"
        << "\"QMP Partition " << p + 1 << " End\" = " << end << "\n"
        << "\"QMP Partition " << p + 1 << " Length\" = " << len << "\n";
  }
  job << "[socket.1]\nbad_blocks = [1]\n[socket.2]\nbad_blocks = [10, 21]\n";
  const nandjob::RunResult r = RunText(dir, job.str());
  ASSERT_TRUE(r.ran) << r.error;
  EXPECT_EQ(r.exit_code(), 0);
  const auto s1 = ReadFile(dir + "/out/socket1.bin");
  const auto s2 = ReadFile(dir + "/out/socket2.bin");
  ExpectBlockAt(s1, 0, 0, "socket 1");
  // Bad block 1 moves image blocks 1 and 2 to 2 and 3, but the shift ends with the partition:
  // image block 10 stays on 10, where a plain skip would put it on 11.
  ExpectBlockAt(s1, 1, 2, "socket 1");
  ExpectBlockAt(s1, 2, 3, "socket 1");
  ExpectBlockAt(s1, 10, 10, "socket 1");
  ExpectBlockAt(s2, 10, 11, "socket 2");
  ExpectBlockAt(s2, 11, 12, "socket 2");
  // The shift caused by bad block 10 does not reach this partition, and its single data block fits
  // before bad block 21.
  ExpectBlockAt(s2, 20, 20, "socket 2");
  // Blocks without data are left erased.
  EXPECT_EQ(DumpPage(s1, 5, 0), std::vector<uint8_t>(kPage, 0xFF));
}

// The first job leaves image blocks 1 and 2 on physical blocks 2 and 3 of socket 1. The second job
// starts from that dump and must undo the skip to return them in image order.
TEST(JobRunner, ReadJobAfterProgramJobReturnsTheImage) {
  const std::string dir = TempDir("read");
  WriteImage(dir, 3);
  nandjob::RunResult r = RunText(dir, R"(
image = "image.bin"
operations = ["program"]
[features]
"Bad block handling type" = 1
[socket.1]
bad_blocks = [1]
)");
  ASSERT_TRUE(r.ran) << r.error;
  // The dump of socket 1 is the initial content of a read job.
  std::rename((dir + "/out/socket1.bin").c_str(), (dir + "/s1.bin").c_str());
  r = RunText(dir, R"(
image = "image.bin"
operations = ["verify", "read"]
[features]
"Bad block handling type" = 1
[socket.1]
initial = "s1.bin"
[socket.2]
empty = true
[socket.3]
empty = true
[socket.4]
empty = true
)");
  ASSERT_TRUE(r.ran) << r.error;
  // The second job lists no bad blocks, so this one is found from the mark kept in the dump.
  EXPECT_EQ(r.sockets[0].bad_blocks, (std::vector<uint32_t>{1}));
  EXPECT_FALSE(r.sockets[0].failed);
  const auto img = ReadFile(dir + "/image.bin");
  const auto rd = ReadFile(dir + "/out/read.bin");
  ASSERT_GE(rd.size(), img.size());
  // Pages are looked up by image block number, not physical block, since read.bin is laid out like
  // the image.
  for (uint32_t b = 0; b < 3; ++b)
    for (uint32_t p : {0u, 63u}) {
      const auto want = ImagePage(b, p);
      const auto got = DumpPage(rd, b, p);
      EXPECT_TRUE(std::equal(want.begin(), want.begin() + 2048, got.begin())) << b << "/" << p;
    }
}

TEST(JobRunner, FailuresAndBadInputsGiveTheirStatus) {
  const std::string dir = TempDir("fail");
  WriteImage(dir, 4);
  // A program failure on one socket: that socket fails, the others pass.
  nandjob::RunResult r = RunText(dir, R"(
image = "image.bin"
operations = ["program"]
[features]
"Bad block handling type" = 1
[socket.2]
program_fail = [{ block = 1, page = 5 }]
)");
  ASSERT_TRUE(r.ran) << r.error;
  // A device failure still counts as a job that ran: status 1 with ran true. The bad inputs below
  // give status 2, and ran is false.
  EXPECT_EQ(r.exit_code(), 1);
  EXPECT_TRUE(r.sockets[1].failed);
  ASSERT_FALSE(r.sockets[1].failures.empty());
  EXPECT_EQ(r.sockets[1].failures[0].operation, "program");
  // The block number starts at bit 12 with the page below it, so block 1 page 5 is 0x1005.
  EXPECT_EQ(r.sockets[1].failures[0].address, (1u << 12) | 5u);
  EXPECT_FALSE(r.sockets[0].failed);
  EXPECT_FALSE(r.sockets[2].failed);

  // A scheme id that does not exist: the module's error, exit status 2.
  r = RunText(dir, "operations = [\"blankcheck\"]\n[features]\n\"Bad block handling type\" = 2\n");
  EXPECT_FALSE(r.ran);
  EXPECT_EQ(r.exit_code(), 2);
  EXPECT_NE(r.error.find("module error 553"), std::string::npos) << r.error;
  EXPECT_NE(r.error.find("Unsupported Bad block handling type ID=0x 2"), std::string::npos) << r.error;

  // A missing image and an image that ends inside a page.
  r = RunText(dir, "image = \"nope.bin\"\noperations = [\"program\"]\n");
  EXPECT_FALSE(r.ran);
  EXPECT_EQ(r.exit_code(), 2);
  EXPECT_NE(r.error.find("image: cannot open"), std::string::npos);
  {
    // The inner scope closes the stream, so the bytes are on disk before the job opens the file.
    std::ofstream odd(dir + "/odd.bin", std::ios::binary);
    odd << std::string(kPage + 7, 'x');
  }
  r = RunText(dir, "image = \"odd.bin\"\noperations = [\"program\"]\n");
  EXPECT_EQ(r.exit_code(), 2);
  // The offset is where the incomplete page begins, 2112, not the file's length of 2119.
  EXPECT_NE(r.error.find("ends inside a page at offset 2112"), std::string::npos) << r.error;
}
