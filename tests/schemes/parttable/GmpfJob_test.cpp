// The partition family with a flash table in whole jobs: the job runner,
// the module and four simulated sockets, the table in the device's top
// blocks reached through a padded image.
#include <gtest/gtest.h>

#include <fstream>

#include "devices/MTI_29F4G08ABADA_TSOP48_W7741.h"
#include "loadmodule/lm_alg.h"
#include "tests/devices/SkipTestDevices.h"
#include "tests/schemes/SchemeJob.h"
#include "tests/schemes/parttable/GmpfTestSupport.h"

using namespace jobtest;
using schemejob::PartitionFeatures;

namespace {

// Runs a job and keeps the programmer for a look at the chips (no dumps: the
// tables sit in the device's last blocks).
struct Job {
  std::unique_ptr<nandjob::Runner> runner;
  nandjob::RunResult result;
  std::vector<uint8_t> Page(int socket, uint32_t block, uint32_t page) {
    sim::SimNand& chip = runner->programmer().chip(4 - socket);
    return chip.raw_page(block * chip.geometry().pages_per_block + page);
  }
};
// Test devices: 256 blocks of 32 pages of 512 + 16 bytes, and this build's
// page on 2048 and on 32 blocks.
constexpr skipdevice::Shape kSmallPage{256, 32, 512, 16, 8};
constexpr skipdevice::Shape kHalfDevice{2048, 64, 2048, 64, 40};
constexpr skipdevice::Shape kImxTemplateDevice{32, 64, 2048, 64, 8};

Job RunJob(const std::string& dir, const std::string& text, const skipdevice::Shape* device = nullptr) {
  Job j;
  nandjob::RunOptions opt;
  if (device) {
    opt.chip_geometry = skipdevice::Chips(*device);
    LmAlgSetCreator(skipdevice::CreatorOf(*device));
  }
  j.runner.reset(new nandjob::Runner(nandjob::ParseJobText(text, dir), opt));
  j.result = j.runner->Run();
  LmAlgSetCreator(AlgoCreate);
  return j;
}

std::string TableJob(uint32_t id, const std::string& extra = "") {
  return R"(
image = "image.bin"
pad_to_blocks = 4096
operations = ["program", "verify"]
window_blocks = 64
[features]
"Bad block handling type" = )" +
         std::to_string(id) + "\n" + extra + PartitionFeatures({{0, 9, 4}, {4092, 4095, 2}}) + R"(
[socket.1]
bad_blocks = [2]
[socket.3]
bad_blocks = [4095]
)";
}

TEST(GmpfJob, ReferenceMembersWriteTheirTablesOnEverySocket) {
  struct Case {
    uint32_t id;
    uint32_t q;
    uint32_t code_at;  // 0: no code
  };
  for (const Case& c : {Case{289, 2056, 2100}, Case{304, 2059, 0}}) {
    SCOPED_TRACE(c.id);
    const std::string dir = TempDir("gmpf" + std::to_string(c.id));
    WriteImage(dir, 4);
    Job j = RunJob(dir, TableJob(c.id));
    ASSERT_TRUE(j.result.ran) << j.result.error;
    EXPECT_EQ(j.result.exit_code(), 0);
    // Socket 1 skips its bad block 2; socket 3's main table moves to 4094,
    // its mirror to 4093.
    for (uint32_t b : {1u, 2u, 3u}) {
      EXPECT_EQ(j.Page(1, b + (b >= 2 ? 1 : 0), 1), ImagePage(b, 1)) << b;
      EXPECT_EQ(j.Page(2, b, 0), ImagePage(b, 0)) << b;
    }
    const uint32_t mainAt[5] = {0, 4095, 4095, 4094, 4095}, mirrorAt[5] = {0, 4094, 4094, 4093, 4094};
    for (int s = 1; s <= 4; ++s) {
      std::set<uint32_t> bad;
      if (s == 1) bad = {2};
      if (s == 3) bad = {4095};
      for (bool mirror : {false, true}) {
        bbmtest::Page want = gmpftest::TablePage(2112, bad, c.q, mirror);
        if (c.code_at) {
          want[c.q + 5] = want[c.q + 6] = 0xFF;
          for (uint32_t k = 0; k < 4; ++k) {
            const auto code = gmpftest::XilinxCode(&want[512 * k]);
            std::copy(code.begin(), code.end(), want.begin() + c.code_at + 3 * k);
          }
        }
        EXPECT_EQ(j.Page(s, mirror ? mirrorAt[s] : mainAt[s], 0), want)
            << "socket " << s << (mirror ? " mirror" : " main");
      }
    }
    bool mapped = false;
    for (const std::string& l : j.result.event_log)
      mapped = mapped || l.find("Mapped socket: 3  BB/PP-table blocks to: 4094") == 0;
    EXPECT_TRUE(mapped);
  }
}

