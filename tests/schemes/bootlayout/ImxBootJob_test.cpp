// The i.MX boot-layout schemes in whole jobs: the job runner, the module and
// four simulated sockets; an image with its FCB and DBBT template, bad
// blocks that differ per socket, and a later job reading the DBBT back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "tests/devices/SkipTestJob.h"
#include "tests/schemes/SchemeJob.h"
#include "tests/schemes/bootlayout/ImxBootTestSupport.h"

using namespace jobtest;
using imxtest::Form;
using schemejob::PartitionFeatures;

namespace {

// 16 image blocks: the FCB in block 0, the DBBT template at `tmplPage`
// (an absolute image page).
imxtest::Page WriteBootImage(const std::string& dir, uint32_t tmplPage = 4 * kPages) {
  std::ofstream out(dir + "/image.bin", std::ios::binary);
  const imxtest::Page tmpl = imxtest::Template();
  for (uint32_t b = 0; b < 16; ++b)
    for (uint32_t p = 0; p < kPages; ++p) {
      imxtest::Page page = ImagePage(b, p);
      if (b == 0 && p == 0) page = imxtest::FcbPage(page);
      if (b * kPages + p == tmplPage) page = tmpl;
      out.write(reinterpret_cast<const char*>(page.data()), std::streamsize(page.size()));
    }
  return tmpl;
}

std::string BootJob(uint32_t id, const std::string& extra, const std::string& sockets) {
  return R"(
image = "image.bin"
operations = ["program", "verify"]
window_blocks = 8
[features]
"Bad block handling type" = )" +
         std::to_string(id) + "\n\"iMX DBBT Create?\" = 1\n" + extra +
         PartitionFeatures({{0, 3, 4}, {4, 7, 4}, {8, 99, 90}}) + sockets;
}

const char* kSockets = R"(
[socket.1]
bad_blocks = [5]
[socket.2]
bad_blocks = [10, 12]
[socket.4]
bad_blocks = [2]
)";

struct Case {
  uint32_t id;
  Form form;
  std::string extra;
  uint32_t header_page = 0;  // the DBBT header's page in a DBBT block; the table 4 pages later
};

// "QMP Partition n Attribute" for the 16 partitions (325 needs them all).
std::string Attributes() {
  std::string f;
  for (int n = 1; n <= 16; ++n)
    f += "\"QMP Partition " + std::to_string(n) + " Attribute\" = " + std::to_string(n) + "\n";
  return f;
}

void PrintTo(const Case& c, std::ostream* os) { *os << "scheme " << c.id; }

class ImxBootJob : public testing::TestWithParam<Case> {};

TEST_P(ImxBootJob, BootAreaAndDbbtPagesOnEverySocket) {
  const Case& c = GetParam();
  const std::string dir = TempDir("imxboot" + std::to_string(c.id));
  // 281 and 325 take the template from the first DBBT block, 326 from the
  // image page of its header's index.
  const imxtest::Page tmpl = WriteBootImage(dir, c.header_page == 0 ? 4 * kPages : c.header_page);
  const auto r = RunText(dir, BootJob(c.id, c.extra, kSockets));
  ASSERT_TRUE(r.ran) << r.error;
  // The bad boot blocks (socket 1's 5, socket 4's 2) keep their image
  // blocks off those devices: the job says so.
  EXPECT_EQ(r.exit_code(), 1);
  EXPECT_TRUE(
      AnyHas(r.warnings, "program: socket 1: image block 5 holding data reached no block of its device"));
  EXPECT_TRUE(
      AnyHas(r.warnings, "program: socket 4: image block 2 holding data reached no block of its device"));
  const std::vector<uint32_t> bad[5] = {{}, {5}, {10, 12}, {}, {2}};
  for (int socket = 1; socket <= 4; ++socket) {
    SCOPED_TRACE(socket);
    const auto dump = schemejob::SocketDump(dir, socket);
    for (uint32_t blk = 4; blk < 8; ++blk) {
      if (socket == 1 && blk == 5) continue;
      const uint32_t h = c.header_page;
      EXPECT_EQ(DumpPage(dump, blk, h), imxtest::HeaderPage(tmpl, c.form, uint32_t(bad[socket].size())))
          << blk;
      EXPECT_EQ(DumpPage(dump, blk, h + 4), imxtest::TablePage(c.form, bad[socket])) << blk;
      EXPECT_EQ(DumpPage(dump, blk, 1), ImagePage(blk, 1)) << blk;
    }
    EXPECT_EQ(DumpPage(dump, 0, 0), imxtest::FcbPage(ImagePage(0, 0)));
  }
  // Bad boot blocks are left unprogrammed in place (their factory marks
  // stay); the firmware skips.
  for (const auto& sb : {std::make_pair(1, 5u), std::make_pair(4, 2u)}) {
    const auto dump = schemejob::SocketDump(dir, sb.first);
    for (uint32_t p = 0; p < kPages; ++p) {
      const auto page = DumpPage(dump, sb.second, p);
      EXPECT_EQ(std::count(page.begin(), page.begin() + 2048, 0xFF), 2048) << sb.first << " page " << p;
    }
  }
  schemejob::ExpectBlocksAt(schemejob::SocketDump(dir, 4), {{3, 3}, {10, 10}}, "socket 4");
  schemejob::ExpectBlocksAt(schemejob::SocketDump(dir, 2), {{9, 9}, {10, 11}, {11, 13}, {13, 15}},
                            "socket 2");
}

