// Program, verify and blank check on the accelerated FPGAs: the sequencer
// path and the page-buffer path with the image streamed from mass storage,
// against the direct path's results.
#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "tests/algorithm/ImageFixture.h"

using Op = AlgorithmTypes::DEV_OP_E;
using R = AlgorithmTypes::ALG_RESULT_E;

namespace {

struct PathCase {
  uint16_t version;
  uint8_t revision;
  bool streamed;
  const char* name;
  bool wide = false;  // the 16-bit device
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

// The FPGA kinds of the path-differential tests, with the 8-bit and the
// 16-bit device.
const PathCase kAllPaths[] = {
    PathCase{0x0100, 1, false, "Direct"},
    PathCase{0xF110, 3, false, "SequencerRev3"},
    PathCase{0xF111, 5, false, "SequencerRev5"},
    PathCase{0xF116, 0, false, "SequencerBitErrTable"},
    PathCase{0xF117, 0, false, "PageBufferFpgaFromMemory"},
    PathCase{0xF117, 0, true, "PageBufferStreamed"},
    PathCase{0x0100, 1, false, "Direct16", true},
    PathCase{0xF110, 3, false, "SequencerRev3_16", true},
    PathCase{0xF111, 5, false, "SequencerRev5_16", true},
    PathCase{0xF116, 0, false, "SequencerBitErrTable16", true},
    PathCase{0xF117, 0, false, "PageBufferFpgaFromMemory16", true},
    PathCase{0xF117, 0, true, "PageBufferStreamed16", true},
};
std::string PathName(const ::testing::TestParamInfo<PathCase>& i) { return std::string(i.param.name); }

class AccelTest : public ImageOpsTest {
 protected:
  // The strict simulation refused nothing and counted no wrong use of the
  // FPGA or the host (the CPU cycles dropped while routed included), and
  // no chip took a command while busy.
  void TearDown() override {
    EXPECT_EQ(fpga.faults(), 0u);
    EXPECT_EQ(host.refused.total(), 0u);
    for (int d = 0; d < 4; ++d) EXPECT_EQ(chip(d).stats.busy_violations, 0u) << "DUT " << d;
    ImageOpsTest::TearDown();
  }
  // The path's device (before anything is set on the chips).
  void UsePath(const PathCase& c) {
    if (c.wide) UseWideDevice();
  }
  void StartOn(uint16_t version, uint8_t revision) {
    fpga.set_version(version, revision);
    Start();
  }
  ImagePageInfo Streamed(uint32_t first, uint32_t count) {
    ImagePageInfo w = Window(first, count);
    w.data_source = 4;
    return w;
  }
};

class Paths : public AccelTest, public ::testing::WithParamInterface<PathCase> {
 protected:
  void SetUp() override {
    AccelTest::SetUp();
    UsePath(GetParam());
  }
};

// The same job leaves the same chips on every path: bad blocks skipped per
// socket, a block the host's program list disables left out (its bytes
// still pass in the stream), two windows that continue each other.
TEST_P(Paths, SameJobSameChips) {
  const PathCase& c = GetParam();
  MarkBad(2, 1);
  MakeImage(4);
  host.dev_parm_strings[18] = std::to_string(4 * kBlockBytes);
  host.disabled[1].insert(2);
  StartOn(c.version, c.revision);
  ImagePageInfo w1 = c.streamed ? Streamed(0, 3) : Window(0, 3);
  ImagePageInfo w2 = c.streamed ? Streamed(3, 1) : Window(3, 1);
  EXPECT_EQ(alg->Program(w1), R::ALG_RESULT_OK);
  EXPECT_EQ(alg->Program(w2), R::ALG_RESULT_OK);
  EXPECT_EQ(alg->Verify(w1), R::ALG_RESULT_OK);
  EXPECT_EQ(alg->Verify(w2), R::ALG_RESULT_OK);
  EXPECT_TRUE(host.failures.empty()) << ::testing::PrintToString(host.failures);
  ExpectChipsHold(0, 2);
  ExpectChipsHold(3, 1);
  for (int d = 0; d < 4; ++d) {
    EXPECT_FALSE(chip(d).is_programmed(Row(Phys(d, 2), 0))) << d;
    EXPECT_EQ(chip(d).programmed_rows().size(), 3 * kPages + bad[d].size()) << d;
    EXPECT_EQ(chip(d).stats.addressing_faults, 0u);
  }
  EXPECT_EQ(fpga.cycles_while_routed, 0u);
  const bool sequencer = c.version >= 0xF000;
  EXPECT_EQ(!fpga.seq_log.empty(), sequencer);
  if (c.streamed) {
    // Program: the stream continues from window to window without a seek;
    // the verify's first window goes back to the start once.
    EXPECT_EQ(host.ms_seeks, 1);
    EXPECT_EQ(host.ms_report_mismatches, 0);
    ASSERT_EQ(host.ms_window_ends.size(), 4u);
    EXPECT_EQ(host.ms_window_ends[1].reached + sim::SimHost::MS_PRELOAD, 4 * kBlockBytes);
  }
  alg->PowerDown();
  ASSERT_TRUE(prog.Unload());
  EXPECT_EQ(host.live_allocations(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Fpgas, Paths, ::testing::ValuesIn(kAllPaths), PathName);

// Sequencer path: a failing page, a flipped bit under interleaved verify,
// a verify mismatch and a DUT timeout are reported per socket, one page
// late, as four-bit socket masks.
TEST_F(AccelTest, SequencerFailuresAreReportedPerSocket) {
  MakeImage(2);
  host.dev_parm_strings[18] = std::to_string(2 * kBlockBytes);
  host.features["Verify After Programming"] = 1;
  chip(1).program_fail_rows.insert(Row(0, 5));
  chip(3).flip_on_read(Row(1, 7), 100, 0x01);
  StartOn(0xF111, 5);
  ImagePageInfo w = Window(0, 2);
  EXPECT_EQ(alg->Program(w), R::ALG_RESULT_OK);
  auto f = FailuresOf(Op::DEV_OP_PROGRAM);
  ASSERT_EQ(f.size(), 2u) << ::testing::PrintToString(host.failures);
  EXPECT_EQ(f[0].mask, 0x2);
  EXPECT_EQ(f[0].address, 5u);
  EXPECT_EQ(f[1].mask, 0x8);
  EXPECT_EQ(f[1].address, (1u << 12) | 7);
  EXPECT_EQ(host.active_dut_mask(), 0x5);
  EXPECT_FALSE(chip(1).is_programmed(Row(0, 6)));

  // The verify: DUT 0 times out on the sequencer, DUT 2 reads a flipped
  // bit; with no socket left the verify fails.
  host.set_active_duts(0x5);
  chip(2).flip_on_read(Row(1, 0), 3, 0x04);
  host.failures.clear();
  fpga.seq_timeout_duts = 0x1;
  EXPECT_EQ(alg->Verify(w), R::ALG_RESULT_VERIFY_FAIL);
  f = FailuresOf(Op::DEV_OP_VERIFY);
  ASSERT_EQ(f.size(), 2u) << ::testing::PrintToString(host.failures);
  EXPECT_EQ(f[0].mask, 0x1);  // timed out: a socket, not 0x11
  EXPECT_EQ(f[0].address, 0u);
  EXPECT_EQ(f[1].mask, 0x4);
  EXPECT_EQ(f[1].address, 1u << 12);
  fpga.seq_timeout_duts = 0;
  host.set_active_duts(0xF);

  // With the host's current operation 10 the separate verify is skipped.
  host.current_op = 10;
  const size_t ops = fpga.seq_log.size();
  EXPECT_EQ(alg->Verify(w), R::ALG_RESULT_OK);
  EXPECT_EQ(fpga.seq_log.size(), ops);
  for (int d = 0; d < 4; ++d) EXPECT_EQ(chip(d).stats.addressing_faults, 0u);
}

// Sequencer blank check: "Verify Level" 50 checks the first half of each
// block; a stop answer fails the check.
TEST_F(AccelTest, SequencerBlankCheckHonoursTheVerifyLevel) {
  host.features["Verify Level"] = 50;
  host.dev_parm_strings[18] = std::to_string(4 * kBlockBytes);
  // The check covers the blocks the host's program list enables.
  for (uint32_t b = 4; b < 4096; ++b) host.disabled[1].insert(b);
  std::vector<uint8_t> zeros(kPageBytes, 0);
  chip(2).raw_write(Row(3, 40), zeros);
  StartOn(0xF111, 5);
  EXPECT_EQ(alg->BlankCheck(), R::ALG_RESULT_OK);
  chip(1).raw_write(Row(3, 31), zeros);
  host.fail_policy = [](const sim::SocketFailure&) { return false; };
  EXPECT_EQ(alg->BlankCheck(), R::ALG_RESULT_BLANK_FAIL);
  auto f = FailuresOf(Op::DEV_OP_BLANKCHECK);
  ASSERT_TRUE(testsupport::OneFailureOn(f, 0x2));
  EXPECT_EQ(f[0].address, (3u << 12) | 31);
  for (int d = 0; d < 4; ++d) EXPECT_EQ(chip(d).stats.addressing_faults, 0u);
}

// Page-buffer path: a failure the host refuses ends the window, which still
// drains its stream, so that the next window follows without a seek; an
// abort is an abort.
TEST_F(AccelTest, PageBufferFailureAbortAndRepositionedStream) {
  MakeImage(4);
  host.dev_parm_strings[18] = std::to_string(4 * kBlockBytes);
  chip(0).program_fail_rows.insert(Row(1, 3));
  StartOn(0xF117, 0);
  host.fail_policy = [](const sim::SocketFailure&) { return false; };
  // Starts at block 1: the stream is repositioned there.
  ImagePageInfo w = Streamed(1, 2);
  EXPECT_EQ(alg->Program(w), R::ALG_RESULT_PROGRAM_FAIL);
  auto f = FailuresOf(Op::DEV_OP_PROGRAM);
  ASSERT_TRUE(testsupport::OneFailureOn(f, 0x1));
  EXPECT_EQ(f[0].address, (1u << 12) | 3);
  EXPECT_EQ(host.ms_seeks, 1);
  EXPECT_EQ(host.ms_report_mismatches, 0);
  EXPECT_EQ(host.ms_position, 3 * kBlockBytes);

  host.fail_policy = nullptr;
  chip(0).program_fail_rows.clear();
  ImagePageInfo next = Streamed(3, 1);
  EXPECT_EQ(alg->Program(next), R::ALG_RESULT_OK);
  EXPECT_EQ(FailuresOf(Op::DEV_OP_PROGRAM).size(), 1u) << ::testing::PrintToString(host.failures);
  EXPECT_EQ(host.ms_seeks, 1);
  // Every socket holds the block exactly, the one that failed before too.
  for (int d = 0; d < 4; ++d)
    for (uint32_t p = 0; p < kPages; ++p) {
      const std::vector<uint8_t> got = chip(d).raw_page(Row(3, p));
      ASSERT_TRUE(std::equal(got.begin(), got.end(), ImagePage(3, p))) << d << " " << p;
    }

  host.polls = 0;
  host.abort_after_polls = 1;
  ImagePageInfo again = Streamed(0, 1);
  EXPECT_EQ(alg->Program(again), R::ALG_RESULT_ABORTED);
  for (int d = 0; d < 4; ++d) EXPECT_EQ(chip(d).stats.addressing_faults, 0u);
}

class PathsWithScheme : public AccelTest, public ::testing::WithParamInterface<PathCase> {
 protected:
  void SetUp() override {
    AccelTest::SetUp();
    UsePath(GetParam());
    UseImageScheme(host.features);
    ImageScheme() = ImageSchemeConfig();
  }
  ImagePageInfo W(uint32_t first, uint32_t count) {
    return GetParam().streamed ? Streamed(first, count) : Window(first, count);
  }
  // Blank check and erase cover the first `blocks` blocks only.
  void LimitTo(uint32_t blocks) {
    for (uint32_t b = blocks; b < 4096; ++b) host.disabled[1].insert(b);
  }
  // The host takes failed sockets out and lets the job go on.
  void HostTakesFailedSocketsOut() {
    host.fail_policy = [this](const sim::SocketFailure& f) {
      host.set_active_duts(uint8_t(host.active_dut_mask() & ~f.mask));
      return true;
    };
  }
  void ExpectNoAddressingFault() {
    for (int d = 0; d < 4; ++d) EXPECT_EQ(chip(d).stats.addressing_faults, 0u) << "DUT " << d;
    EXPECT_EQ(fpga.cycles_while_routed, 0u);
  }
};

// A socket whose physical block lies outside the device (0xFFFFFFFF, or the
// device's block count) sits that block out on every path: no cycle reaches
// its chip, and it is reported once per operation and block, as the direct
// path reports it; the other sockets get the block.  The host keeps every
// socket in the job, so a path that still started the sequencer on such a
// socket would address a row beyond the device.
TEST_P(PathsWithScheme, SocketsWithoutAPlaceForABlockSitItOut) {
  ImageScheme().translate = [](uint32_t blk, uint32_t phys[4]) {
    if (blk == 1) {
      phys[2] = 0xFFFFFFFFu;
      phys[3] = 4096;
    }
  };
  host.fail_policy = [](const sim::SocketFailure&) { return true; };
  MakeImage(3);
  host.dev_parm_strings[18] = std::to_string(3 * kBlockBytes);
  LimitTo(3);
  StartOn(GetParam().version, GetParam().revision);
  EXPECT_EQ(alg->BlankCheck(), R::ALG_RESULT_OK);
  EXPECT_TRUE(host.failures.empty()) << ::testing::PrintToString(host.failures);
  ImagePageInfo w = W(0, 3);
  EXPECT_EQ(alg->Program(w), R::ALG_RESULT_OK);
  EXPECT_EQ(alg->Verify(w), R::ALG_RESULT_OK);
  ASSERT_EQ(host.failures.size(), 2u) << ::testing::PrintToString(host.failures);
  EXPECT_EQ(host.failures[0].op, Op::DEV_OP_PROGRAM);
  EXPECT_EQ(host.failures[1].op, Op::DEV_OP_VERIFY);
  for (const auto& f : host.failures) {
    EXPECT_EQ(f.mask, 0xC);
    EXPECT_EQ(f.address, 1u << 12);
  }
  EXPECT_TRUE(Logged("Skt2: block 1 is mapped outside the device\n"));
  EXPECT_TRUE(Logged("Skt1: block 1 is mapped outside the device\n"));
  ExpectNoAddressingFault();
  for (int d = 0; d < 4; ++d) {
    for (uint32_t b = 0; b < 3; ++b)
      for (uint32_t p : {0u, 31u, 63u}) {
        const bool held = d < 2 || b != 1;
        EXPECT_EQ(ChipHolds(d, Row(b, p), ImagePage(b, p)), held) << d << " " << b << " " << p;
      }
    EXPECT_EQ(chip(d).programmed_rows().size(), (d < 2 ? 3 : 2) * kPages) << d;
  }
  // Sockets never reached by a block's pages are back for the next block.
  EXPECT_EQ(alg->DutsSwitchedOff(), 0);
  EXPECT_EQ(host.active_dut_mask(), 0xF);
}

// A block no socket has a place for (a block without data in a partition
// layout) is neither blank-checked nor read; the operations go on and
// nothing fails.
TEST_P(PathsWithScheme, BlocksNoSocketHasAPlaceForAreNotReadOrChecked) {
  auto unmapped = [](uint32_t blk, uint32_t phys[4]) {
    if (blk == 1)
      for (int d = 0; d < 4; ++d) phys[d] = d == 0 ? 0xFFFFFFFFu : 4096 + uint32_t(d);
  };
  MakeImage(3);
  host.dev_parm_strings[18] = std::to_string(3 * kBlockBytes);
  LimitTo(3);
  StartOn(GetParam().version, GetParam().revision);
  ImageScheme().translate = unmapped;
  EXPECT_EQ(alg->BlankCheck(), R::ALG_RESULT_OK);
  ImageScheme().translate = nullptr;
  ImagePageInfo w = W(0, 3);
  ASSERT_EQ(alg->Program(w), R::ALG_RESULT_OK);
  ImageScheme().translate = unmapped;
  std::vector<uint8_t> back(3 * kBlockBytes, 0x5A);
  ImagePageInfo r = Window(0, 3, back.data());
  EXPECT_EQ(alg->Read(r), R::ALG_RESULT_OK);
  EXPECT_TRUE(host.failures.empty()) << ::testing::PrintToString(host.failures);
  EXPECT_TRUE(std::equal(back.begin(), back.begin() + kBlockBytes, ImagePage(0, 0)));
  EXPECT_TRUE(std::equal(back.begin() + 2 * kBlockBytes, back.end(), ImagePage(2, 0)));
  EXPECT_EQ(back[kBlockBytes], 0x5A);  // block 1 is not read
  ExpectNoAddressingFault();
  EXPECT_EQ(host.active_dut_mask(), 0xF);
}

// Blocks the scheme wants the devices' on-chip ECC in are compared without
// their spare area on every path: the devices wrote their own parity there.
// (A scheme that wants on-chip ECC in a block already at Initialize keeps
// the job off the page-buffer path; one that decides later does not.)
TEST_P(PathsWithScheme, OnChipEccBlocksAreVerifiedWithoutTheirSpare) {
  MakeImage(3);
  host.dev_parm_strings[18] = std::to_string(3 * kBlockBytes);
  StartOn(GetParam().version, GetParam().revision);
  ImageScheme().ecc = [](int blk) -> uint32_t { return blk == 1 ? 0xF : 0; };
  ImagePageInfo w = W(0, 3);
  ASSERT_EQ(alg->Program(w), R::ALG_RESULT_OK);
  EXPECT_TRUE(chip(2).programmed_with_ecc(Row(1, 4)));
  EXPECT_FALSE(chip(2).programmed_with_ecc(Row(2, 4)));
  const std::vector<uint8_t> page = chip(2).raw_page(Row(1, 4));
  EXPECT_FALSE(std::equal(page.begin() + 2048, page.end(), ImagePage(1, 4) + 2048));
  EXPECT_EQ(alg->Verify(w), R::ALG_RESULT_OK);
  EXPECT_TRUE(host.failures.empty()) << ::testing::PrintToString(host.failures);
  // After the switch back a flipped bit of the main area is seen.
  chip(3).flip_on_read(Row(2, 4), 600, 0x08);
  EXPECT_EQ(alg->Verify(w), R::ALG_RESULT_OK);
  const auto f = FailuresOf(Op::DEV_OP_VERIFY);
  ASSERT_TRUE(testsupport::OneFailureOn(f, 0x8)) << ::testing::PrintToString(host.failures);
  EXPECT_EQ(f[0].address, (2u << 12) | 4);
  ExpectNoAddressingFault();
  EXPECT_EQ(fpga.loader_loads != 0, GetParam().streamed);
}

// A block the host's program list disables in the middle of a streamed
// window still passes in the stream: the blocks after it get their own
// pages on every path.
TEST_P(PathsWithScheme, BlocksAfterADisabledBlockGetTheirOwnPages) {
  MakeImage(4);
  host.dev_parm_strings[18] = std::to_string(4 * kBlockBytes);
  host.disabled[1].insert(1);
  StartOn(GetParam().version, GetParam().revision);
  ImagePageInfo w = W(0, 4);
  ASSERT_EQ(alg->Program(w), R::ALG_RESULT_OK);
  EXPECT_EQ(alg->Verify(w), R::ALG_RESULT_OK);
  EXPECT_TRUE(host.failures.empty()) << ::testing::PrintToString(host.failures);
  ExpectChipsHold(0, 1);
  ExpectChipsHold(2, 2);
  for (int d = 0; d < 4; ++d) EXPECT_FALSE(chip(d).is_programmed(Row(1, 0))) << d;
  ExpectNoAddressingFault();
}

// A blank check the scheme restricts: the scheme is asked about each block
// on a window of exactly the two pages its buffer holds, and only the
// sockets it programs in a block are checked there (block 1: DUTs 0 and 1;
// block 2: none), on every path.
TEST_P(PathsWithScheme, BlankCheckChecksOnlyTheSocketsTheSchemeProgramsInABlock) {
  ImageScheme().socket_buffers = true;
  ImageScheme().disturb_blank_check = true;
  ImageScheme().null_duts = [](uint32_t blk) -> uint8_t { return blk == 1 ? 0xC : blk == 2 ? 0xF : 0; };
  LimitTo(3);
  std::vector<uint8_t> dirty(kPageBytes, 0xFF);
  dirty[0] = 0x00;
  for (int d = 0; d < 4; ++d) {
    chip(d).raw_write(Row(1, 4), dirty);
    chip(d).raw_write(Row(2, 4), dirty);
  }
  MakeImage(3);
  HostTakesFailedSocketsOut();
  StartOn(GetParam().version, GetParam().revision);
  EXPECT_EQ(alg->BlankCheck(), R::ALG_RESULT_OK);
  auto f = FailuresOf(Op::DEV_OP_BLANKCHECK);
  ASSERT_TRUE(testsupport::OneFailureOn(f, 0x3));
  EXPECT_EQ(f[0].address, (1u << 12) | 4u);
  ExpectNoAddressingFault();
}

// Pages the scheme builds per socket go through the CPU between the
// sequencer's image pages; each kind keeps its own results.  (A streamed
// window cannot take pages built per socket from this scheme.)
TEST_P(PathsWithScheme, ImagePagesAndPagesBuiltPerSocketAlternate) {
  if (GetParam().streamed) GTEST_SKIP() << "the scheme builds no page per socket from the stream";
  ImageScheme().socket_page = [](uint32_t p) { return p % 3 == 1; };
  MakeImage(2);
  host.dev_parm_strings[18] = std::to_string(2 * kBlockBytes);
  StartOn(GetParam().version, GetParam().revision);
  ImagePageInfo w = W(0, 2);
  ASSERT_EQ(alg->Program(w), R::ALG_RESULT_OK);
  EXPECT_TRUE(host.failures.empty()) << ::testing::PrintToString(host.failures);
  for (int d = 0; d < 4; ++d)
    for (uint32_t p : {0u, 1u, 2u, 4u, 63u}) {
      std::vector<uint8_t> want(ImagePage(1, p), ImagePage(1, p) + kPageBytes);
      if (p % 3 == 1) want[0] = uint8_t(want[0] ^ (d + 1));
      EXPECT_TRUE(ChipHolds(d, Row(1, p), want.data())) << d << " " << p;
    }
  EXPECT_EQ(alg->Verify(w), R::ALG_RESULT_OK);
  EXPECT_TRUE(host.failures.empty()) << ::testing::PrintToString(host.failures);
  // A bit off on a page built per socket (DUT 2) and on the image page
  // after it (DUT 1).
  chip(2).flip_on_read(Row(1, 4), 100, 0x01);
  chip(1).flip_on_read(Row(1, 5), 100, 0x01);
  EXPECT_EQ(alg->Verify(w), R::ALG_RESULT_OK);
  const auto f = FailuresOf(Op::DEV_OP_VERIFY);
  ASSERT_EQ(f.size(), 2u) << ::testing::PrintToString(host.failures);
  EXPECT_EQ(f[0].mask, 0x4);
  EXPECT_EQ(f[0].address, ((1u << 12) | 4) + (wide ? 50 : 100));  // with the word that differs
  EXPECT_EQ(f[1].mask, 0x2);
  EXPECT_EQ(f[1].address, (1u << 12) | 5);
  ExpectNoAddressingFault();
}

// A device whose only non-erased word is the last word of a page, or whose
// only non-erased page lies in block 0, fails the blank check on its socket;
// the direct path names the word, the sequencer the page.
TEST_P(PathsWithScheme, BlankCheckFindsTheLastWordOfAPageAndBlockZero) {
  LimitTo(8);
  std::vector<uint8_t> lastWord(kPageBytes, 0xFF), inBlock0(kPageBytes, 0xFF);
  lastWord[kPageBytes - 1] = 0xFE;
  inBlock0[100] = 0x00;
  chip(1).raw_write(Row(5, 63), lastWord);
  chip(2).raw_write(Row(0, 9), inBlock0);
  HostTakesFailedSocketsOut();
  StartOn(GetParam().version, GetParam().revision);
  EXPECT_EQ(alg->BlankCheck(), R::ALG_RESULT_OK);
  auto f = FailuresOf(Op::DEV_OP_BLANKCHECK);
  ASSERT_EQ(f.size(), 2u) << ::testing::PrintToString(f);
  const bool direct = GetParam().version < 0xF000;
  EXPECT_EQ(f[0].mask, 0x4);
  // The direct path names the bus word (on a 16-bit device two bytes).
  const uint32_t bytesPerWord = wide ? 2 : 1;
  EXPECT_EQ(f[0].address, 9u + (direct ? 100u / bytesPerWord : 0u));
  EXPECT_EQ(f[1].mask, 0x2);
  EXPECT_EQ(f[1].address, ((5u << 12) | 63u) + (direct ? (kPageBytes - 1) / bytesPerWord : 0u));
  ExpectNoAddressingFault();
}

INSTANTIATE_TEST_SUITE_P(Fpgas, PathsWithScheme, ::testing::ValuesIn(kAllPaths), PathName);

// The page-buffer loader may hold its current buffer at the second half of
// the page RAM when a window starts: the host preloads there, and the pages
// come from there.
TEST_F(AccelTest, StreamedWindowStartingOnTheLoadersSecondBuffer) {
  MakeImage(2);
  host.dev_parm_strings[18] = std::to_string(2 * kBlockBytes);
  StartOn(0xF117, 0);
  fpga.set_reg(sim::SimFpga::MS_CTRL, fpga.reg(sim::SimFpga::MS_CTRL) | sim::SimFpga::MS_CUR_BUF);
  ImagePageInfo w = Streamed(0, 2);
  EXPECT_EQ(alg->Program(w), R::ALG_RESULT_OK);
  EXPECT_TRUE(host.failures.empty()) << ::testing::PrintToString(host.failures);
  ExpectChipsHold(0, 2);
  EXPECT_EQ(host.ms_report_mismatches, 0);
}

// After a sequencer blank check that failed, the sequencer's result
// register still holds that compare: the pre-program blocks, which the CPU
// programs, take their page status from the devices.
TEST_F(AccelTest, CpuProgrammedPagesIgnoreAnEarlierSequencerResult) {
  UseImageScheme(host.features);
  ImageScheme() = ImageSchemeConfig();
  ImageScheme().preprog = {{3, {10, 11, 12, 13}}};
  host.dev_parm_strings[18] = std::to_string(4 * kBlockBytes);
  for (uint32_t b = 3; b < 4096; ++b) host.disabled[1].insert(b);
  host.fail_policy = [](const sim::SocketFailure&) { return true; };
  std::vector<uint8_t> dirty(kPageBytes, 0x00);
  chip(1).raw_write(Row(2, 63), dirty);
  MakeImage(4);
  StartOn(0xF111, 5);
  EXPECT_EQ(alg->BlankCheck(), R::ALG_RESULT_OK);
  ASSERT_EQ(FailuresOf(Op::DEV_OP_BLANKCHECK).size(), 1u);
  host.disabled[1].erase(3);
  ImagePageInfo w = Window(0, 2);
  EXPECT_EQ(alg->Program(w), R::ALG_RESULT_OK);
  EXPECT_TRUE(FailuresOf(Op::DEV_OP_PROGRAM).empty()) << ::testing::PrintToString(host.failures);
  for (int d = 0; d < 4; ++d) {
    const std::vector<uint8_t> got = chip(d).raw_page(Row(10 + d, 0));
    EXPECT_TRUE(std::equal(got.begin(), got.end(), ImagePage(3, 0))) << d;
  }
}

// A reset failure at the start of a sequencer verify is a verify failure.
TEST_F(AccelTest, SequencerVerifyResetFailureIsAVerifyFailure) {
  MakeImage(1);
  host.dev_parm_strings[18] = std::to_string(kBlockBytes);
  StartOn(0xF111, 5);
  ImagePageInfo w = Window(0, 1);
  ASSERT_EQ(alg->Program(w), R::ALG_RESULT_OK);
  chip(1).stuck_busy = true;
  // The host stops at the busy socket and takes it out of the job: only the
  // reset before the blocks fails.
  host.fail_policy = [this](const sim::SocketFailure& f) {
    host.set_active_duts(uint8_t(host.active_dut_mask() & ~f.mask));
    return false;
  };
  EXPECT_EQ(alg->Verify(w), R::ALG_RESULT_VERIFY_FAIL);
  ASSERT_TRUE(testsupport::OneFailureOn(host.failures, 0x2));
  EXPECT_EQ(host.failures[0].op, Op::DEV_OP_ACCESS);
}

// ---------------------------------------------------------------------------
// Results of program and verify: the same job gives the same results and
// the same failure reports on every path.

struct ResultCase {
  const char* name;
  bool verify;  // the case is in the verify (the program passes)
  std::map<std::string, uint32_t> features;
  std::function<void(sim::SimProgrammer&)> setup;  // right before the operation
  int result;
  std::vector<sim::SocketFailure> failures;  // of the operation's kind
  bool sequencerOnly;
};
void PrintTo(const ResultCase& c, std::ostream* os) { *os << c.name; }

class Results : public AccelTest, public ::testing::WithParamInterface<std::tuple<ResultCase, PathCase>> {
 public:
  static uint32_t Addr(uint32_t b, uint32_t p) { return (b << 12) | p; }

 protected:
  void SetUp() override {
    AccelTest::SetUp();
    UsePath(std::get<1>(GetParam()));
  }
};

// Bits flipped on read of DUT 1, block 1, page 5: one per byte.
void Flip(sim::SimProgrammer& t, int bits) {
  for (int i = 0; i < bits; ++i) t.chip(1).flip_on_read(1 * 64 + 5, uint32_t(300 + 7 * i), 0x02);
}

TEST_P(Results, AreTheSameOnEveryPath) {
  const ResultCase& c = std::get<0>(GetParam());
  const PathCase& path = std::get<1>(GetParam());
  if (c.sequencerOnly && path.version < 0xF000) GTEST_SKIP() << "no sequencer";
  MakeImage(2);
  host.dev_parm_strings[18] = std::to_string(2 * kBlockBytes);
  for (const auto& f : c.features) host.features[f.first] = f.second;
  StartOn(path.version, path.revision);
  host.polls = 0;
  ImagePageInfo w = path.streamed ? Streamed(0, 2) : Window(0, 2);
  const Op op = c.verify ? Op::DEV_OP_VERIFY : Op::DEV_OP_PROGRAM;
  int r;
  if (c.verify) {
    ASSERT_EQ(alg->Program(w), R::ALG_RESULT_OK);
    ASSERT_TRUE(host.failures.empty()) << ::testing::PrintToString(host.failures);
    c.setup(prog);
    r = alg->Verify(w);
  } else {
    c.setup(prog);
    r = alg->Program(w);
  }
  EXPECT_EQ(r, c.result);
  const auto f = FailuresOf(op);
  ASSERT_EQ(f.size(), c.failures.size()) << ::testing::PrintToString(host.failures);
  for (size_t i = 0; i < f.size(); ++i) {
    EXPECT_EQ(f[i].mask, c.failures[i].mask) << i;
    EXPECT_EQ(f[i].address, c.failures[i].address) << i;
  }
  for (int d = 0; d < 4; ++d) EXPECT_EQ(chip(d).stats.addressing_faults, 0u);
}

std::vector<ResultCase> ResultCases() {
  using F = sim::SocketFailure;
  const auto S = [](uint8_t mask, uint32_t addr) { return F{Op::DEV_OP_PROGRAM, mask, addr, 0}; };
  return {
      {"LastPageOfABlockFailsItsProgram",
       false,
       {},
       [](sim::SimProgrammer& t) { t.chip(2).program_fail_rows.insert(1 * 64 + 63); },
       R::ALG_RESULT_OK,
       {S(0x4, Results::Addr(1, 63))},
       false},
      {"LastPageOfTheFirstBlockFailsItsProgram",
       false,
       {},
       [](sim::SimProgrammer& t) { t.chip(0).program_fail_rows.insert(63); },
       R::ALG_RESULT_OK,
       {S(0x1, Results::Addr(0, 63))},
       false},
      {"ProgramFailureTheHostStops",
       false,
       {},
       [](sim::SimProgrammer& t) {
         t.chip(3).program_fail_rows.insert(10);
         t.host.fail_policy = [](const sim::SocketFailure&) { return false; };
       },
       R::ALG_RESULT_PROGRAM_FAIL,
       {S(0x8, Results::Addr(0, 10))},
       false},
      {"AbortedProgram",
       false,
       {},
       [](sim::SimProgrammer& t) { t.host.abort_after_polls = 1; },
       R::ALG_RESULT_ABORTED,
       {},
       false},
      {"SequencerThatNeverEnds",
       false,
       {},
       [](sim::SimProgrammer& t) { t.fpga->seq_hang = true; },
       R::ALG_RESULT_PROGRAM_FAIL,
       {S(0xF, Results::Addr(0, 0))},
       true},
      {"LastPageOfABlockMismatches",
       true,
       {},
       [](sim::SimProgrammer& t) { t.chip(0).flip_on_read(1 * 64 + 63, 9, 0x10); },
       R::ALG_RESULT_OK,
       {S(0x1, Results::Addr(1, 63))},
       false},
      {"BitErrorsWithinThePageBudget",
       true,
       {{"Error bits allowed in one page", 3}},
       [](sim::SimProgrammer& t) { Flip(t, 3); },
       R::ALG_RESULT_OK,
       {},
       false},
      {"BitErrorsBeyondThePageBudget",
       true,
       {{"Error bits allowed in one page", 3}},
       [](sim::SimProgrammer& t) { Flip(t, 4); },
       R::ALG_RESULT_OK,
       {S(0x2, Results::Addr(1, 5))},
       false},
      {"VerifyMismatchTheHostStops",
       true,
       {},
       [](sim::SimProgrammer& t) {
         Flip(t, 1);
         t.host.fail_policy = [](const sim::SocketFailure&) { return false; };
       },
       R::ALG_RESULT_VERIFY_FAIL,
       {S(0x2, Results::Addr(1, 5))},
       false},
      {"AbortedVerify",
       true,
       {},
       [](sim::SimProgrammer& t) {
         t.host.polls = 0;
         t.host.abort_after_polls = 1;
       },
       R::ALG_RESULT_ABORTED,
       {},
       false},
  };
}

INSTANTIATE_TEST_SUITE_P(Cases, Results,
                         ::testing::Combine(::testing::ValuesIn(ResultCases()),
                                            ::testing::ValuesIn(kAllPaths)),
                         [](const ::testing::TestParamInfo<std::tuple<ResultCase, PathCase>>& i) {
                           return std::string(std::get<0>(i.param).name) + "_" + std::get<1>(i.param).name;
                         });

// Interleaved verify ("Verify After Programming"): the sequencer reads each
// page back while programming; the read-back is charged against the same
// budgets as a separate verify, and a failed program status stays a
// failure whatever the budgets allow.
struct InterleavedCase {
  const char* name;
  int flips;         // bits flipped on read of DUT 1, block 1, page 5
  bool statusFails;  // that page's program status shows FAIL
  bool fails;
};
void PrintTo(const InterleavedCase& c, std::ostream* os) { *os << c.name; }

class Interleaved : public AccelTest,
                    public ::testing::WithParamInterface<std::tuple<InterleavedCase, PathCase>> {};

TEST_P(Interleaved, ChargesTheVerifyBudgets) {
  const InterleavedCase& c = std::get<0>(GetParam());
  const PathCase& path = std::get<1>(GetParam());
  MakeImage(2);
  host.dev_parm_strings[18] = std::to_string(2 * kBlockBytes);
  host.features["Verify After Programming"] = 1;
  host.features["Error bits allowed in one page"] = 2;
  for (int i = 0; i < c.flips; ++i) chip(1).flip_on_read(Row(1, 5), uint32_t(40 + 9 * i), 0x08);
  if (c.statusFails) chip(1).program_fail_rows.insert(Row(1, 5));
  StartOn(path.version, path.revision);
  ImagePageInfo w = Window(0, 2);
  EXPECT_EQ(alg->Program(w), R::ALG_RESULT_OK);
  const auto f = FailuresOf(Op::DEV_OP_PROGRAM);
  if (!c.fails) {
    EXPECT_TRUE(host.failures.empty()) << ::testing::PrintToString(host.failures);
    // A separate verify gives the same answer.
    EXPECT_EQ(alg->Verify(w), R::ALG_RESULT_OK);
    EXPECT_TRUE(host.failures.empty()) << ::testing::PrintToString(host.failures);
    return;
  }
  ASSERT_TRUE(testsupport::OneFailureOn(f, 0x2)) << ::testing::PrintToString(host.failures);
  EXPECT_EQ(f[0].address, (1u << 12) | 5);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Interleaved,
    ::testing::Combine(::testing::Values(InterleavedCase{"WithinTheBudget", 2, false, false},
                                         InterleavedCase{"BeyondTheBudget", 3, false, true},
                                         InterleavedCase{"FailedStatusWithinTheBudget", 0, true, true},
                                         InterleavedCase{"FailedStatusAndBitErrors", 1, true, true}),
                       ::testing::Values(PathCase{0xF111, 5, false, "Sequencer"},
                                         PathCase{0xF116, 0, false, "SequencerBitErrTable"})),
    [](const ::testing::TestParamInfo<std::tuple<InterleavedCase, PathCase>>& i) {
      return std::string(std::get<0>(i.param).name) + "_" + std::get<1>(i.param).name;
    });

// ---------------------------------------------------------------------------
// Budgets at their exact value: a 512-byte sector with exactly the allowed
// bit errors passes; the per-chip budget is used up over several pages.

struct SectorCase {
  const char* name;
  std::vector<uint32_t> bytes;  // one flipped bit each, DUT 1, block 0, page 5
  const char* line;             // the failure's event-log line (null: passes)
};
void PrintTo(const SectorCase& c, std::ostream* os) { *os << c.name; }

class SectorBudgetAtItsValue : public AccelTest, public ::testing::WithParamInterface<SectorCase> {};

TEST_P(SectorBudgetAtItsValue, OnTheBitErrorTableFpga) {
  const SectorCase& c = GetParam();
  MakeImage(1);
  host.dev_parm_strings[18] = std::to_string(kBlockBytes);
  host.features["Error bits allowed in one page"] = 8;
  host.features["Error bits allowed per sector"] = 2;
  host.features["sector structure for error bits"] = 1;
  StartOn(0xF116, 0);
  ImagePageInfo w = Window(0, 1);
  ASSERT_EQ(alg->Program(w), R::ALG_RESULT_OK);
  for (uint32_t k : c.bytes) chip(1).flip_on_read(Row(0, 5), k, 0x04);
  EXPECT_EQ(alg->Verify(w), R::ALG_RESULT_OK);
  const auto f = FailuresOf(Op::DEV_OP_VERIFY);
  if (c.line == nullptr) {
    EXPECT_TRUE(f.empty()) << ::testing::PrintToString(f);
    return;
  }
  ASSERT_TRUE(testsupport::OneFailureOn(f, 0x2));
  EXPECT_EQ(f[0].address, 5u);
  EXPECT_TRUE(Logged(c.line)) << c.line;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SectorBudgetAtItsValue,
    ::testing::Values(
        SectorCase{"ExactlyTheBudget", {100, 300}, nullptr},
        SectorCase{"OneBeyond",
                   {100, 300, 500},
                   "Verify blk 0 page 5 sector 0 - fail Skt3 (3 bit-errors)- ErrBitsAllowedPerSector 2\n"},
        SectorCase{"BudgetInEachOfTwoSectors", {100, 300, 600, 900}, nullptr},
        SectorCase{"OneBeyondInTheLastSector",
                   {1600, 1700, 2040},
                   "Verify blk 0 page 5 sector 3 - fail Skt3 (3 bit-errors)- ErrBitsAllowedPerSector 2\n"}),
    [](const ::testing::TestParamInfo<SectorCase>& i) { return std::string(i.param.name); });

TEST_F(AccelTest, ChipBudgetIsUsedUpOverSeveralPages) {
  MakeImage(1);
  host.dev_parm_strings[18] = std::to_string(kBlockBytes);
  host.features["Error bits allowed in one page"] = 4;
  host.features["Error bits allowed per chip"] = 5;
  StartOn(0xF111, 5);
  ImagePageInfo w = Window(0, 1);
  ASSERT_EQ(alg->Program(w), R::ALG_RESULT_OK);
  // 3 + 2 bits use the budget up exactly; the next bit is one too many.
  for (uint32_t k : {10u, 20u, 30u}) chip(1).flip_on_read(Row(0, 5), k, 0x01);
  for (uint32_t k : {10u, 20u}) chip(1).flip_on_read(Row(0, 6), k, 0x01);
  chip(1).flip_on_read(Row(0, 7), 10, 0x01);
  EXPECT_EQ(alg->Verify(w), R::ALG_RESULT_OK);
  const auto f = FailuresOf(Op::DEV_OP_VERIFY);
  ASSERT_TRUE(testsupport::OneFailureOn(f, 0x2));
  EXPECT_EQ(f[0].address, 7u);
  EXPECT_TRUE(
      Logged("Verify blk 0 page 7 - fail Skt3 (1 bit-errors) - m_pErrorBitsAllowLeftPerChip left #0\n"));
  EXPECT_EQ(alg->ErrBitsLeftInChip(0), 5u);
}

}  // namespace
