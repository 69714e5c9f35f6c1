// The partition schemes with tables of their own in whole jobs: the job
// runner, the module and four simulated sockets on small test devices
// (64 blocks of 16 pages of this build's page) or this build's device, the
// tables in the top blocks reached through a padded image.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>

#include "bbm/codec/NfcSectorCode.h"
#include "bbm/codec/Rs10TableCode.h"
#include "devices/MTI_29F4G08ABADA_TSOP48_W7741.h"
#include "loadmodule/lm_alg.h"
#include "tests/devices/SkipTestDevices.h"
#include "tests/schemes/SchemeJob.h"
#include "tests/schemes/parttable/GmpfTestSupport.h"

using jobtest::ExpectAllPassed;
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

bool MainIs(const Bytes& got, const Bytes& want) {
  return std::equal(want.begin(), want.begin() + 2048, got.begin());
}

std::string Header(uint32_t id, uint32_t pad, const std::string& ops = R"(["program", "verify"])") {
  return "image = \"image.bin\"\n" + (pad ? "pad_to_blocks = " + std::to_string(pad) + "\n" : std::string()) +
         "operations = " + ops +
         "\nwindow_blocks = 16\n[features]\n\"Bad block handling type\" = " + std::to_string(id) + "\n";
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
)",
                   &kSmall);
    ExpectAllPassed(j.result);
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
  Job j = RunJob(dir,
                 Header(284, 0, R"(["erase", "blankcheck", "program", "verify"])") +
                     PartitionFeatures({{0, 9, 4}, {10, 19, 4}, {20, 39, 4}}) + R"(
[socket.2]
bad_blocks = [2]
[socket.3]
bad_blocks = [21]
)",
                 &kSmall);
  // Partition 0 lies in place: socket 2's bad block 2 leaves image block 2
  // off that device, and the job says so.
  ASSERT_TRUE(j.result.ran) << j.result.error;
  for (const auto& op : j.result.operations) EXPECT_EQ(op.result, 0) << op.name;
  for (const auto& s : j.result.sockets) EXPECT_FALSE(s.failed) << s.socket;
  EXPECT_EQ(j.result.exit_code(), 1);
  ASSERT_EQ(j.result.warnings.size(), 1u);
  EXPECT_EQ(j.result.warnings[0].rfind(
                "program: socket 2: image block 2 holding data reached no block of its device", 0),
            0u)
      << j.result.warnings[0];
  for (uint32_t b : {0u, 3u, 10u, 13u}) EXPECT_TRUE(MainIs(j.Page(2, b, 0), ImagePage(b, 0))) << b;
  EXPECT_TRUE(MainIs(j.Page(1, 2, 5), ImagePage(2, 5)));
  EXPECT_FALSE(j.Programmed(2, 2, 5));
  EXPECT_TRUE(MainIs(j.Page(3, 22, 0), ImagePage(21, 0)));
  EXPECT_TRUE(MainIs(j.Page(4, 21, 0), ImagePage(21, 0)));
}

