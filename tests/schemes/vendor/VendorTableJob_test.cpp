// The header-copy schemes (152, 240) and the mixed-style partitions (156)
// in whole jobs: the job runner, the module and four simulated sockets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/codec/TableCopyCodes.h"
#include "tests/schemes/SchemeJob.h"

using namespace schemejob;

namespace {

// Joins four bytes with the lowest address as the low byte, so 00 10 00 00 reads as 4096. Each
// byte is widened before its shift, and the caller must have at + 3 inside the page.
uint32_t Le32(const std::vector<uint8_t>& p, size_t at) {
  return uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24;
}

// Gathers operation results, warnings and the event log for an assertion's message; gtest
// evaluates the streamed text only when the assertion fails.
std::string Failures(const nandjob::RunResult& r) {
  std::string s;
  for (const auto& op : r.operations) s += op.name + "=" + std::to_string(op.result) + " ";
  for (const auto& w : r.warnings) s += "\nwarning: " + w;
  for (const auto& l : r.event_log) s += "\n" + l;
  return s;
}

}  // namespace

TEST(VendorTableJobs, HeaderCopiesWithABadCopyLeftOut) {
  // Both schemes must give the same layout here; the one extra check for 240 is the header word at
  // offset 56.
  for (uint32_t id : {152u, 240u}) {
    SCOPED_TRACE(id);
    const std::string dir = jobtest::TempDir("icera" + std::to_string(id));
    // The boot area's spare blocks 8..15 hold no data.
    jobtest::WriteImage(dir, 20, [](uint32_t b) { return b < 8 || b > 15; });
    const KeptJob k = RunKept(dir, R"(
image = "image.bin"
operations = ["erase", "blankcheck", "program", "verify"]
program_blocks = [[0, 19]]
[features]
"Bad block handling type" = )" + std::to_string(id) +
                                       R"(
"ICERA: Max BB in Header Area" = 1
[socket.2]
bad_blocks = [2, 5]
[socket.3]
bad_blocks = [17]
)");
    const nandjob::RunResult& r = k.result;
    ASSERT_TRUE(r.ran) << r.error;
    // The copy left out is image data socket 2's device lacks: the job says so.
    EXPECT_EQ(r.exit_code(), 1) << Failures(r);
    EXPECT_TRUE(jobtest::AnyHas(
        r.warnings, "program: socket 2: image block 2 holding data reached no block of its device"))
        << Failures(r);
    for (const auto& s : r.sockets) EXPECT_FALSE(s.failed) << s.socket << Failures(r);
    // Socket 2: copy 2 left out, boot copies at 4, 6, 7, 8.
    EXPECT_FALSE(k.Programmed(2, 2, 3));
    EXPECT_TRUE(k.Programmed(3, 2, 3));
    // The two headers come from different copies: block 0 on socket 2, block 3 on socket 1, whose
    // word at 20 holds that same 3. The list from offset 24 is per socket: its second entry is 5
    // on socket 1 but 6 on socket 2, where 5 is bad.
    const std::vector<uint8_t> h2 = k.Page(2, 0, 0), h1 = k.Page(1, 3, 0);
    EXPECT_EQ(Le32(h2, 16), 4096u);
    EXPECT_EQ((std::vector<uint32_t>{Le32(h2, 24), Le32(h2, 28), Le32(h2, 32), Le32(h2, 36)}),
              (std::vector<uint32_t>{4, 6, 7, 8}));
    EXPECT_EQ(Le32(h1, 20), 3u);
    EXPECT_EQ(Le32(h1, 28), 5u);
    if (id == 240) {
      EXPECT_EQ(Le32(h2, 56), 8u);
    }
    const std::vector<uint8_t> m2 = k.Page(2, 1, 1);
    // One bit a block, lowest bit first: blocks 2 and 5 give 0x04 | 0x20 = 0x24 in byte 0, and
    // block 17 is bit 1 of byte 17 / 8 = 2.
    EXPECT_EQ(m2[0], 0x24);               // blocks 2 and 5
    EXPECT_EQ(k.Page(3, 0, 1)[2], 0x02);  // block 17
    // Socket 3: file-system block 17 moved to 18.
    EXPECT_EQ(k.Page(3, 18, 5), jobtest::ImagePage(17, 5));
  }
}

TEST(VendorTableJobs, MixedStyleTableInTheTopBlocks) {
  const std::string dir = jobtest::TempDir("mixedstyle");
  jobtest::WriteImage(dir, 8);
  // One bad block in each partition, so that a single job shows both directions of skipping.
  const KeptJob k = RunKept(dir, R"(
image = "image.bin"
pad_to_blocks = 4096
operations = ["erase", "program", "verify"]
[features]
"Bad block handling type" = 156
"QMP Partition 2 Style" = 2
"QMP Partition 2 maxBB" = 2
)" + PartitionFeatures({{0, 9, 8}, {4088, 4095, 8}}) +
                                     R"(
[socket.2]
bad_blocks = [3, 4093]
)");
  const nandjob::RunResult& r = k.result;
  ASSERT_TRUE(r.ran) << r.error;
  EXPECT_EQ(r.exit_code(), 0) << Failures(r);
  for (const auto& s : r.sockets) EXPECT_FALSE(s.failed) << s.socket << Failures(r);
  // Socket 2 (DUT 2): 3 -> 4 upwards, 4093 .. 4088 one block down.
  EXPECT_EQ(k.Page(2, 4, 7), jobtest::ImagePage(3, 7));
  EXPECT_EQ(k.Page(2, 0, 7), jobtest::ImagePage(0, 7));
  const std::vector<uint8_t> t = k.Page(2, 4092, 0), last = k.Page(1, 4095, 0);
  EXPECT_EQ(std::string(t.begin() + 514, t.begin() + 518), "1tbB");
  EXPECT_EQ(std::string(last.begin() + 514, last.begin() + 518), "Bbt0");
  // Two bits a block, cleared for a bad one. Block 3 has the top pair of byte 0, hence 0x3F. Block
  // 4093 is in byte 4093 / 4 = 1023, second pair, hence 0xF3; with 512 map bytes in each 528-byte
  // sector, that is byte 511 of sector 1.
  EXPECT_EQ(t[0], 0x3F);
  EXPECT_EQ(t[528 + 511], 0xF3);
  EXPECT_EQ(t[528 + 512], 0x01);
  // The page is four sectors of 528 bytes, 2112 in all. Each keeps its ten parity bytes at
  // 518..527, right after the signature's place at 514..517, so parity is recomputed sector by
  // sector.
  for (uint32_t j = 0; j < 4; ++j) {
    uint8_t par[10];
    ecc::table::Rs10Sector(t.data() + 528 * j, par);
    EXPECT_EQ(std::vector<uint8_t>(par, par + 10),
              std::vector<uint8_t>(t.begin() + 528 * j + 518, t.begin() + 528 * j + 528))
        << j;
  }
}
