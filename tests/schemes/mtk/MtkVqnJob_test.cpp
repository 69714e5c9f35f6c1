// "MTK VQN/PX4/RM8 Style" (178) and its V306 revision (185) in a whole job: an FDM 4 image in feature
// mode 3 (header block 0, three code partitions, two FS data blocks in two
// regions, the pattern page and the map table in block 16) onto sockets with
// different bad blocks, programmed and verified; FDM 5 images in feature
// mode 1: a region header the mapping table cannot hold, and 185's
// extended header at the end of a page.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/schemes/SchemeJob.h"

using namespace schemejob;

namespace {

class MtkVqnJob : public ::testing::TestWithParam<uint32_t> {};
INSTANTIATE_TEST_SUITE_P(Schemes, MtkVqnJob, ::testing::Values(178u, 185u),
                         [](const ::testing::TestParamInfo<uint32_t>& i) {
                           return "Id" + std::to_string(i.param);
                         });

TEST_P(MtkVqnJob, Fdm4ProgramsAndVerifiesPerSocket) {
  const std::string dir = jobtest::TempDir("mtkvqn" + std::to_string(GetParam()));
  // Block 0 (the header block), the gap 7..9 and 14..15 are erased.
  const std::string image = jobtest::WriteImage(
      dir, 17, [](uint32_t b) { return b != 0 && (b < 7 || b > 9) && b != 14 && b != 15; });
  const uint32_t mapOffset = 16 * kBlock + kPage;
  {
    std::fstream f(image, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(std::streamoff(mapOffset));
    const char table[12] = {2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};  // two FS blocks, both in region 0
    f.write(table, sizeof table);
  }
  std::string features;
  const uint32_t parts[3][3] = {{1, 2, 0}, {3, 2, 0}, {5, 2, 1}};
  for (int i = 0; i < 3; ++i) {
    const std::string n = "\"MTK Partition " + std::to_string(i) + " ";
    features += n + "Start\" = " + std::to_string(parts[i][0]) + "\n" + n +
                "Size\" = " + std::to_string(parts[i][1]) + "\n" + n +
                "Attribute\" = " + std::to_string(parts[i][2]) + "\n" + n + "Max Blks\" = 0\n";
  }
  const KeptJob k = RunKept(dir, R"(
image = "image.bin"
operations = ["program", "verify"]
[features]
"Bad block handling type" = )" + std::to_string(GetParam()) +
                                     R"(
"FMD Version" = 1024
"ECC Version" = 1
"Feature set" = 3
"Map Table Offset" = )" + std::to_string(mapOffset) +
                                     R"(
"FielSystem Start Block" = 10
"FielSystem Start Physical Block" = 12
"FileSystem Physical number of Blocks" = 512
"Max Partitions" = 3
)" + features + R"(
[socket.2]
bad_blocks = [1, 12]
)");
  const nandjob::RunResult& r = k.result;
  ASSERT_TRUE(r.ran) << r.error;
  // Every operation passes and no socket fails; the one block of data left
  // out is block 16, which the scheme reads and never programs.
  ASSERT_EQ(r.operations.size(), 2u);
  for (const nandjob::OperationResult& op : r.operations) {
    EXPECT_EQ(op.result, 0) << op.name;
    EXPECT_EQ(op.data_blocks_left_out, 1u) << op.name;
  }
  for (const nandjob::SocketResult& sr : r.sockets) EXPECT_FALSE(sr.failed) << "socket " << sr.socket;
  for (int s = 1; s <= 4; ++s) {
    const bool two = s == 2;
    // clang-format off
    // Logical block -> physical block: code blocks one down (socket 2: from
    // block 2 on where they were), FS data after region 0's pattern block.
    const uint32_t at[14] = {0, 0, two ? 2u : 1u, two ? 3u : 2u, two ? 4u : 3u, two ? 5u : 4u, two ? 6u : 5u,
                             0, 0, 0, two ? 14u : 13u, two ? 15u : 14u, two ? 13u : 12u, 268};
    // clang-format on
    for (uint32_t b : {2u, 4u, 6u, 10u, 11u})
      for (uint32_t p : {0u, kPages - 1})
        EXPECT_EQ(MainArea(k.Page(s, at[b], p)), MainArea(jobtest::ImagePage(b, p)))
            << "socket " << s << " block " << b;
    // Boot header (block 1 on physical 0): entry 1 names block 2.
    const std::vector<uint8_t> boot = k.Page(s, 0, 0);
    EXPECT_EQ(boot[50] | boot[51] << 8, int(at[2])) << "socket " << s;
    EXPECT_EQ(boot[52] | boot[53] << 8, 0) << "socket " << s;
    // Pattern pages: block 16's page 0 with the region's bad blocks + 12.
    for (uint32_t reg : {0u, 1u}) {
      const std::vector<uint8_t> pat = k.Page(s, at[12 + reg], 0);
      const uint8_t v = two && reg == 0 ? 13 : 12;
      EXPECT_EQ(pat[64], v) << "socket " << s << " region " << reg;
      EXPECT_EQ(pat[2048 + 4], v) << "socket " << s << " region " << reg;
      EXPECT_EQ(pat[100], jobtest::ImagePage(16, 0)[100]);
    }
  }
}

