// The File Trans schemes in whole jobs: "MTK File Trans format" (99) and
// "MTK NAND FDM 4.5" (157) program a 14-block image (three code partitions,
// a gap, one FS region with two data blocks, its pattern block and the
// placement table) onto sockets with different bad blocks, and verify.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "bbm/codec/HammingCodes.h"
#include "tests/schemes/SchemeJob.h"

using namespace schemejob;

namespace {

struct Case {
  uint32_t id;
  const char* flags;  // the features of a partition besides Start, Size, CodeFlag
  const char* extra;  // features after the partitions
};
void PrintTo(const Case& c, std::ostream* os) { *os << "scheme " << c.id; }

const Case kCases[] = {
    {99, "MFlag", ""},
    {157, "MRFlag", "\"Version\" = 1\n\"Feature set\" = 1\n"},
};

// Start, Size, CodeFlag, flag (MFlag / MRFlag; the FS partition's data
// blocks, also its Max blocks).
struct Row {
  uint32_t start, size, code, flag;
};
const Row kRows[] = {{0, 3, 1, 0}, {3, 2, 1, 1}, {5, 3, 1, 1}, {10, 256, 0, 2}};

std::string Features(const Case& c) {
  std::ostringstream f;
  for (int k = 0; k < 16; ++k) {
    const Row r = k < 4 ? kRows[k] : Row{0xFFFFFFFFu, 0, 1, 0};
    const std::string n = "\"MTK Partition " + std::to_string(k + 1) + " ";
    f << n << "Start\" = " << r.start << "\n"
      << n << "Size\" = " << r.size << "\n"
      << n << "CodeFlag\" = " << r.code << "\n"
      << n << c.flags << "\" = " << r.flag << "\n";
    if (c.id == 157) f << n << "Max blocks\" = " << (r.code == 0 ? r.flag : 0) << "\n";
  }
  return f.str() + c.extra;
}

class MtkFileTransJob : public ::testing::TestWithParam<Case> {};

INSTANTIATE_TEST_SUITE_P(Schemes, MtkFileTransJob, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           return "Id" + std::to_string(i.param.id);
                         });

TEST_P(MtkFileTransJob, ProgramsAndVerifiesPerSocket) {
  const Case& c = GetParam();
  const std::string dir = jobtest::TempDir("mtkft" + std::to_string(c.id));
  // The gap (blocks 8 and 9) is erased.
  const std::string image = jobtest::WriteImage(dir, 14, [](uint32_t b) { return b != 8 && b != 9; });
  {
    // The placement table (block 13): both data blocks in region 0.
    std::fstream f(image, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(std::streamoff(13) * kBlock);
    const char table[8] = {0, 0, 0, 0, 1, 0, 0, 0};
    f.write(table, sizeof table);
  }
  const KeptJob k = RunKept(dir, R"(
image = "image.bin"
operations = ["program", "verify"]
[features]
"Bad block handling type" = )" + std::to_string(c.id) +
                                     "\n" + Features(c) + R"(
[socket.2]
bad_blocks = [1, 11]
)");
  const nandjob::RunResult& r = k.result;
  ASSERT_TRUE(r.ran) << r.error;
  // Every operation passes and no socket fails; the one block of data left
  // out is the placement table, which the scheme reads and never programs.
  ASSERT_EQ(r.operations.size(), 2u);
  for (const nandjob::OperationResult& op : r.operations) {
    EXPECT_EQ(op.result, 0) << op.name;
    EXPECT_EQ(op.data_blocks_left_out, 1u) << op.name;
  }
  for (const nandjob::SocketResult& sr : r.sockets) EXPECT_FALSE(sr.failed) << "socket " << sr.socket;
  // Socket 2: code blocks 1..7 one block up, the data blocks after its bad
  // block 11; the pattern block is the region's first block everywhere.
  for (int s = 1; s <= 4; ++s) {
    const bool two = s == 2;
    // clang-format off
    const uint32_t at[14] = {0, two ? 2u : 1u, two ? 3u : 2u, two ? 4u : 3u, two ? 5u : 4u, two ? 6u : 5u,
                             two ? 7u : 6u, two ? 8u : 7u, 0, 0, two ? 12u : 11u, two ? 13u : 12u, 10, 0};
    // clang-format on
    for (uint32_t b : {1u, 2u, 4u, 6u, 7u, 10u, 11u})
      for (uint32_t p : {0u, kPages - 1})
        EXPECT_EQ(MainArea(k.Page(s, at[b], p)), MainArea(jobtest::ImagePage(b, p)))
            << "socket " << s << " block " << b;
    EXPECT_FALSE(k.Programmed(s, two ? 9 : 8, 0)) << "socket " << s << ": the gap is not programmed";
    if (!two) {
      EXPECT_FALSE(k.Programmed(s, 13, 0)) << "socket " << s << ": the placement table is not programmed";
    }
    // Boot header: blocks 1 and 2 (partition 0 has three), then zeros.
    const std::vector<uint8_t> boot = k.Page(s, 0, 0);
    for (uint32_t g = 0; g < 8; ++g)
      for (uint32_t j = 1; j <= 6; ++j) {
        const uint32_t want = j < 3 ? at[j] : 0;
        EXPECT_EQ(boot[64 * g + 50 + 2 * (j - 1)] | boot[64 * g + 51 + 2 * (j - 1)] << 8, int(want))
            << "socket " << s << " slice " << g << " entry " << j;
      }
    // Block table of partition 1 (block 3): blocks 4 and 5.
    const std::vector<uint8_t> table = k.Page(s, at[3], 0);
    EXPECT_EQ(table[0], at[4]);
    EXPECT_EQ(table[4], at[5]);
    // Pattern page: the region's bad blocks + 12, and the sector codes.
    const std::vector<uint8_t> pat = k.Page(s, 10, 0);
    const uint8_t v = two ? 13 : 12;
    EXPECT_EQ(pat[64], v);
    EXPECT_EQ(pat[320], v);
    EXPECT_EQ(pat[2048 + 4], v);
    uint8_t code[4];
    ecc::hamming::GetECCVal(pat.data() + 512, code);
    EXPECT_EQ(std::vector<uint8_t>(pat.begin() + 2048 + 24, pat.begin() + 2048 + 28),
              std::vector<uint8_t>(code, code + 4));
  }
}

}  // namespace