// 184 and 160: the controller's GF(2^9) table pages, 184's in the last two
// blocks in interleaved sectors (the other pages erased), 160's as page 0 of
// every data block of its table partition (the other pages the image's).
TEST(PartTableJob, NfcCodeTables) {
  for (uint32_t id : {184u, 160u}) {
    SCOPED_TRACE(id);
    const std::string dir = TempDir("nfc9_" + std::to_string(id));
    WriteImage(dir, 12, kSmall.pages, [](uint32_t b, uint32_t, Bytes& page) {
      if (b >= 4 && b < 10) std::fill(page.begin(), page.end(), 0xFF);
    });
    // 160 takes a block as bad when spare bytes 0 and 53 of its mark page
    // are both marked: the sockets start with such blocks.
    std::string sockets;
    for (const auto& [s, blk] : {std::pair<int, uint32_t>{1, 2}, {3, 10}}) {
      if (id == 184) {
        sockets += "[socket." + std::to_string(s) + "]\nbad_blocks = [" + std::to_string(blk) + "]\n";
        continue;
      }
      const std::string name = "s" + std::to_string(s) + ".bin";
      const size_t blockBytes = size_t(kSmall.pages) * kPage;
      std::vector<char> dump(size_t(kSmall.blocks) * blockBytes, char(0xFF));
      dump[blk * blockBytes + 2048] = dump[blk * blockBytes + 2048 + 53] = 0x00;
      std::ofstream(dir + "/" + name, std::ios::binary).write(dump.data(), std::streamsize(dump.size()));
      sockets += "[socket." + std::to_string(s) + "]\ninitial = \"" + name + "\"\n";
    }
    Job j = RunJob(
        dir, Header(id, id == 184 ? 64 : 0) + PartitionFeatures({{0, 9, 4}, {10, 19, 2}}) + sockets, &kSmall);
    ExpectAllPassed(j.result);
    EXPECT_TRUE(MainIs(j.Page(1, 4, 1), ImagePage(3, 1)));
    for (int s = 1; s <= 4; ++s) {
      SCOPED_TRACE(s);
      std::set<uint32_t> bad;
      if (s == 1) bad = {2};
      if (s == 3) bad = {10};
      if (id == 184) {
        for (bool mirror : {false, true}) {
          const uint32_t blk = mirror ? 62 : 63;
          EXPECT_EQ(j.Page(s, blk, 0), gmpftest::SectorPage(gmpftest::Sectors::kImx35, 64, bad, mirror));
          EXPECT_EQ(j.Page(s, blk, 1), Bytes(kPage, 0xFF));
          EXPECT_TRUE(j.Programmed(s, blk, 1));
        }
        continue;
      }
      Bytes want = gmpftest::TablePage(kPage, bad, 512, false);
      ecc::nfc_rs9_sector_check(want.data(), want.data() + 519);
      const uint32_t first = s == 3 ? 11 : 10;
      for (uint32_t blk : {first, first + 1}) {
        EXPECT_EQ(j.Page(s, blk, 0), want) << blk;
        EXPECT_TRUE(MainIs(j.Page(s, blk, 1), ImagePage(blk - first + 10, 1))) << blk;
      }
    }
  }
}

// 75: each socket's table on its two highest good blocks with the signature
// at spare byte 8, the heads KFS0 and KFS1 in the first three blocks of
// partitions 2 and 3 (version, distances, CRC), the image elsewhere.  Its
// sector code takes spare byte 0, the factory mark's place: the job turns
// the check of the image's marks off.
TEST(PartTableJob, QofbTablesAndHeads) {
  const std::string dir = TempDir("qofb75");
  WriteImage(dir, 64, kSmall.pages, [](uint32_t b, uint32_t, Bytes& page) {
    const bool data = b < 4 || (b >= 10 && b < 18) || (b >= 30 && b < 38);
    if (!data) std::fill(page.begin(), page.end(), 0xFF);
  });
  Job j = RunJob(dir, Header(75, 0) + PartitionFeatures({{0, 9, 4}, {10, 29, 8}, {30, 49, 8}}) + R"(
"Check BB Marker In DataFile" = 0
"QOFB: SwVersion" = 7
"QOFB: TotalBlocks" = 3
[socket.2]
bad_blocks = [63, 11]
)",
                 &kSmall);
  ExpectAllPassed(j.result);
  for (int s = 1; s <= 4; ++s) {
    SCOPED_TRACE(s);
    const bool bad = s == 2;
    for (bool mirror : {false, true}) {
      const uint32_t blk = (bad ? 62 : 63) - (mirror ? 1 : 0);
      const Bytes p = j.Page(s, blk, 0);
      EXPECT_EQ(p[2], bad ? 0x3F : 0xFF) << blk;   // block 11 bad
      EXPECT_EQ(p[15], bad ? 0x3F : 0xFF) << blk;  // block 63 bad
      EXPECT_EQ(Bytes(p.begin() + 2051, p.begin() + 2061),
                (Bytes{0x41, 0x46, 0x4D, 0x00, 0xFF, mirror ? uint8_t('1') : uint8_t('B'),
                       mirror ? uint8_t('t') : uint8_t('b'), mirror ? uint8_t('b') : uint8_t('t'),
                       mirror ? uint8_t('B') : uint8_t('0'), 0x01}))
          << blk;
    }
    // KFS0 on blocks 10 .. 12 (socket 2: 10, 12, 13), KFS1 on 30 .. 32.
    const uint32_t heads[2][3] = {{10, bad ? 12u : 11u, bad ? 13u : 12u}, {30, 31, 32}};
    for (int k = 0; k < 2; ++k)
      for (uint32_t blk : heads[k]) {
        const Bytes p = j.Page(s, blk, 0);
        const uint32_t d0 = k == 0 && bad ? 4 : 3;
        EXPECT_EQ(Bytes(p.begin(), p.begin() + 16), (Bytes{7, 0, 0, 0, uint8_t(d0), 0, 0, 0, uint8_t(d0 + 1),
                                                           0, 0, 0, uint8_t(d0 + 2), 0, 0, 0}))
            << blk;
        EXPECT_EQ(Bytes(p.begin() + 2051, p.begin() + 2054), (Bytes{0x41, 0x46, 0x4D})) << blk;
      }
    EXPECT_TRUE(MainIs(j.Page(s, bad ? 14 : 13, 3), ImagePage(13, 3)));
    EXPECT_TRUE(MainIs(j.Page(s, 3, 0), ImagePage(3, 0)));
  }
}

