#include <gtest/gtest.h>

#include <cstring>

#include "tests/algorithm/ImageFixture.h"

using Op = AlgorithmTypes::DEV_OP_E;
using R = AlgorithmTypes::ALG_RESULT_E;

namespace {
// Flips `bits` bits of page (block 0, page 5) of DUT 1, one per byte from
// byte 100 on.
void FlipBits(sim::SimNand& chip, int bits) {
  for (int i = 0; i < bits; ++i) chip.flip_on_read(5, uint32_t(100 + 10 * i), 0x01);
}
}  // namespace

struct PageBudgetCase {
  const char* name;
  uint32_t jobBudget;  // "Error bits allowed in one page" (0: not set)
  int schemeBudget;    // ErrorBitsAllowedPerPage
  int flips;
  bool socketBuffers;
  bool fails;
  const char* line;  // expected event-log text (null: none)
  uint32_t word;     // word of the failure report (socket buffers)
};

void PrintTo(const PageBudgetCase& c, std::ostream* os) { *os << c.name; }

class VerifyBudget : public ImageOpsTest, public ::testing::WithParamInterface<PageBudgetCase> {};

TEST_P(VerifyBudget, ChargesThePageOnce) {
  const PageBudgetCase& c = GetParam();
  UseImageScheme(host.features);
  ImageScheme().page_budget = c.schemeBudget;
  ImageScheme().socket_buffers = c.socketBuffers;
  if (c.jobBudget != 0) host.features["Error bits allowed in one page"] = c.jobBudget;
  MakeImage(1);
  Start();
  ImagePageInfo w = Window(0, 1);
  ASSERT_EQ(alg->Program(w), R::ALG_RESULT_OK);
  FlipBits(chip(1), c.flips);
  EXPECT_EQ(alg->Verify(w), R::ALG_RESULT_OK);
  auto f = FailuresOf(Op::DEV_OP_VERIFY);
  if (!c.fails) {
    EXPECT_TRUE(f.empty()) << ::testing::PrintToString(f);
    return;
  }
  // One report for the failing socket and page.
  ASSERT_TRUE(testsupport::OneFailureOn(f, 0x2));
  // The per-socket compare adds the word at which the socket failed.
  EXPECT_EQ(f[0].address, c.socketBuffers ? 5u + c.word : 5u);
  if (c.line != nullptr) {
    EXPECT_TRUE(Logged(c.line)) << c.line;
  }
  EXPECT_EQ(host.active_dut_mask(), 0xD);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VerifyBudget,
    ::testing::Values(
        PageBudgetCase{"ExactOneBit", 0, -1, 1, false, true, nullptr, 0},
        PageBudgetCase{"TwoAllowedTwoFound", 2, -1, 2, false, false, nullptr, 0},
        PageBudgetCase{"TwoAllowedThreeFound", 2, -1, 3, false, true,
                       "Dut#1 found ErrorBits#3 till byte#120 (in one page), block=#0, page=#5\n", 0},
        PageBudgetCase{"SchemeBudgetIsSmaller", 4, 1, 2, false, true,
                       "Verify blk 0 page 5 - fail Skt3 (2 bit-errors) - PageErrorBitsAllowed 4\n", 0},
        PageBudgetCase{"SocketBuffersWithin", 2, -1, 2, true, false, nullptr, 0},
        PageBudgetCase{"SocketBuffersBeyond", 2, -1, 3, true, true,
                       "Dut#1 found ErrorBits#3 till byte#120 (in one page), block=#0, page =#5\n", 120},
        PageBudgetCase{"SocketBuffersExact", 0, -1, 4, true, true, nullptr, 100}),
    [](const ::testing::TestParamInfo<PageBudgetCase>& i) { return std::string(i.param.name); });

