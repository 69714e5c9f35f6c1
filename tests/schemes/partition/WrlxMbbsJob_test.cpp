// Schemes 237, 243 and 249 in whole jobs: the job runner, the module and
// four simulated sockets, socket 2 with bad blocks.
#include <gtest/gtest.h>

#include <array>
#include <sstream>

#include "bbm/codec/SectorCodes.h"
#include "tests/schemes/SchemeJob.h"

using namespace schemejob;

namespace {

// Numbers run from 1 to 16 here, while the partitions in Mbbs() count from 0.
std::string Attributes() {
  std::ostringstream f;
  for (int n = 1; n <= 16; ++n) f << "\"QMP Partition " << n << " Attribute\" = 0\n";
  return f.str();
}

// Each row is start, length and size in blocks: {10, 6, 10} places 6 image blocks in the 10 device
// blocks from 10 on.
std::string Mbbs(const std::vector<std::array<uint32_t, 3>>& parts) {
  std::ostringstream f;
  for (size_t n = 0; n < parts.size(); ++n)
    f << "\"ALG_MBBS: Partition " << n << " Start\" = " << parts[n][0] << "\n\"ALG_MBBS: Partition " << n
      << " Length\" = " << parts[n][1] << "\n\"ALG_MBBS: Partition " << n << " Size\" = " << parts[n][2]
      << "\n";
  return f.str();
}

// The order of the pieces matters, because a key belongs to the section heading above it. Extra
// keys go ahead of [features] to stay at the top level, and the feature lines must end before
// [socket.2] begins.
nandjob::RunResult RunJob(const std::string& dir, uint32_t id, const std::string& features,
                          const std::string& extra = "") {
  return jobtest::RunText(dir, R"(
image = "image.bin"
operations = ["program", "verify"]
window_blocks = 4
)" + extra + R"(
[features]
"Bad block handling type" = )" + std::to_string(id) +
                                   "\n" + features + R"(
[socket.2]
bad_blocks = [3, 9]
)");
}

// A failed ASSERT_TRUE leaves only this helper, so the calling test still runs its own checks.
void ExpectPassed(const nandjob::RunResult& r) {
  ASSERT_TRUE(r.ran) << r.error;
  for (const auto& op : r.operations) EXPECT_EQ(op.result, 0) << op.name;
  for (const auto& s : r.sockets) EXPECT_FALSE(s.failed) << s.socket;
}

TEST(WrlxMbbsJob, WrlxHeaderPagesCarryTheSocketsList) {
  const std::string dir = jobtest::TempDir("wrlx");
  jobtest::WriteImage(dir, 12);
  const nandjob::RunResult r = RunJob(dir, 237, PartitionFeatures({{0, 99, 12}}) + Attributes());
  ExpectPassed(r);
  const auto s2 = SocketDump(dir, 2);
  // Behind the four leading bytes come 16-bit values, high byte first: the count 2, then the bad
  // blocks 3 and 9 that RunJob gives socket 2.
  std::vector<uint8_t> list = {0xBA, 0xDD, 0xB1, 0x0C, 0x00, 0x02, 0x00, 0x03, 0x00, 0x09};
  // Computed before the two push_backs, so it covers the ten list bytes and not itself. Unlike the
  // list values it is stored low byte first.
  const uint16_t crc = ecc::sector::Crc16Header(list.data(), uint32_t(list.size()));
  list.push_back(uint8_t(crc));
  list.push_back(uint8_t(crc >> 8));
  for (uint32_t page = 0; page < 3; ++page) {
    const auto got = jobtest::DumpPage(s2, 0, page);
    EXPECT_TRUE(std::equal(list.begin(), list.end(), got.begin())) << page;
  }
  EXPECT_EQ(jobtest::DumpPage(s2, 0, 3)[0], 'S');
  EXPECT_EQ(jobtest::DumpPage(s2, 0, 4), jobtest::ImagePage(0, 4));
  // Pairs are image block and device block. Image block 3 steps over bad block 3 to 4, and 8 steps
  // over both bad blocks to 10.
  ExpectBlocksAt(s2, {{2, 2}, {3, 4}, {8, 10}}, "socket 2");
  EXPECT_EQ(jobtest::DumpPage(SocketDump(dir, 1), 0, 0)[5], 0x00);  // no bad blocks
}

