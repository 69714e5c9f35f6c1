// "MTK VQN/PX4/RM8 Style" (178) and its V306 revision (185) in a whole job: an FDM 4 image in feature
// mode 3 (header block 0, three code partitions, two FS data blocks in two
// regions, the pattern page and the map table in block 16) onto sockets with
// different bad blocks, programmed and verified.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/schemes/SchemeJob.h"

using namespace schemejob;

namespace {

class MtkVqnJob : public ::testing::TestWithParam<uint32_t> {};
INSTANTIATE_TEST_SUITE_P(Schemes, MtkVqnJob, ::testing::Values(178u, 185u),
                         [](const ::testing::TestParamInfo<uint32_t>& i) { return "Id" + std::to_string(i.param); });

TEST_P(MtkVqnJob, Fdm4ProgramsAndVerifiesPerSocket) {
  const std::string dir = jobtest::TempDir("mtkvqn" + std::to_string(GetParam()));
  // Block 0 (the header block), the gap 7..9 and 14..15 are erased.
  const std::string image = jobtest::WriteImage(dir, 17, [](uint32_t b) {
    return b != 0 && (b < 7 || b > 9) && b != 14 && b != 15;
  });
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
    features += n + "Start\" = " + std::to_string(parts[i][0]) + "\n" + n + "Size\" = " + std::to_string(parts[i][1]) +
                "\n" + n + "Attribute\" = " + std::to_string(parts[i][2]) + "\n" + n + "Max Blks\" = 0\n";
  }
  const KeptJob k = RunKept(dir, R"(
image = "image.bin"
operations = ["program", "verify"]
[features]
"Bad block handling type" = )" + std::to_string(GetParam()) + R"(
"FMD Version" = 1024
"ECC Version" = 1
"Feature set" = 3
"Map Table Offset" = )" + std::to_string(mapOffset) + R"(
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
  auto main = [](const std::vector<uint8_t>& p) { return std::vector<uint8_t>(p.begin(), p.begin() + 2048); };
  for (int s = 1; s <= 4; ++s) {
    const bool two = s == 2;
    // Logical block -> physical block: code blocks one down (socket 2: from
    // block 2 on where they were), FS data after region 0's pattern block.
    const uint32_t at[14] = {0, 0, two ? 2u : 1u, two ? 3u : 2u, two ? 4u : 3u, two ? 5u : 4u, two ? 6u : 5u,
                             0, 0, 0, two ? 14u : 13u, two ? 15u : 14u, two ? 13u : 12u, 268};
    for (uint32_t b : {2u, 4u, 6u, 10u, 11u})
      for (uint32_t p : {0u, kPages - 1})
        EXPECT_EQ(main(k.Page(s, at[b], p)), main(jobtest::ImagePage(b, p))) << "socket " << s << " block " << b;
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

}  // namespace