TEST_F(ImageOpsTest, SocketBufferMismatchIsReportedAtItsWord) {
  UseImageScheme(host.features);
  ImageScheme().socket_buffers = true;
  MakeImage(1);
  Start();
  ImagePageInfo w = Window(0, 1);
  ASSERT_EQ(alg->Program(w), R::ALG_RESULT_OK);
  chip(3).flip_on_read(Row(0, 7), 300, 0x80);
  chip(3).flip_on_read(Row(0, 7), 400, 0x80);
  EXPECT_EQ(alg->Verify(w), R::ALG_RESULT_OK);
  auto f = FailuresOf(Op::DEV_OP_VERIFY);
  ASSERT_TRUE(testsupport::OneFailureOn(f, 0x8));
  EXPECT_EQ(f[0].address, 7u + 300u);
  EXPECT_EQ(f[0].value, 0u);
}

// On a 16-bit device each socket's own page goes in and is compared word by
// word, byte 2j of the page the high byte of word j (the device holds word
// j's low byte first); a flipped bit is reported at its word.
TEST_F(ImageOpsTest, SixteenBitSocketPagesAreComparedInTheDevicesByteOrder) {
  UseImageScheme(host.features);
  ImageScheme().socket_buffers = true;
  UseWideDevice();
  MakeImage(1);
  Start();
  ImagePageInfo w = Window(0, 1);
  ASSERT_EQ(alg->Program(w), R::ALG_RESULT_OK);
  for (int d = 0; d < 4; ++d) {
    const std::vector<uint8_t> raw = chip(d).raw_page(Row(0, 7));
    EXPECT_EQ(raw[0], ImagePage(0, 7)[1]) << d;
    EXPECT_EQ(raw[1], uint8_t(ImagePage(0, 7)[0] ^ (d + 1))) << d;
    EXPECT_EQ(raw[601], ImagePage(0, 7)[600]) << d;
  }
  EXPECT_EQ(alg->Verify(w), R::ALG_RESULT_OK);
  EXPECT_TRUE(FailuresOf(Op::DEV_OP_VERIFY).empty()) << ::testing::PrintToString(host.failures);
  chip(3).flip_on_read(Row(0, 7), 601, 0x04);  // the high byte of word 300
  EXPECT_EQ(alg->Verify(w), R::ALG_RESULT_OK);
  auto f = FailuresOf(Op::DEV_OP_VERIFY);
  ASSERT_TRUE(testsupport::OneFailureOn(f, 0x8));
  EXPECT_EQ(f[0].address, 7u + 300u);
}

TEST_F(ImageOpsTest, VerifyFailsWhenTheHostStops) {
  MakeImage(1);
  Start();
  ImagePageInfo w = Window(0, 1);
  ASSERT_EQ(alg->Program(w), R::ALG_RESULT_OK);
  chip(0).flip_on_read(Row(0, 1), 0, 0x10);
  host.fail_policy = [](const sim::SocketFailure&) { return false; };
  EXPECT_EQ(alg->Verify(w), R::ALG_RESULT_VERIFY_FAIL);
}

// On the direct path budgets only the FPGA can count are refused before
// any block is read.
TEST_F(ImageOpsTest, CpuPathRefusesChipAndBlockBudgets) {
  host.features["Error bits allowed per chip"] = 100;
  MakeImage(1);
  Start();
  ImagePageInfo w = Window(0, 1);
  const uint32_t reads = chip(0).stats.reads;
  auto e = ErrorOf([&] { alg->Verify(w); });
  EXPECT_EQ(e.code, 552u);
  EXPECT_EQ(e.msg, "Error bits allowed per chip not supported on QVI");
  EXPECT_EQ(chip(0).stats.reads, reads);
}

TEST_F(ImageOpsTest, SchemeBlockBudgetIsRefusedButMinusOneMeansNoLimit) {
  UseImageScheme(host.features);
  MakeImage(1);
  Start();
  ImagePageInfo w = Window(0, 1);
  ASSERT_EQ(alg->Program(w), R::ALG_RESULT_OK);
  ImageScheme().block_budget = 10;
  EXPECT_EQ(ErrorOf([&] { alg->Verify(w); }).msg, "TotallyErrorBitsAllowedInBlock not supported on QVI");
  ImageScheme().block_budget = -1;
  EXPECT_EQ(alg->Verify(w), R::ALG_RESULT_OK);
}

