// The skip schemes with vendor pages in whole jobs: the job runner, the
// module and four simulated sockets, with bad blocks that differ per socket.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "devices/MTI_29F4G08ABADA_TSOP48_W7741.h"
#include "loadmodule/lm_alg.h"
#include "tests/devices/SkipTestDevices.h"
#include "tests/schemes/SchemeJob.h"

using namespace schemejob;
using jobtest::DumpPage;

namespace {

std::vector<uint8_t> Bytes(const std::vector<uint8_t>& page, size_t at, size_t n) {
  return std::vector<uint8_t>(page.begin() + std::ptrdiff_t(at), page.begin() + std::ptrdiff_t(at + n));
}

// Schemes 51 and 65 on an image padded to the blocks they copy: per socket
// the management page on logical blocks 0 and 65 with the socket's own
// bad-block list, the image on the skip layout.  The job's program list
// holds the image's data blocks; the scheme adds logical block 65.
struct TalvorineJob {
  uint32_t id;
  uint32_t pad_to, workspace_blocks;
  const char* extra;
};

void RunTalvorineJob(const TalvorineJob& c) {
  const std::string dir = jobtest::TempDir("talvorine" + std::to_string(c.id));
  jobtest::WriteImage(dir, 3);
  // The devices are looked at in place: dumps would hold 68 blocks a socket.
  const KeptJob job = RunKept(dir, R"(
image = "image.bin"
operations = ["program"]
pad_to_blocks = )" + std::to_string(c.pad_to) +
                                       R"(
workspace_bytes = )" + std::to_string(c.workspace_blocks * kBlock) +
                                       R"(
program_blocks = [[0, 2]]
[features]
"Bad block handling type" = )" + std::to_string(c.id) +
                                       R"(
)" + c.extra + R"(
[socket.2]
bad_blocks = [66, 200]
[socket.3]
bad_blocks = [1]
)");
  const nandjob::RunResult& r = job.result;
  ASSERT_TRUE(r.ran) << r.error;
  EXPECT_EQ(r.exit_code(), 0);
  EXPECT_TRUE(jobtest::AnyHas(r.event_log, "Bad blocking scheme = Talvorine2"));
  for (int socket = 1; socket <= 4; ++socket) {
    SCOPED_TRACE(socket);
    const auto dump = job.Dump(socket, 68);
    const auto page = DumpPage(dump, 0, 0);
    EXPECT_EQ(std::string(page.begin(), page.begin() + 10), "Talvorine2");
    EXPECT_EQ(Bytes(page, 14, 4), (std::vector<uint8_t>{0x00, 0x82, 0x00, 0x00}));  // block 65
    // Logical 65 (a0) is the second copy; scheme 51's a0 takes two good
    // blocks, block 67 where 66 is bad.
    EXPECT_EQ(DumpPage(dump, c.id == 51 && socket == 2 ? 67 : 65, 0), page);
    // The bad-block list at byte 256, as addresses.
    const std::vector<uint8_t> list = socket == 2 ? std::vector<uint8_t>{0x00, 0x84, 0, 0, 0x01, 0x90, 0, 0}
                                      : socket == 3
                                          ? std::vector<uint8_t>{0x00, 0x02, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}
                                          : std::vector<uint8_t>(8, 0xFF);
    EXPECT_EQ(Bytes(page, 256, 8), list);
    ExpectBlocksAt(dump,
                   socket == 3 ? std::vector<BlockAt>{{1, 2}, {2, 3}} : std::vector<BlockAt>{{1, 1}, {2, 2}},
                   "socket " + std::to_string(socket));
    // The rest of logical block 0 is the image's.
    EXPECT_EQ(DumpPage(dump, 0, 1), jobtest::ImagePage(0, 1));
  }
}

TEST(SkipVendorJob, Talvorine2ManagementPagesPerSocket) {
  for (const TalvorineJob& c : {TalvorineJob{51, 3438, 100, ""},
                                TalvorineJob{65, 3768, 140, "\"Talvorine2 - language cnt\" = 4\n"}}) {
    SCOPED_TRACE(c.id);
    RunTalvorineJob(c);
  }
}