// The members with 528-byte controller sectors: main and mirror on every
// socket, socket 3's moved below its bad last block.
TEST(GmpfJob, SectorMembersWriteTheirTablesOnEverySocket) {
  struct Case {
    uint32_t id;
    gmpftest::Sectors kind;
  };
  for (const Case& c : {Case{220, gmpftest::Sectors::kImx35}, Case{234, gmpftest::Sectors::kMecc},
                        Case{252, gmpftest::Sectors::kImx25}}) {
    SCOPED_TRACE(c.id);
    const std::string dir = TempDir("gmpf" + std::to_string(c.id));
    WriteImage(dir, 4);
    Job j = RunJob(dir, TableJob(c.id));
    ASSERT_TRUE(j.result.ran) << j.result.error;
    for (const auto& op : j.result.operations) EXPECT_EQ(op.result, 0) << op.name;
    for (uint32_t b : {1u, 3u}) EXPECT_EQ(j.Page(1, b + (b >= 2 ? 1 : 0), 0), ImagePage(b, 0)) << b;
    const uint32_t mainAt[5] = {0, 4095, 4095, 4094, 4095};
    for (int s = 1; s <= 4; ++s) {
      std::set<uint32_t> bad;
      if (s == 1) bad = {2};
      if (s == 3) bad = {4095};
      EXPECT_EQ(j.Page(s, mainAt[s], 0), gmpftest::SectorPage(c.kind, 4096, bad, false)) << "socket " << s;
      EXPECT_EQ(j.Page(s, mainAt[s] - 1, 0), gmpftest::SectorPage(c.kind, 4096, bad, true)) << "socket " << s;
    }
  }
}

// The i.MX NFC Hamming members: 270 on a device of 2048 blocks (its table
// page holds the pairs of 2048, socket 2's bad last block in the pair
// beside the signature) in two of the four reserved top blocks, reached
// through the padding; 173 on its image's template page at the start of the
// device's last block, which the image file has to reach: on a device of 32
// blocks.
TEST(GmpfJob, ImxHammingMembersOnHalfTheBlocks) {
  struct Case {
    uint32_t id;
    const skipdevice::Shape* dev;
    std::vector<schemejob::Partition> parts;
    uint32_t bad;                 // socket 2's bad block
    uint32_t main_at, mirror_at;  // socket 2's tables
  };
  // 173's table partition has no room for a bad block: socket 2's is
  // elsewhere.
  for (const Case& c : {Case{173, &kImxTemplateDevice, {{0, 9, 4}, {28, 31, 4}}, 5, 31, 0},
                        Case{270, &kHalfDevice, {{0, 9, 4}, {10, 2043, 4}}, 2047, 2046, 2045}}) {
    SCOPED_TRACE(c.id);
    const uint32_t last = c.dev->blocks - 1;
    const std::string dir = TempDir("gmpf" + std::to_string(c.id));
    // The image: four data blocks and, for 173, the template page at the
    // start of the device's last block.
    WriteImage(dir, 4);
    std::vector<uint8_t> tmpl(kPage, 0xFF);
    for (size_t i = 0; i < 2048; ++i) tmpl[i] = uint8_t(i * 5 + 1);  // the spare bytes erased
    const uint8_t sig[6] = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF};
    std::copy(sig, sig + 6, tmpl.begin());
    if (c.id == 173) {
      std::ofstream out(dir + "/image.bin", std::ios::binary | std::ios::app);
      const std::vector<char> erased(kPage, char(0xFF));
      for (uint32_t pg = 4 * kPages; pg < last * kPages; ++pg) out.write(erased.data(), kPage);
      out.write(reinterpret_cast<const char*>(tmpl.data()), kPage);
    }
    Job j = RunJob(dir,
                   R"(
image = "image.bin"
pad_to_blocks = )" + std::to_string(c.dev->blocks) +
                       R"(
operations = ["program", "verify"]
[features]
"Bad block handling type" = )" +
                       std::to_string(c.id) + "\n" + PartitionFeatures(c.parts) + R"(
[socket.2]
bad_blocks = [)" + std::to_string(c.bad) +
                       R"(]
)",
                   c.dev);
    ASSERT_TRUE(j.result.ran) << j.result.error;
    for (const auto& op : j.result.operations) EXPECT_EQ(op.result, 0) << op.name;
    for (int s : {1, 2}) {
      const std::set<uint32_t> bad = s == 2 ? std::set<uint32_t>{c.bad} : std::set<uint32_t>{};
      const uint32_t mainAt = s == 2 ? c.main_at : last, mirrorAt = s == 2 ? c.mirror_at : last - 1;
      for (bool mirror : {false, true}) {
        if (mirror && c.id == 173) continue;
        bbmtest::Page want = c.id == 173 ? tmpl : bbmtest::Page(kPage, 0xFF);
        const bbmtest::Page t = gmpftest::TablePage(kPage, bad, 512, mirror);
        std::copy(t.begin(), t.begin() + 517, want.begin());
        want[517] = 0xFF;
        gmpftest::ImxCodes(want, 512);
        EXPECT_EQ(j.Page(s, mirror ? mirrorAt : mainAt, 0), want) << "socket " << s;
      }
    }
  }
}