INSTANTIATE_TEST_SUITE_P(Classes, ImxBootJob,
                         // 326 with "iMX DBBT Starting Page #" 2: the template at image page 2,
                         // the header on page 2 of every DBBT block.
                         testing::Values(Case{281, Form::kChecksum, ""},
                                         Case{326, Form::kChecksum, "\"iMX DBBT Starting Page #\" = 2\n", 2},
                                         Case{325, Form::kVersion, Attributes()}),
                         [](const testing::TestParamInfo<Case>& i) {
                           return "Id" + std::to_string(i.param.id);
                         });

// 326 with the default "iMX DBBT Starting Page #" 256 on 64-page blocks:
// the template is image page 256, and no page of a DBBT block has that
// index, so every DBBT block gets the image's pages.
TEST(ImxBootJob, DefaultStartPageReplacesNoDbbtPage) {
  const std::string dir = TempDir("imxboot326default");
  const imxtest::Page tmpl = WriteBootImage(dir);
  const auto r = RunText(dir, BootJob(326, "", kSockets));
  ASSERT_TRUE(r.ran) << r.error;
  EXPECT_EQ(r.exit_code(), 1);  // the bad boot blocks' image blocks are on no block of their devices
  for (int socket = 1; socket <= 4; ++socket) {
    SCOPED_TRACE(socket);
    const auto dump = schemejob::SocketDump(dir, socket);
    for (uint32_t blk = 4; blk < 8; ++blk) {
      if (socket == 1 && blk == 5) continue;
      EXPECT_EQ(DumpPage(dump, blk, 0), blk == 4 ? tmpl : ImagePage(blk, 0)) << blk;
      EXPECT_EQ(DumpPage(dump, blk, 4), ImagePage(blk, 4)) << blk;
    }
  }
}

// Without DBBT pages the DBBT blocks form a skip partition; a skip
// partition with a bad block puts its last logical block past its end.
// The image's block 0 is no FCB (its checksum does not match): programmed
// as it is, without a line.
std::string SkipJob(const std::string& sockets) {
  return R"(
image = "image.bin"
operations = ["program", "verify"]
[features]
"Bad block handling type" = 281
"iMX DBBT Create?" = 0
)" + PartitionFeatures({{0, 3, 4}, {4, 7, 4}, {8, 15, 6}}) +
         sockets;
}

TEST(ImxBootJob, SkipPartitionPastItsEnd) {
  const std::string dir = TempDir("imxbootpast");
  WriteImage(dir, 16);
  {
    // Socket 1, bad block 10: image blocks 10 to 15 on blocks 11 to 16.
    const auto r = RunText(dir, SkipJob("[socket.1]\nbad_blocks = [10]\n"));
    ASSERT_TRUE(r.ran) << r.error;
    EXPECT_EQ(r.exit_code(), 0);
    schemejob::ExpectBlocksAt(schemejob::SocketDump(dir, 1), {{9, 9}, {10, 11}, {15, 16}}, "socket 1");
    schemejob::ExpectBlocksAt(schemejob::SocketDump(dir, 2), {{0, 0}, {15, 15}}, "socket 2");
    EXPECT_FALSE(AnyHas(r.event_log, "FCB  Blk"));
  }
  // Socket 2, bad block 5: image block 7 would go past the DBBT blocks onto
  // block 8, which image block 8 takes: socket 2 fails naming the block;
  // the others pass.
  const auto r = RunText(dir, SkipJob("[socket.1]\nbad_blocks = [10]\n[socket.2]\nbad_blocks = [5]\n"));
  ASSERT_TRUE(r.ran) << r.error;
  EXPECT_NE(r.exit_code(), 0);
  ASSERT_TRUE(r.sockets[1].failed);
  ASSERT_FALSE(r.sockets[1].failures.empty());
  EXPECT_EQ(r.sockets[1].failures[0].reason,
            "Skt2: partition 1 runs past its end: logical blocks 7 and 8 both map to block 8");
  for (int s : {0, 2, 3}) EXPECT_FALSE(r.sockets[s].failed) << s + 1;
  schemejob::ExpectBlocksAt(schemejob::SocketDump(dir, 1), {{15, 16}}, "socket 1");
}