// FDM 5 in feature mode 1: the code block table in the header block (entry
// i names physical block i), the extended header in block 2 at `exAddr`,
// one FS region at block 10 (header block 10, map block 11, data 12..14)
// of `groups` groups.
std::string Fdm5Job(const std::string& dir, uint32_t id, uint32_t exAddr, uint32_t groups) {
  // Blocks 7..9 lie in no partition: erased.
  const std::string image = jobtest::WriteImage(dir, 15, [](uint32_t b) { return b < 7 || b > 9; });
  {
    std::fstream f(image, std::ios::binary | std::ios::in | std::ios::out);
    auto put = [&](uint64_t at, uint32_t v) {
      const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
      f.seekp(std::streamoff(at));
      f.write(b, 4);
    };
    for (uint32_t i = 0; i < 64; ++i) put(4 + 4 * i, i);
    const uint32_t head[8] = {1, groups, 8, 3, 0, 4, 0, 64};
    for (uint32_t w = 0; w < 8; ++w) put(10ull * kBlock + 4 * w, head[w]);
    for (uint32_t x = 0; x < 8; ++x) put(10ull * kBlock + 48 + 4 * x, (40 + x) << 8 | (x % 2));
  }
  std::string features;
  const uint32_t parts[5][3] = {{1, 2, 0}, {3, 2, 1}, {5, 1, 0}, {6, 1, 0}, {10, 5, 4}};
  for (int i = 0; i < 5; ++i) {
    const std::string n = "\"MTK Partition " + std::to_string(i) + " ";
    features += n + "Start\" = " + std::to_string(parts[i][0]) + "\n" + n +
                "Size\" = " + std::to_string(parts[i][1]) + "\n" + n +
                "Attribute\" = " + std::to_string(parts[i][2]) + "\n" + n + "Max Blks\" = 0\n";
  }
  return R"(
image = "image.bin"
operations = ["program", "verify"]
[features]
"Bad block handling type" = )" +
         std::to_string(id) + R"(
"FMD Version" = 1280
"ECC Version" = 1
"Feature set" = 1
"Map Table Offset" = 0
"Ex-Header Block" = 131074
"Ex-Header Addr" = )" +
         std::to_string(exAddr) + "\n\"Max Partitions\" = 5\n" + features;
}

// A region header of nine groups: the mapping table has room for eight
// per-group values, so the job ends naming the field.
TEST_P(MtkVqnJob, Fdm5RegionOfNineGroupsIsRefused) {
  const std::string dir = jobtest::TempDir("mtkvqn9g" + std::to_string(GetParam()));
  const auto r = jobtest::RunText(dir, Fdm5Job(dir, GetParam(), 2048 - 64, 9));
  EXPECT_NE(r.exit_code(), 0);
  EXPECT_TRUE(jobtest::Has(r.error, "Image Error: GroupNum out of range.")) << r.error;
}

// 185's extended header ending at a page end (bytes 1920..2047 of page 1):
// page 2 holds no part of it and is programmed as the image has it.
TEST(MtkVqnJob, V306ExHeaderEndingAtAPageEnd) {
  const std::string dir = jobtest::TempDir("mtkvqn185ex");
  const KeptJob k = RunKept(dir, Fdm5Job(dir, 185, 2048 + 1920, 2));
  const nandjob::RunResult& r = k.result;
  ASSERT_TRUE(r.ran) << r.error;
  // Every operation passes on every socket; the data left out are the
  // blocks the scheme reads and never programs (the code block table's
  // block 0 and the region header's block 10).
  for (const nandjob::OperationResult& op : r.operations) {
    EXPECT_EQ(op.result, 0) << op.name;
    EXPECT_EQ(op.data_blocks_left_out, 2u) << op.name;
  }
  for (const nandjob::SocketResult& sr : r.sockets) EXPECT_FALSE(sr.failed) << "socket " << sr.socket;
  // Code block b on table entry b - 1: the extended header's block 2 on
  // physical block 1, partition 1's first block (3) on entry 2.
  for (int s = 1; s <= 4; ++s) {
    EXPECT_EQ(k.Page(s, 1, 2), jobtest::ImagePage(2, 2)) << "socket " << s;
    const std::vector<uint8_t> p1 = k.Page(s, 1, 1);
    EXPECT_EQ(p1[1920 + 32] | p1[1920 + 33] << 8, 2) << "socket " << s;
    EXPECT_EQ(p1[1920], jobtest::ImagePage(2, 1)[1920]) << "socket " << s;
  }
}

}  // namespace