// The on-chip ECC member: blocks from the start block on are programmed
// with the devices' on-chip ECC, the others without.
TEST(GmpfJob, OnChipEccFromTheStartBlock) {
  const std::string dir = TempDir("gmpf257");
  WriteImage(dir, 6);
  Job j = RunJob(dir, R"(
image = "image.bin"
operations = ["program", "verify"]
[features]
"Bad block handling type" = 257
"Internal ECC Starting Block #" = 3
)" + PartitionFeatures({{0, 9, 6}}) +
                          R"(
[socket.4]
bad_blocks = [1]
)");
  ASSERT_TRUE(j.result.ran) << j.result.error;
  for (const auto& op : j.result.operations) EXPECT_EQ(op.result, 0) << op.name;
  sim::SimNand& s4 = j.runner->programmer().chip(0);
  sim::SimNand& s1 = j.runner->programmer().chip(3);
  for (uint32_t b = 0; b < 6; ++b) {
    EXPECT_EQ(s1.programmed_with_ecc(s1.row(b, 0)), b >= 3) << b;
    const uint32_t phys = b >= 1 ? b + 1 : b;  // socket 4 skips its bad block 1
    EXPECT_EQ(s4.programmed_with_ecc(s4.row(phys, 5)), b >= 3) << b;
  }
  std::vector<uint8_t> data = j.Page(4, 3, 0);
  EXPECT_TRUE(std::equal(data.begin(), data.begin() + 2048, ImagePage(2, 0).begin()));
}

// The MPC8313 member on a device of 512 + 16-byte pages.
TEST(GmpfJob, Mpc8313MemberOnSmallPages) {
  const std::string dir = TempDir("gmpf291");
  constexpr uint32_t kPg = 528, kBlk = kPg * kSmallPage.pages;
  {
    std::ofstream out(dir + "/image.bin", std::ios::binary);
    for (uint32_t i = 0; i < 3 * kBlk; ++i) out.put(char(i % kPg < 512 ? (i / kPg * 7 + i) & 0xFF : 0xFF));
  }
  // Socket 2's factory marks at spare byte 5, where small pages carry them.
  {
    std::vector<char> dump(size_t(kSmallPage.blocks) * kBlk, char(0xFF));
    for (uint32_t b : {1u, 255u}) dump[size_t(b) * kBlk + 512 + 5] = 0x00;
    std::ofstream(dir + "/s2.bin", std::ios::binary).write(dump.data(), std::streamsize(dump.size()));
  }
  Job j = RunJob(dir,
                 R"(
image = "image.bin"
pad_to_blocks = 256
operations = ["program", "verify"]
[features]
"Bad block handling type" = 291
"BB: max allowed" = 8
)" + PartitionFeatures({{0, 9, 3}, {250, 255, 2}}) +
                     R"(
[socket.2]
initial = "s2.bin"
)",
                 &kSmallPage);
  ASSERT_TRUE(j.result.ran) << j.result.error;
  EXPECT_EQ(j.result.exit_code(), 0);
  for (int s : {1, 2}) {
    const std::set<uint32_t> bad = s == 2 ? std::set<uint32_t>{1, 255} : std::set<uint32_t>{};
    for (bool mirror : {false, true}) {
      bbmtest::Page want = gmpftest::TablePage(kPg, bad, 523, mirror);
      const auto code = gmpftest::Mpc8313Code(want.data());
      std::copy(code.begin(), code.end(), want.begin() + 518);
      const uint32_t at = (s == 2 ? 254 : 255) - (mirror ? 1 : 0);
      EXPECT_EQ(j.Page(s, at, 0), want) << "socket " << s << (mirror ? " mirror" : " main");
    }
  }
  // Image block 1 of socket 2 is on physical 2.
  EXPECT_EQ(j.Page(2, 2, 0)[0], uint8_t((1 * kBlk / kPg * 7 + 1 * kBlk) & 0xFF));
}

TEST(GmpfJob, AFreshTablePartitionRefusalEndsTheJobBeforeProgramming) {
  const std::string dir = TempDir("gmpfnone");
  WriteImage(dir, 12);
  Job j = RunJob(dir, R"(
image = "image.bin"
operations = ["program"]
[features]
"Bad block handling type" = 289
)" + PartitionFeatures({}));
  EXPECT_FALSE(j.result.ran);
  EXPECT_NE(j.result.error.find("module error 553"), std::string::npos) << j.result.error;
  EXPECT_NE(j.result.error.find("No partition is used"), std::string::npos) << j.result.error;
}

}  // namespace
