// Program, verify and blank check on the accelerated FPGAs: the sequencer
// path and the page-buffer path with the image streamed from mass storage,
// against the direct path's results.
#include <gtest/gtest.h>

#include "tests/algorithm/ImageFixture.h"

using Op = AlgorithmTypes::DEV_OP_E;
using R = AlgorithmTypes::ALG_RESULT_E;

namespace {

struct PathCase {
  uint16_t version;
  uint8_t revision;
  bool streamed;
  const char* name;
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class AccelTest : public ImageOpsTest {
 protected:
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

class Paths : public AccelTest, public ::testing::WithParamInterface<PathCase> {};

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

INSTANTIATE_TEST_SUITE_P(
    Fpgas, Paths,
    ::testing::Values(PathCase{0x0100, 1, false, "Direct"}, PathCase{0xF110, 3, false, "SequencerRev3"},
                      PathCase{0xF116, 0, false, "SequencerBitErrTable"},
                      PathCase{0xF117, 0, false, "PageBufferFpgaFromMemory"},
                      PathCase{0xF117, 0, true, "PageBufferStreamed"}),
    [](const ::testing::TestParamInfo<PathCase>& i) { return std::string(i.param.name); });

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
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].mask, 0x2);
  EXPECT_EQ(f[0].address, (3u << 12) | 31);
}

// Sequencer blank check restricted by the scheme: the scheme is asked about
// each block on a window of exactly the two pages its buffer holds, and only
// the sockets it programs in a block are checked there.
TEST_F(AccelTest, SequencerBlankCheckChecksOnlyTheSocketsTheSchemePrograms) {
  UseImageScheme(host.features);
  ImageScheme().socket_buffers = true;
  ImageScheme().disturb_blank_check = true;
  ImageScheme().null_duts = [](uint32_t blk) -> uint8_t { return blk == 1 ? 0xC : blk == 2 ? 0xF : 0; };
  for (uint32_t b = 3; b < 4096; ++b) host.disabled[1].insert(b);
  std::vector<uint8_t> dirty(kPageBytes, 0xFF);
  dirty[0] = 0x00;
  for (int d = 0; d < 4; ++d) {
    chip(d).raw_write(Row(1, 4), dirty);
    chip(d).raw_write(Row(2, 4), dirty);
  }
  MakeImage(3);
  host.fail_policy = [this](const sim::SocketFailure& f) {
    host.set_active_duts(uint8_t(host.active_dut_mask() & ~f.mask));
    return true;
  };
  StartOn(0xF111, 5);
  EXPECT_EQ(alg->BlankCheck(), R::ALG_RESULT_OK);
  auto f = FailuresOf(Op::DEV_OP_BLANKCHECK);
  ASSERT_EQ(f.size(), 1u) << ::testing::PrintToString(f);
  EXPECT_EQ(f[0].mask, 0x3);
  EXPECT_EQ(f[0].address >> 12, 1u);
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
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].mask, 0x1);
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
}

}  // namespace
