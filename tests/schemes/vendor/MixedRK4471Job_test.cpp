// Scheme 287 in a whole job: the job runner, the module and four simulated
// sockets, with the blank check the scheme restricts per socket.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/schemes/SchemeJob.h"

using namespace schemejob;

namespace {

std::string Failures(const nandjob::RunResult& r) {
  std::string s;
  for (const auto& op : r.operations) s += op.name + "=" + std::to_string(op.result) + " ";
  for (const auto& w : r.warnings) s += "\nwarning: " + w;
  for (const auto& l : r.event_log) s += "\n" + l;
  return s;
}

uint32_t Le32(const std::vector<uint8_t>& p, size_t at) {
  return uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24;
}

// Boot loaders 1..3, RAW at 5, RSC at 9, the ARM DSP instance and its
// companion at the device's end (not flashed); the other attributes unused.
std::string Layout() {
  struct Row {
    uint32_t attr, start, size;
  };
  const Row rows[] = {{0x20000000, 1, 4096}, {0x21000000, 2, 2048}, {0x22000000, 3, 2048}, {0x30000000, 5, 0},
                      {0x40000007, 9, 2048}, {0xA0000000, 4096, 0}, {0xB0000000, 4096, 0}};
  std::ostringstream f;
  for (uint32_t n = 1; n <= 256; ++n) {
    const bool used = n <= sizeof rows / sizeof rows[0];
    f << "\"RK4471 Partition " << n << " Attribute\" = " << (used ? rows[n - 1].attr : 0xFFFFFFFFu) << "\n";
    if (!used) continue;
    f << "\"RK4471 Partition " << n << " StartBlk\" = " << rows[n - 1].start << "\n"
      << "\"RK4471 Partition " << n << " StartPage\" = 0\n"
      << "\"RK4471 Partition " << n << " SizeByte\" = " << rows[n - 1].size << "\n";
  }
  return f.str();
}

}  // namespace

TEST(MixedRK4471Job, BootCopiesRawWindowAndTablesWithABlankCheckPerSocket) {
  const std::string dir = jobtest::TempDir("rk4471");
  jobtest::WriteImage(dir, 12, [](uint32_t b) { return b != 0 && b != 8; });
  // Socket 2's bad copy 2 still carries its mark: checked, it would fail
  // the blank check.
  const KeptJob k = RunKept(dir, R"JOB(
image = "image.bin"
operations = ["erase", "blankcheck", "program", "verify"]
program_blocks = [[0, 7], [9, 11]]
[features]
"Bad block handling type" = 287
"MON: Number of Reserved blocks" = 16
"ARMDSP Checksum 0 " = 5
"bootHeaderVersion" = 2
)JOB" + Layout() + R"JOB(
[socket.2]
bad_blocks = [2, 5]
)JOB");
  const nandjob::RunResult& r = k.result;
  ASSERT_TRUE(r.ran) << r.error;
  // The copy left out is image data socket 2's device lacks: the job says so.
  EXPECT_EQ(r.exit_code(), 1) << Failures(r);
  EXPECT_TRUE(jobtest::AnyHas(r.warnings,
                              "program: socket 2: image block 2 holding data reached no block of its device"))
      << Failures(r);
  for (const auto& s : r.sockets) EXPECT_FALSE(s.failed) << s.socket << Failures(r);
  // Copy 2 left out on socket 2 only; every copy's pages one page down.
  for (uint32_t p = 2; p < 64; ++p) EXPECT_FALSE(k.Programmed(2, 2, p)) << p;
  EXPECT_EQ(k.Page(1, 2, 1), jobtest::ImagePage(2, 0));
  EXPECT_EQ(k.Page(2, 3, 5), jobtest::ImagePage(3, 4));
  const std::vector<uint8_t> h = k.Page(2, 1, 0);
  EXPECT_EQ(Le32(h, 0), 0xA1ACED00u);
  EXPECT_EQ(Le32(h, 8), 2u);   // pages
  EXPECT_EQ(Le32(h, 12), 1u);  // StartBlk
  EXPECT_EQ(Le32(h, 32), 0x01080840u);
  EXPECT_EQ(Le32(h, 76), 0x00070004u);
  EXPECT_EQ(h[512], 0xFF);
  // The RAW window: socket 2 past its bad block 5 at 6 .. 8.
  EXPECT_EQ(k.Page(2, 7, 3), jobtest::ImagePage(6, 3));
  EXPECT_EQ(k.Page(1, 6, 3), jobtest::ImagePage(6, 3));
  const uint32_t rawAt[2] = {5, 6};
  for (int s = 1; s <= 2; ++s) {
    SCOPED_TRACE("socket " + std::to_string(s));
    const std::vector<uint8_t> t = k.Page(s, 0, 63), w = k.Page(s, rawAt[s - 1], 0);
    EXPECT_EQ(t, w);
    EXPECT_EQ(Le32(t, 400), rawAt[s - 1]);
    EXPECT_EQ(Le32(t, 404), rawAt[s - 1] + 2);
    EXPECT_EQ(Le32(t, 408), 4096u + 80);
    EXPECT_EQ(Le32(t, 412), 4095u);
    EXPECT_EQ(t[416], 1);
    EXPECT_EQ(Le32(t, 420), 7u);
    EXPECT_EQ(Le32(t, 436), 9u);
    EXPECT_EQ(std::vector<uint8_t>(t.begin() + 2044, t.begin() + 2048),
              (std::vector<uint8_t>{0x34, 0x12, 0x55, 0xAA}));
    EXPECT_FALSE(k.Programmed(s, 0, 0));
    EXPECT_FALSE(k.Programmed(s, rawAt[s - 1], 1));
  }
  EXPECT_EQ(k.Page(2, 9, 0), jobtest::ImagePage(9, 0));
}