TEST(WrlxMbbsJob, MbbsHolesAndSkipping) {
  const std::string dir = jobtest::TempDir("mbbs");
  jobtest::WriteImage(dir, 16);
  // Partition 0 without skipping (0..5), 1 in pairs (6..9), 2 skip (10..19).
  const nandjob::RunResult r = RunJob(dir, 243, Mbbs({{0, 6, 6}, {6, 4, 4}, {10, 6, 10}}));
  ExpectPassed(r);
  const auto s2 = SocketDump(dir, 2);
  // Image block 4 stays on 4 although 3 is bad, so partition 0 doesn't shift. In partition 1 bad
  // block 9 takes its partner 8 out of use, while the pair 6 and 7 is kept.
  ExpectBlocksAt(s2, {{2, 2}, {4, 4}, {6, 6}, {7, 7}, {10, 10}, {15, 15}}, "socket 2");
  ExpectBlocksErased(s2, {8}, "socket 2");  // a pair's good half
  // The bad blocks (their marks aside) hold no image data.
  for (uint32_t b : {3u, 9u}) EXPECT_EQ(jobtest::DumpPage(s2, b, 5), std::vector<uint8_t>(kPage, 0xFF)) << b;
  ExpectBlocksAt(SocketDump(dir, 1), {{3, 3}, {8, 8}, {9, 9}}, "socket 1");
}

TEST(WrlxMbbsJob, Bch4TablesInTheTopBlocks) {
  const std::string dir = jobtest::TempDir("bch4");
  // Image blocks 6 to 8 are the exception: they lie between the 6 blocks of partition 0 and the
  // start of partition 1 at 9.
  jobtest::WriteImage(dir, 12, [](uint32_t b) { return b < 6 || b >= 9; });
  const nandjob::RunResult r =
      // The tables low in the device, so that the dumps stay small.
      RunJob(dir, 249,
             Mbbs({{0, 6, 9}, {9, 6, 8}}) +
                 "\"MBBS BCH4: Blocks Group for U-Boot\" = 3\n\"BB-Table location\" = 20\n",
             "pad_to_blocks = 4096\n");
  ExpectPassed(r);
  const auto s2 = SocketDump(dir, 2);
  const auto table = jobtest::DumpPage(s2, 20, 0);
  // Each block has two bits, at byte b / 4 and bit 2 * (b % 4), cleared when it is bad. Block 3
  // clears bits 6 and 7 of byte 0, which leaves 0x3F.
  EXPECT_EQ(table[0], 0x3F);  // block 3 bad
  EXPECT_EQ(table[2], 0xF3);  // block 9 bad (table byte 2, bits 2-3)
  EXPECT_EQ(std::string(table.begin() + 2104, table.begin() + 2108), "Bbt0");
  // The mirror is one block below the table and carries the same four characters in reverse order.
  const auto mirror = jobtest::DumpPage(s2, 19, 0);
  EXPECT_EQ(std::string(mirror.begin() + 2104, mirror.begin() + 2108), "1tbB");
  EXPECT_EQ(jobtest::DumpPage(s2, 20, 1), std::vector<uint8_t>(jobtest::kPage, 0xFF));
  // Partition 0 leaves a hole at block 3, so 4 stays on 4; partition 1 skips bad block 9, so 9
  // moves to 10 and 11 to 12.
  ExpectBlocksAt(s2, {{2, 2}, {4, 4}, {9, 10}, {11, 12}}, "socket 2");
  EXPECT_EQ(jobtest::DumpPage(s2, 3, 5), std::vector<uint8_t>(kPage, 0xFF));  // a hole
}

}  // namespace
