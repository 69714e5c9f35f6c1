// Schemes 282, 260, 250 and 253 in whole jobs: the image's own partition
// header, socket 2 with a bad block in the UBI partition.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/schemes/SchemeJob.h"

using namespace schemejob;

namespace {

struct UbiJobCase {
  const char* name;
  uint32_t id;
  std::vector<std::array<uint32_t, 5>> entries;  // LStart, LSize, PStart, PSize, UBI
  uint32_t image_blocks;
  uint32_t first_extra;  // image block of the first extra block
  uint32_t extra_phys;   // its device block on socket 1
};

void PrintTo(const UbiJobCase& c, std::ostream* os) { *os << c.name << " (scheme " << c.id << ")"; }

void Le32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + size_t(i)] = uint8_t(x >> (8 * i));
}

std::vector<UbiJobCase> Cases() {
  // A UBI partition of 3 data blocks on device blocks 0..5 (3 extra blocks)
  // and a plain one; 253 keeps device block 0 for its boot page.
  const std::vector<std::array<uint32_t, 5>> two = {{0, 3, 0, 6, 1}, {3, 2, 6, 4, 0}};
  return {
      {"ubifs", 282, two, 10, 6, 3},
      {"k7xx", 260, two, 10, 6, 3},
      {"zolta", 250, two, 10, 6, 3},
      {"vr4410e", 253, {{0, 1, 0, 2, 0}, {1, 3, 2, 6, 1}, {4, 2, 8, 4, 0}}, 11, 7, 5},
  };
}

class UbiJob : public testing::TestWithParam<UbiJobCase> {};

TEST_P(UbiJob, RunsEndToEnd) {
  const UbiJobCase& c = GetParam();
  const std::string dir = jobtest::TempDir(c.name);
  std::vector<uint8_t> image;
  for (uint32_t b = 0; b < c.image_blocks; ++b)
    for (uint32_t p = 0; p < kPages; ++p) {
      const auto page = jobtest::ImagePage(b, p);
      image.insert(image.end(), page.begin(), page.end());
    }
  std::fill(image.begin(), image.begin() + kBlock, 0xFF);  // block 0: the header
  Le32(image, 4, uint32_t(c.entries.size()));
  for (size_t n = 0; n < c.entries.size(); ++n) {
    for (int k = 0; k < 4; ++k) Le32(image, 512 + 16 * n + 4 * size_t(k), c.entries[n][size_t(k)]);
    image[752 + n] = uint8_t(c.entries[n][4]);
  }
  // The prepared page of 282 and 260: page 1 of block 0.
  for (uint32_t i = 0; i < 2048; ++i) image[kPage + i] = uint8_t(i ^ 0x5A);
  // Blocks without data: the extra blocks and the header's unused pages.
  std::fill(image.begin() + std::ptrdiff_t(size_t(c.first_extra) * kBlock), image.end(), 0xFF);
  std::ofstream(dir + "/image.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
  const nandjob::RunResult r = jobtest::RunText(dir, R"(
image = "image.bin"
operations = ["program", "verify"]
window_blocks = 4
[features]
"Bad block handling type" = )" + std::to_string(c.id) + R"(
[socket.2]
bad_blocks = [3]
)");
  ASSERT_TRUE(r.ran) << r.error;
  for (const auto& op : r.operations) EXPECT_EQ(op.result, 0) << op.name;
  for (const auto& s : r.sockets) EXPECT_FALSE(s.failed) << s.socket;
  const auto s1 = SocketDump(dir, 1), s2 = SocketDump(dir, 2);
  // The UBI partition's first image block on socket 1.
  ExpectBlocksAt(s1, {{c.id == 253 ? 2u : 1u, c.id == 253 ? 2u : 0u}}, "socket 1");
  // Socket 2: device block 3 bad, the UBI data and extra blocks step over it.
  if (c.id == 253) {
    ExpectBlocksAt(s2, {{3, 4}, {4, 5}}, "socket 2");
  } else {
    ExpectBlocksAt(s2, {{3, 2}}, "socket 2");
  }
  EXPECT_EQ(jobtest::DumpPage(s2, c.id == 253 ? 6 : 4, 0), jobtest::DumpPage(s1, c.extra_phys, 0));
  // An extra block holds the prepared page in page 0 and nothing else.
  const auto extra = jobtest::DumpPage(s1, c.extra_phys, 0);
  if (c.id == 282 || c.id == 260) {
    EXPECT_EQ(std::vector<uint8_t>(extra.begin(), extra.begin() + 2048),
              std::vector<uint8_t>(image.begin() + kPage, image.begin() + kPage + 2048));
  } else {
    EXPECT_EQ(std::string(extra.begin(), extra.begin() + 4), c.id == 250 ? "#IBU" : "UBI#");
  }
  EXPECT_EQ(jobtest::DumpPage(s1, c.extra_phys, 1), std::vector<uint8_t>(kPage, 0xFF));
  if (c.id == 253) {
    EXPECT_EQ(jobtest::DumpPage(s2, 0, 0)[0], 0x53);  // the boot record
  }
}

INSTANTIATE_TEST_SUITE_P(Classes, UbiJob, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<UbiJobCase>& i) {
                           return std::string(i.param.name);
                         });

}  // namespace