// 117: the signature page and each socket's bad-block page on its highest
// good block, in sectors of 512 + 7 bytes with their BCH-4 codes.
TEST(PartTableJob, M8300TablePages) {
  const std::string dir = TempDir("m8300_117");
  WriteImage(dir, 12, kSmall.pages, [](uint32_t b, uint32_t, Bytes& page) {
    if (b >= 4 && b < 10) std::fill(page.begin(), page.end(), 0xFF);
  });
  Job j = RunJob(dir, Header(117, 64) + PartitionFeatures({{0, 9, 4}, {10, 59, 2}}, "SMP Partition") + R"(
[socket.1]
bad_blocks = [63]
[socket.3]
bad_blocks = [2]
)",
                 &kSmall);
  ExpectAllPassed(j.result);
  const Bytes clean = {0xD7, 0xEC, 0x33, 0xC6, 0x69, 0x53, 0x80};
  for (int s = 1; s <= 4; ++s) {
    SCOPED_TRACE(s);
    const uint32_t at = s == 1 ? 62 : 63;
    const Bytes sig = j.Page(s, at, 0);
    EXPECT_EQ(sig[3], 0x00);
    EXPECT_EQ(Bytes(sig.begin() + 28, sig.begin() + 32), (Bytes{0xBB, 0xBB, 0xAC, 0xAC}));
    EXPECT_EQ(Bytes(sig.begin() + 512, sig.begin() + 519), (Bytes{0x9E, 0x4B, 0x78, 0x80, 0x5E, 0x19, 0xA0}));
    EXPECT_EQ(Bytes(sig.begin() + 2105, sig.end()), (Bytes{0x13, 0x42, 0xA4, 0x88, 0xA1, 0x01, 0xD0}));
    const Bytes table = j.Page(s, at, 1);
    EXPECT_EQ(table[5], s == 3 ? 0x3F : 0xFF);
    EXPECT_EQ(table[127], s == 1 ? 0x3F : 0xFF);
    if (s == 2) {
      EXPECT_EQ(Bytes(table.begin() + 512, table.begin() + 519), clean);
    }
    EXPECT_EQ(Bytes(table.begin() + 2084, table.begin() + 2088), (Bytes{0xBB, 0xBB, 0xAC, 0xAC}));
    EXPECT_EQ(Bytes(table.begin() + 2105, table.end()), (Bytes{0x80, 0x1E, 0x86, 0xEC, 0x1F, 0x84, 0x90}));
  }
  EXPECT_TRUE(MainIs(j.Page(3, 3, 1), ImagePage(2, 1)));
  EXPECT_TRUE(MainIs(j.Page(1, 11, 0), ImagePage(11, 0)));
}