TEST(ImxBootJob, ReadBackOfAProgrammedSetAndAFreshDevice) {
  const std::string dir = TempDir("imxboot281rb");
  WriteBootImage(dir);
  const auto first = RunText(dir, BootJob(281, "", kSockets));
  ASSERT_TRUE(first.ran) << first.error;
  for (int s = 1; s <= 4; ++s)
    std::rename((dir + "/out/socket" + std::to_string(s) + ".bin").c_str(),
                (dir + "/s" + std::to_string(s) + ".bin").c_str());
  // The same devices again (socket 3 without a bad block, socket 4 fresh),
  // with the DBBT read back in place of the factory marks.
  const std::string text = R"(
operations = ["idcheck"]
[features]
"Bad block handling type" = 281
"bad block detection" = 2
)" + PartitionFeatures({{0, 3, 4}, {4, 7, 4}, {8, 99, 90}}) +
                           R"(
[socket.1]
initial = "s1.bin"
[socket.2]
initial = "s2.bin"
[socket.3]
initial = "s3.bin"
)";
  const auto r = RunText(dir, text);
  ASSERT_TRUE(r.ran) << r.error;
  EXPECT_EQ(r.sockets[0].bad_blocks, (std::vector<uint32_t>{5}));
  EXPECT_EQ(r.sockets[1].bad_blocks, (std::vector<uint32_t>{10, 12}));
  EXPECT_TRUE(r.sockets[2].bad_blocks.empty());
  EXPECT_FALSE(r.sockets[2].failed);
  EXPECT_TRUE(r.sockets[3].failed);
  EXPECT_TRUE(AnyHas(r.event_log, "Fresh and Reprogram devices are mixed  skt:4 badDUT:1 2"));
}

// "ChipID-Programming" on the small test device: the host hands the
// chip-ID block over in a window of its first page, and the blank check
// asks for it too.  Every socket gets the chip-ID page at that block's place
// (socket 2 past its bad block 10), and the block's other pages the
// window's page, on the page-buffer FPGA too (that window comes from host
// memory).  Image data in those other pages is left out, and shows.
TEST(ImxBootJob, ChipIdPageOnEverySocket) {
  const skipdevice::Shape& dev = skipdevice::kSmall2K;
  const std::string signature = "serial-0042";
  std::vector<uint8_t> record(32, 0xFF);
  std::copy(signature.begin(), signature.end(), record.begin());
  record[signature.size()] = 0x00;
  const imxtest::Page want = imxtest::ChipIdPage(skipjob::ImagePage(dev, 12, 0), record);
  const struct {
    bool rest;  // the block's other pages hold image data
    const char* fpga;
  } kRuns[] = {{false, "standard"}, {true, "standard"}, {false, "pagebuffer"}};
  for (const auto& run : kRuns) {
    const bool rest = run.rest;
    SCOPED_TRACE(std::string(run.fpga) + (rest ? ", data past page 0" : ""));
    const std::string dir = TempDir(std::string("imxchipid") + run.fpga + (rest ? "rest" : ""));
    skipjob::WriteImage(dir, dev, 16, [&](uint32_t b, uint32_t p, std::vector<uint8_t>& page) {
      if (b == 0 && p == 0) page = imxtest::FcbPage(page);
      if (b == 12 && p > 0 && !rest) std::fill(page.begin(), page.end(), 0xFF);
    });
    skipjob::Job j = skipjob::RunJob(
        dir, dev,
        skipjob::Head(281,
                      "\"ChipID-Programming\" = 1\n\"ChipID-Sector\" = 12\n\"SIGNATURE\" = \"" + signature +
                          "\"\n" + PartitionFeatures({{0, 3, 4}, {4, 7, 4}, {8, 55, 40}}),
                      std::string("fpga = \"") + run.fpga + "\"\n",
                      R"(["erase", "blankcheck", "program", "verify"])") +
            "[socket.2]\nbad_blocks = [10]\n");
    ASSERT_TRUE(j.result.ran) << j.result.error;
    for (const auto& op : j.result.operations) EXPECT_EQ(op.result, 0) << op.name;
    for (int socket = 1; socket <= 4; ++socket) {
      SCOPED_TRACE(socket);
      EXPECT_FALSE(j.Socket(socket).failed);
      const uint32_t at = socket == 2 ? 13 : 12;
      EXPECT_EQ(j.Page(socket, at, 0), want);
      for (uint32_t p : {1u, dev.pages - 1}) EXPECT_EQ(j.Page(socket, at, p), skipjob::ImagePage(dev, 12, 0));
      EXPECT_EQ(j.Page(socket, at + 1, 0), skipjob::ImagePage(dev, 13, 0));
    }
    EXPECT_EQ(j.result.operations[2].data_blocks_left_out, rest ? 1u : 0u);
    EXPECT_EQ(j.result.exit_code(), rest ? 1 : 0);
  }
}

}  // namespace