// With on-chip ECC the devices write their own spare bytes: the block is
// compared without them, its main area whole.
TEST_F(ImageOpsTest, OnChipEccBlockIsComparedWithoutSpare) {
  UseImageScheme(host.features);
  ImageScheme().ecc = [](int blk) -> uint32_t { return blk == 0 ? 0xF : 0; };
  MakeImage(1);
  Start();
  ImagePageInfo w = Window(0, 1);
  ASSERT_EQ(alg->Program(w), R::ALG_RESULT_OK);
  EXPECT_TRUE(chip(0).programmed_with_ecc(Row(0, 3)));
  chip(2).flip_on_read(Row(0, 3), 2048 + 40, 0xFF);  // spare: not compared
  EXPECT_EQ(alg->Verify(w), R::ALG_RESULT_OK);
  EXPECT_TRUE(FailuresOf(Op::DEV_OP_VERIFY).empty());
  for (uint32_t k = 2040; k < 2048; ++k)  // main, beyond what the ECC corrects
    chip(2).flip_on_read(Row(0, 3), k, 0x01);
  EXPECT_EQ(alg->Verify(w), R::ALG_RESULT_OK);
  EXPECT_EQ(FailuresOf(Op::DEV_OP_VERIFY).size(), 1u);
}

TEST_F(ImageOpsTest, ReadSetsOnChipEccPerBlockAndNotifiesTheScheme) {
  UseImageScheme(host.features);
  ImageScheme().ecc = [](int blk) -> uint32_t { return blk == 0 ? 0xF : 0; };
  MakeImage(1);
  Start();
  ImagePageInfo w = Window(0, 1);
  ASSERT_EQ(alg->Program(w), R::ALG_RESULT_OK);
  alg->SetChipECC(0);
  std::vector<uint8_t> back(kBlockBytes, 0);
  ImagePageInfo r = Window(0, 1, back.data());
  EXPECT_EQ(alg->Read(r), R::ALG_RESULT_OK);
  EXPECT_EQ(alg->OnChipECCState(), 0xF);
  EXPECT_EQ(std::memcmp(back.data(), ImagePage(0, 0), 2048), 0);
}

// The host's current-operation word 13 makes Verify cover the read range.
TEST_F(ImageOpsTest, VerifyOfAReadJobCoversTheReadRange) {
  MakeImage(1);
  Start();
  ImagePageInfo w = Window(0, 1);
  ASSERT_EQ(alg->Program(w), R::ALG_RESULT_OK);
  host.current_op = 13;
  EXPECT_EQ(alg->Verify(w), R::ALG_RESULT_OK);
  EXPECT_TRUE(host.failures.empty());
}

// ---------------------------------------------------------------------------
// Blank check

TEST_F(ImageOpsTest, BlankCheckReportsTheFirstDirtyWordOfEachSocket) {
  UseImageScheme(host.features);
  // Keep the check to a few blocks.
  ImageScheme().page_budget = -1;
  host.disabled[1].clear();
  for (uint32_t b = 3; b < 4096; ++b) host.disabled[1].insert(b);
  std::vector<uint8_t> dirty(kPageBytes, 0xFF);
  dirty[77] = 0x00;
  chip(1).raw_write(Row(2, 9), dirty);
  chip(0).raw_write(Row(5, 0), dirty);  // disabled block: not read
  Start();
  EXPECT_EQ(view != nullptr, true);
  EXPECT_EQ(static_cast<FlashAlg*>(view)->BlankCheck(), R::ALG_RESULT_OK);
  auto f = FailuresOf(Op::DEV_OP_BLANKCHECK);
  ASSERT_TRUE(testsupport::OneFailureOn(f, 0x2));
  EXPECT_EQ(f[0].address, ((2u << 12) | 9u) + 77u);
  EXPECT_EQ(f[0].value, 0xFFFFu);

  host.fail_policy = [](const sim::SocketFailure&) { return false; };
  host.set_active_duts(0xF);
  EXPECT_EQ(static_cast<FlashAlg*>(view)->BlankCheck(), R::ALG_RESULT_BLANK_FAIL);
}