// Scheme 166: the last page of logical block 0 holds each socket's own
// bad-block page; everything else is the image on the skip layout.
TEST(SkipVendorJob, HccEffsBadBlockPagePerSocket) {
  const std::string dir = jobtest::TempDir("hcc");
  jobtest::WriteImage(dir, 4);
  const nandjob::RunResult r = jobtest::RunText(dir, R"(
image = "image.bin"
operations = ["program", "verify"]
[features]
"Bad block handling type" = 166
[socket.1]
bad_blocks = [2, 300]
)");
  ASSERT_TRUE(r.ran) << r.error;
  EXPECT_EQ(r.exit_code(), 0);
  const auto s1 = SocketDump(dir, 1), s2 = SocketDump(dir, 2);
  const auto p1 = DumpPage(s1, 0, 63), p2 = DumpPage(s2, 0, 63);
  EXPECT_EQ(Bytes(p1, 0, 4), (std::vector<uint8_t>{0x42, 0x23, 0x1A, 0xBB}));
  EXPECT_EQ(Bytes(p1, 8, 6), (std::vector<uint8_t>{0x02, 0x00, 0x02, 0x00, 0x2C, 0x01}));
  EXPECT_EQ(Bytes(p1, 14, 2034), std::vector<uint8_t>(2034, 0xFF));
  EXPECT_EQ(Bytes(p1, 2056, 4), (std::vector<uint8_t>{0x53, 0x74, 0x98, 0x78}));
  EXPECT_EQ(Bytes(p2, 8, 4), (std::vector<uint8_t>{0x00, 0x00, 0xFF, 0xFF}));
  EXPECT_NE(Bytes(p1, 4, 4), Bytes(p2, 4, 4));  // the CRCs of two lists
  ExpectBlocksAt(s1, {{1, 1}, {2, 3}, {3, 4}}, "socket 1");
  ExpectBlocksAt(s2, {{2, 2}, {3, 3}}, "socket 2");
  EXPECT_EQ(DumpPage(s2, 0, 62), jobtest::ImagePage(0, 62));
}

// Scheme 267: nine partitions of two blocks with one image block each; the
// header page per socket describes its physical ranges.
TEST(SkipVendorJob, WenyxHeaderPagePerSocket) {
  const std::string dir = jobtest::TempDir("wenyx");
  jobtest::WriteImage(dir, 18, [](uint32_t b) { return b % 2 == 0; });
  std::vector<Partition> parts;
  for (uint32_t j = 0; j < 9; ++j) parts.push_back({2 * j, 2 * j + 1, 1});
  const nandjob::RunResult r = jobtest::RunText(dir, R"(
image = "image.bin"
operations = ["program", "verify"]
[features]
"Bad block handling type" = 267
)" + PartitionFeatures(parts) + R"(
[socket.3]
bad_blocks = [2]
)");
  ASSERT_TRUE(r.ran) << r.error;
  EXPECT_EQ(r.exit_code(), 0);
  const auto s3 = SocketDump(dir, 3), s4 = SocketDump(dir, 4);
  const auto h3 = DumpPage(s3, 0, 0), h4 = DumpPage(s4, 0, 0);
  EXPECT_EQ(Bytes(h4, 0, 8), (std::vector<uint8_t>{0xAD, 0xF1, 0x05, 0xB0, 0x09, 0x00, 0x00, 0x00}));
  // Entry 1 (boot2): start 2, length 1, size 2 blocks of 0x20000 bytes; on
  // socket 3 phys(3) = 4, so its size is 3 blocks.
  EXPECT_EQ(Bytes(h4, 36, 12), (std::vector<uint8_t>{0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 4, 0}));
  EXPECT_EQ(Bytes(h3, 36, 12), (std::vector<uint8_t>{0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 6, 0}));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(h4.data()) + 48), "boot2");
  EXPECT_EQ(Bytes(h4, 428, 4), std::vector<uint8_t>(4, 0xFF));
  EXPECT_EQ(Bytes(h3, 2048, 3), (std::vector<uint8_t>{0xFF, 0x85, 0x19}));
  ExpectBlocksAt(s3, {{2, 3}, {4, 5}, {16, 17}}, "socket 3");
  ExpectBlocksAt(s4, {{2, 2}, {16, 16}}, "socket 4");
  ExpectBlocksErased(s4, {1, 3, 17}, "socket 4");
  EXPECT_EQ(DumpPage(s4, 0, 1), jobtest::ImagePage(0, 1));
}

// Scheme 317: logical block 0 goes to the devices with their on-chip ECC
// off, every other block with it on; the image pages are written as given.
TEST(SkipVendorJob, SeggerEmfileOnChipEccPerBlock) {
  const std::string dir = jobtest::TempDir("segger");
  jobtest::WriteImage(dir, 3);
  nandjob::Job job = nandjob::ParseJobText(R"(
image = "image.bin"
operations = ["program", "verify"]
[features]
"Bad block handling type" = 317
[socket.4]
bad_blocks = [1]
)",
                                           dir);
  nandjob::RunOptions opt;
  opt.out_dir = dir + "/out";
  nandjob::Runner runner(job, opt);
  const nandjob::RunResult r = runner.Run();
  ASSERT_TRUE(r.ran) << r.error;
  EXPECT_EQ(r.exit_code(), 0);
  for (int dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE(dut);
    const sim::SimNand& chip = runner.programmer().chip(dut);
    const uint32_t second = dut == 0 ? 2 : 1;  // socket 4 is DUT 0
    for (uint32_t p : {0u, 63u}) {
      EXPECT_FALSE(chip.programmed_with_ecc(p));
      EXPECT_TRUE(chip.programmed_with_ecc(second * 64 + p));
    }
  }
  const auto s4 = SocketDump(dir, 4);
  ExpectBlocksAt(s4, {{0, 0}, {1, 2}, {2, 3}}, "socket 4");
  EXPECT_EQ(DumpPage(s4, 0, 5), jobtest::ImagePage(0, 5));  // spare bytes as the image's
}

