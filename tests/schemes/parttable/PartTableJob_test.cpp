// The partition schemes with tables of their own in whole jobs: the job
// runner, the module and four simulated sockets on small test devices
// (64 blocks of 16 pages of this build's page) or this build's device, the
// tables in the top blocks reached through a padded image.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>

#include "bbm/codec/Rs10TableCode.h"
#include "devices/MTI_29F4G08ABADA_TSOP48_W7741.h"
#include "loadmodule/lm_alg.h"
#include "tests/devices/SkipTestDevices.h"
#include "tests/schemes/SchemeJob.h"
#include "tests/schemes/parttable/GmpfTestSupport.h"

using jobtest::kPage;
using jobtest::TempDir;
using schemejob::PartitionFeatures;

namespace {

using Bytes = std::vector<uint8_t>;

struct Job {
  std::unique_ptr<nandjob::Runner> runner;
  nandjob::RunResult result;
  uint32_t pages = 64;
  Bytes Page(int socket, uint32_t block, uint32_t page) const {
    const sim::SimNand& chip = runner->programmer().chip(4 - socket);
    return chip.raw_page(chip.row(block, page));
  }
  bool Programmed(int socket, uint32_t block, uint32_t page) const {
    const sim::SimNand& chip = runner->programmer().chip(4 - socket);
    return chip.is_programmed(chip.row(block, page));
  }
  bool Logged(const std::string& line) const {
    for (const std::string& l : result.event_log)
      if (l == line) return true;
    return false;
  }
  void ExpectAllPassed() const {
    ASSERT_TRUE(result.ran) << result.error;
    for (const auto& op : result.operations) EXPECT_EQ(op.result, 0) << op.name;
    EXPECT_EQ(result.exit_code(), 0);
  }
};

Job RunJob(const std::string& dir, const std::string& text, const skipdevice::Shape* device) {
  Job j;
  nandjob::RunOptions opt;
  if (device) {
    opt.chip_geometry = skipdevice::Chips(*device);
    LmAlgSetCreator(skipdevice::CreatorOf(*device));
    j.pages = device->pages;
  }
  j.runner.reset(new nandjob::Runner(nandjob::ParseJobText(text, dir), opt));
  j.result = j.runner->Run();
  LmAlgSetCreator(AlgoCreate);
  return j;
}

// Image page (b, p) of a device of `pages` pages a block: the data bytes
// name block and page, the spare bytes are erased.
Bytes ImagePage(uint32_t b, uint32_t p) { return jobtest::ImagePage(b, p); }

// An image of `blocks` blocks of `pages` pages; `edit` may change a page.
void WriteImage(const std::string& dir, uint32_t blocks, uint32_t pages,
                const std::function<void(uint32_t, uint32_t, Bytes&)>& edit = nullptr) {
  std::ofstream out(dir + "/image.bin", std::ios::binary);
  for (uint32_t b = 0; b < blocks; ++b)
    for (uint32_t p = 0; p < pages; ++p) {
      Bytes page = ImagePage(b, p);
      if (edit) edit(b, p, page);
      out.write(reinterpret_cast<const char*>(page.data()), std::streamsize(page.size()));
    }
}

bool MainIs(const Bytes& got, const Bytes& want) { return std::equal(want.begin(), want.begin() + 2048, got.begin()); }

std::string Header(uint32_t id, uint32_t pad, const std::string& ops = R"(["program", "verify"])") {
  return "image = \"image.bin\"\n" + (pad ? "pad_to_blocks = " + std::to_string(pad) + "\n" : std::string()) +
         "operations = " + ops + "\nwindow_blocks = 16\n[features]\n\"Bad block handling type\" = " +
         std::to_string(id) + "\n";
}

constexpr skipdevice::Shape kSmall = skipdevice::kSmall2K;

// 318 and 308: tables on every socket, socket 3's below its bad last block.
TEST(PartTableJob, TenBitReedSolomonTables) {
  for (uint32_t id : {318u, 308u}) {
    SCOPED_TRACE(id);
    const std::string dir = TempDir("rs10_" + std::to_string(id));
    WriteImage(dir, 4, kSmall.pages);
    // 318's tables are the last partition's top blocks; 308's the device's
    // two top good blocks, outside the partitions.
    const std::vector<schemejob::Partition> parts =
        id == 318 ? std::vector<schemejob::Partition>{{0, 9, 4}, {60, 63, 2}}
                  : std::vector<schemejob::Partition>{{0, 9, 4}, {10, 59, 2}};
    Job j = RunJob(dir, Header(id, 64) + PartitionFeatures(parts) + R"(
[socket.1]
bad_blocks = [2]
[socket.3]
bad_blocks = [63]
)", &kSmall);
    j.ExpectAllPassed();
    // Socket 1 skips its bad block 2.
    EXPECT_TRUE(MainIs(j.Page(1, 4, 1), ImagePage(3, 1)));
    EXPECT_TRUE(MainIs(j.Page(2, 3, 1), ImagePage(3, 1)));
    for (int s = 1; s <= 4; ++s) {
      SCOPED_TRACE(s);
      std::set<uint32_t> bad;
      if (s == 1) bad = {2};
      if (s == 3) bad = {63};
      const uint32_t mainAt = s == 3 ? 62 : 63;
      for (bool mirror : {false, true}) {
        Bytes want(kPage, 0xFF);
        for (uint32_t b : bad) want[b / 4] = uint8_t(want[b / 4] & ~(3u << (2 * (b % 4))));
        if (id == 318) {
          for (uint32_t r = 0; r < 4; ++r) ecc::rs10::RowGroup(&want[512 * r], 512, &want[2054 + 16 * r]);
        } else {
          ecc::rs10::ComplementedGroup(want.data(), 512, &want[512]);
          want[522] = 0x01;
          const char* pat = mirror ? "1tbB" : "Bbt0";
          std::copy(pat, pat + 4, want.begin() + 523);
          ecc::rs10::ComplementedGroup(&want[522], 8, &want[530]);
        }
        EXPECT_EQ(j.Page(s, mainAt - (mirror ? 1 : 0), 0), want) << (mirror ? "mirror" : "main");
      }
    }
  }
}

// 284: the first partitions one to one, the bad block below the kernel
// block left out on its socket (also by the blank check), the skip walk in
// the third partition; the blank check passes block 1's signature by.
TEST(PartTableJob, DaVinciKernelBlockJob) {
  const std::string dir = TempDir("davinci284");
  // Data only in the partitions' data blocks 0-3, 10-13, 20-23.
  WriteImage(dir, 24, kSmall.pages, [](uint32_t b, uint32_t p, Bytes& page) {
    if (b % 10 >= 4) std::fill(page.begin(), page.end(), 0xFF);
    if (b == 1 && p == 0) page[1] = 0xED, page[2] = 0xAC, page[3] = 0xA1;
  });
  Job j = RunJob(dir, Header(284, 0, R"(["erase", "blankcheck", "program", "verify"])") +
                          PartitionFeatures({{0, 9, 4}, {10, 19, 4}, {20, 39, 4}}) + R"(
[socket.2]
bad_blocks = [2]
[socket.3]
bad_blocks = [21]
)", &kSmall);
  j.ExpectAllPassed();
  for (uint32_t b : {0u, 3u, 10u, 13u}) EXPECT_TRUE(MainIs(j.Page(2, b, 0), ImagePage(b, 0))) << b;
  EXPECT_TRUE(MainIs(j.Page(1, 2, 5), ImagePage(2, 5)));
  EXPECT_FALSE(j.Programmed(2, 2, 5));
  EXPECT_TRUE(MainIs(j.Page(3, 22, 0), ImagePage(21, 0)));
  EXPECT_TRUE(MainIs(j.Page(4, 21, 0), ImagePage(21, 0)));
}

}  // namespace