// 300: the substitution area keeps its places, socket 1's bad block 12 on
// the first good reserve block; the table page as page 0 of the table
// partition's data blocks, its other pages left erased.
TEST(PartTableJob, ZubSubstitution) {
  const std::string dir = TempDir("zub300");
  WriteImage(dir, 24, kSmall.pages, [](uint32_t b, uint32_t, Bytes& page) {
    const bool data = b < 2 || (b >= 8 && b < 20);
    if (!data) std::fill(page.begin(), page.end(), 0xFF);
  });
  const struct {
    uint32_t start, end, size, id;
  } parts[] = {{0, 3, 2, 0},         {4, 7, 2, 0x4D42},   {8, 9, 2, 0},
               {10, 29, 10, 0x534F}, {30, 31, 0, 0x524F}, {32, 47, 0, 0}};
  std::string f;
  for (uint32_t p = 0; p < 16; ++p) {
    const bool used = p < 6;
    const std::string n = "\"ZUB Partition " + std::to_string(p + 1);
    f += n + " Start\" = " + std::to_string(used ? parts[p].start : 0xFFFFFFFFu) + "\n" + n +
         " End\" = " + std::to_string(used ? parts[p].end : 0xFFFFFFFFu) + "\n" + n +
         " Size\" = " + std::to_string(used ? parts[p].size : 0) + "\n" + n +
         " ID\" = " + std::to_string(used ? parts[p].id : 0) + "\n";
  }
  Job j = RunJob(dir, Header(300, 0) + f + R"(
[socket.1]
bad_blocks = [12]
)",
                 &kSmall);
  ExpectAllPassed(j.result);
  EXPECT_TRUE(MainIs(j.Page(1, 32, 3), ImagePage(12, 3)));
  EXPECT_TRUE(MainIs(j.Page(1, 13, 0), ImagePage(13, 0)));
  EXPECT_TRUE(MainIs(j.Page(2, 12, 0), ImagePage(12, 0)));
  for (int s = 1; s <= 4; ++s) {
    SCOPED_TRACE(s);
    for (uint32_t blk : {4u, 5u}) {
      const Bytes t = j.Page(s, blk, 0);
      EXPECT_EQ(Bytes(t.begin(), t.begin() + 4), (Bytes{'B', 'B', 'M', 0}));
      EXPECT_EQ(t[32 + 12], s == 1 ? 0x01 : 0xFF);
      EXPECT_EQ(Bytes(t.begin() + 372 + 24, t.begin() + 372 + 26),
                s == 1 ? (Bytes{32, 0}) : (Bytes{0xFF, 0xFF}));
      EXPECT_EQ(Bytes(t.begin() + 2054, t.begin() + 2056), (Bytes{'B', 'M'}));
      EXPECT_FALSE(j.Programmed(s, blk, 1));
    }
  }
}

// 313: the top partition holds its data at its end, the two table blocks;
// each socket's table page goes on page 0 of its two highest good blocks,
// the other pages of those blocks stay erased; erase and blank check cover
// the small device.
TEST(PartTableJob, NewPlkTablePages) {
  const std::string dir = TempDir("newplk313");
  WriteImage(dir, 4, kSmall.pages);
  std::string f = PartitionFeatures({{0, 9, 4}, {10, 63, 2}}) + "\"Version Number\" = 3\n";
  for (int p = 1; p <= 16; ++p)
    f += "\"QMP Partition " + std::to_string(p) + " Attribute\" = " + (p == 2 ? "0" : "4294967295") + "\n";
  Job j = RunJob(dir, Header(313, 64, R"(["erase", "blankcheck", "program", "verify"])") + f + R"(
[socket.1]
bad_blocks = [63]
[socket.3]
bad_blocks = [2]
)",
                 &kSmall);
  ExpectAllPassed(j.result);
  EXPECT_TRUE(j.Logged("Bad blocking scheme = NewPLK MP With BBT"));
  EXPECT_TRUE(MainIs(j.Page(3, 3, 1), ImagePage(2, 1)));
  EXPECT_TRUE(MainIs(j.Page(2, 3, 1), ImagePage(3, 1)));
  for (int s = 1; s <= 4; ++s) {
    SCOPED_TRACE(s);
    std::set<uint32_t> bad;
    if (s == 1) bad = {63};
    if (s == 3) bad = {2};
    const uint32_t mainAt = s == 1 ? 62 : 63;
    for (bool mirror : {false, true}) {
      const uint32_t blk = mainAt - (mirror ? 1 : 0);
      EXPECT_EQ(j.Page(s, blk, 0), gmpftest::NewPlkTablePage(bad, mirror, 3)) << blk;
      EXPECT_FALSE(j.Programmed(s, blk, 1)) << blk;
    }
  }
}

}  // namespace