// Scheme 183 on a test device of 4096 blocks of 128 pages of 4096 + 224
// bytes, the table from block 0 on (partition 0 empty; the image holds its
// first block): each socket's table pages give its own physical blocks and
// counts, the rest of each page is the image's.
TEST(SkipVendorJob, PartitionTableOnA4KPageDevice) {
  const skipdevice::Shape shape{4096, 128, 4096, 224, 80};
  const uint32_t pageBytes = 4096 + 224;
  const std::string dir = jobtest::TempDir("sptable4k");
  {
    std::ofstream out(dir + "/image.bin", std::ios::binary);
    std::vector<uint8_t> page(pageBytes);
    for (uint32_t b = 0; b < 1; ++b)
      for (uint32_t p = 0; p < 128; ++p) {
        for (uint32_t i = 0; i < pageBytes; ++i) page[i] = i < 4096 ? uint8_t(b * 31 + p * 7 + i) : 0xFF;
        out.write(reinterpret_cast<const char*>(page.data()), std::streamsize(page.size()));
      }
  }
  nandjob::RunOptions opt;
  opt.out_dir = dir + "/out";
  opt.chip_geometry = skipdevice::Chips(shape);
  LmAlgSetCreator(skipdevice::CreatorOf(shape));
  nandjob::Runner runner(nandjob::ParseJobText(R"(
image = "image.bin"
operations = ["program", "verify"]
[features]
"Bad block handling type" = 183
"SPWT:Table Partition Start Block" = 0
[socket.2]
bad_blocks = [70]
)",
                                               dir),
                         opt);
  const nandjob::RunResult r = runner.Run();
  LmAlgSetCreator(AlgoCreate);
  ASSERT_TRUE(r.ran) << r.error;
  EXPECT_EQ(r.exit_code(), 0);
  auto page = [&](int socket, uint32_t block, uint32_t p) {
    return runner.programmer().chip(4 - socket).raw_page(block * 128 + p);
  };
  for (int socket = 1; socket <= 4; ++socket) {
    SCOPED_TRACE(socket);
    const uint32_t shift = socket == 2 ? 2 : 0;  // the pair 70/71 skipped
    for (uint32_t b : {0u}) {
      const auto even = page(socket, b, 0), odd = page(socket, b, 1);
      // Logical 64, 66, 68, 70 at 12, 16, 20, 24; this pair's first block at
      // 1804; the good and bad-pair counts at 3284 and 3288.
      EXPECT_EQ(Bytes(even, 12, 16),
                (std::vector<uint8_t>{64, 0, 0, 0, 66, 0, 0, 0, 68, 0, 0, 0, uint8_t(70 + shift), 0, 0, 0}));
      EXPECT_EQ(Bytes(even, 1804, 4), (std::vector<uint8_t>{0, 0, 0, 0}));
      const uint32_t good = 4096 - shift, bad = shift;
      EXPECT_EQ(Bytes(even, 3284, 8),
                (std::vector<uint8_t>{uint8_t(good), uint8_t(good >> 8), 0, 0, uint8_t(bad), 0, 0, 0}));
      // Logical 112 and 114 on the odd page; the image's data around them.
      EXPECT_EQ(Bytes(odd, 16, 8),
                (std::vector<uint8_t>{uint8_t(112 + shift), 0, 0, 0, uint8_t(114 + shift), 0, 0, 0}));
      EXPECT_EQ(even[8], uint8_t(b * 31 + 8));
      EXPECT_EQ(odd[100], uint8_t(b * 31 + 7 + 100));
      // Sector 0's code follows its three spare bytes; sector 1 keeps the
      // image's spare.
      EXPECT_NE(Bytes(even, 4096 + 3, 13), std::vector<uint8_t>(13, 0xFF));
      EXPECT_EQ(Bytes(even, 4096 + 16, 16), std::vector<uint8_t>(16, 0xFF));
    }
  }
  EXPECT_NE(Bytes(page(2, 0, 0), 4096 + 3, 13), Bytes(page(1, 0, 0), 4096 + 3, 13));
}

// Scheme 183 refuses this build's device: its table needs 128 pages per
// block of at least 3584 + 128 bytes.
TEST(SkipVendorJob, PartitionTableRefusesThisBuildsDevice) {
  const std::string dir = jobtest::TempDir("sptable");
  jobtest::WriteImage(dir, 2);
  const nandjob::RunResult r = jobtest::RunText(dir, R"(
image = "image.bin"
operations = ["program"]
[features]
"Bad block handling type" = 183
)");
  EXPECT_FALSE(r.ran);
  EXPECT_EQ(r.exit_code(), 2);
  EXPECT_TRUE(jobtest::Has(r.error, "553")) << r.error;
  EXPECT_TRUE(jobtest::Has(r.error,
                           "Skip in Partitions with Table needs 128 pages per block of at least 3584 "
                           "main-area bytes and 16 spare bytes per 512 (this device: 64 pages of 2048 + 64 "
                           "bytes)"))
      << r.error;
}

}  // namespace
