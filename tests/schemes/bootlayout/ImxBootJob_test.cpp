// The i.MX boot-layout schemes in whole jobs: the job runner, the module and
// four simulated sockets; an image with its FCB and DBBT template, bad
// blocks that differ per socket, and a later job reading the DBBT back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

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
};

// "QMP Partition n Attribute" for the 16 partitions (325 needs them all).
std::string Attributes() {
  std::string f;
  for (int n = 1; n <= 16; ++n) f += "\"QMP Partition " + std::to_string(n) + " Attribute\" = " + std::to_string(n) + "\n";
  return f;
}

void PrintTo(const Case& c, std::ostream* os) { *os << "scheme " << c.id; }

class ImxBootJob : public testing::TestWithParam<Case> {};

TEST_P(ImxBootJob, BootAreaAndDbbtPagesOnEverySocket) {
  const Case& c = GetParam();
  const std::string dir = TempDir("imxboot" + std::to_string(c.id));
  const imxtest::Page tmpl = WriteBootImage(dir);
  const auto r = RunText(dir, BootJob(c.id, c.extra, kSockets));
  ASSERT_TRUE(r.ran) << r.error;
  // The bad boot blocks (socket 1's 5, socket 4's 2) keep their image
  // blocks off those devices: the job says so.
  EXPECT_EQ(r.exit_code(), 1);
  EXPECT_TRUE(AnyHas(r.warnings, "program: socket 1: image block 5 holding data reached no block of its device"));
  EXPECT_TRUE(AnyHas(r.warnings, "program: socket 4: image block 2 holding data reached no block of its device"));
  const std::vector<uint32_t> bad[5] = {{}, {5}, {10, 12}, {}, {2}};
  for (int socket = 1; socket <= 4; ++socket) {
    SCOPED_TRACE(socket);
    const auto dump = schemejob::SocketDump(dir, socket);
    for (uint32_t blk = 4; blk < 8; ++blk) {
      if (socket == 1 && blk == 5) continue;
      EXPECT_EQ(DumpPage(dump, blk, 0), imxtest::HeaderPage(tmpl, c.form, uint32_t(bad[socket].size()))) << blk;
      EXPECT_EQ(DumpPage(dump, blk, 4), imxtest::TablePage(c.form, bad[socket])) << blk;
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
  schemejob::ExpectBlocksAt(schemejob::SocketDump(dir, 2), {{9, 9}, {10, 11}, {11, 13}, {13, 15}}, "socket 2");
}

INSTANTIATE_TEST_SUITE_P(Classes, ImxBootJob,
                         // 326 with its default "iMX DBBT Starting Page #" 256: page 0 of a
                         // 64-page block, the template at image page 256.
                         testing::Values(Case{281, Form::kChecksum, ""}, Case{326, Form::kChecksum, ""},
                                         Case{325, Form::kVersion, Attributes()}),
                         [](const testing::TestParamInfo<Case>& i) { return "Id" + std::to_string(i.param.id); });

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

}  // namespace
