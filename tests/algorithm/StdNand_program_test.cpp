#include <gtest/gtest.h>

#include <cstring>

#include "tests/algorithm/ImageFixture.h"
#include "tests/algorithm/TestScheme.h"

using Op = AlgorithmTypes::DEV_OP_E;
using R = AlgorithmTypes::ALG_RESULT_E;

// Scheme 1 with different bad blocks per socket: the image goes in window
// by window, verifies, reads back, and every chip holds each logical block
// in its own good physical block.
TEST_F(ImageOpsTest, ImageProgramsVerifiesAndReadsBackWindowByWindow) {
  MarkBad(0, 1);
  MarkBad(2, 1);
  MarkBad(2, 2);
  MarkBad(3, 3);
  MakeImage(2);
  Start();
  ImagePageInfo w1 = Window(0, 1), w2 = Window(1, 1);
  EXPECT_EQ(alg->Program(w1), R::ALG_RESULT_OK);
  EXPECT_EQ(alg->Program(w2), R::ALG_RESULT_OK);
  EXPECT_TRUE(alg->ProgramCompleted());
  EXPECT_EQ(alg->Verify(w1), R::ALG_RESULT_OK);
  EXPECT_EQ(alg->Verify(w2), R::ALG_RESULT_OK);
  EXPECT_TRUE(host.failures.empty()) << ::testing::PrintToString(host.failures);
  ExpectChipsHold(0, 2);
  for (int d = 0; d < 4; ++d) {
    EXPECT_EQ(chip(d).stats.addressing_faults, 0u);
    // Factory marks stay; nothing beyond the image's blocks was written.
    for (uint32_t b : bad[d]) EXPECT_EQ(chip(d).raw_page(Row(b))[2048], 0x00);
    EXPECT_EQ(chip(d).programmed_rows().size(), 2 * kPages + bad[d].size());
  }

  // Read the second window back from DUT 2, where it lies in block 3 (the host selects the socket).
  const bus::addr_t dut_ctrl = sim::map::host_reg(sim::map::REG_DUT_CTRL);
  bus::write16(dut_ctrl, uint16_t((bus::read16(dut_ctrl) & 0xF000) | (2 << 8)));
  std::vector<uint8_t> back(kBlockBytes, 0);
  ImagePageInfo r = Window(1, 1, back.data());
  EXPECT_EQ(alg->Read(r), R::ALG_RESULT_OK);
  EXPECT_EQ(std::memcmp(back.data(), ImagePage(1, 0), back.size()), 0);

  alg->PowerDown();
  EXPECT_TRUE(host.failures.empty());
  ASSERT_TRUE(prog.Unload());
  EXPECT_EQ(host.live_allocations(), 0u);
}

// A socket whose page fails to program is reported with the page's address;
// the host takes it out and the others finish.
TEST_F(ImageOpsTest, ProgramFailureOnOneSocketThatTheHostSurvives) {
  MakeImage(2);
  chip(1).program_fail_rows.insert(Row(1, 5));
  Start();
  ImagePageInfo w = Window(0, 2);
  EXPECT_EQ(alg->Program(w), R::ALG_RESULT_OK);
  auto f = FailuresOf(Op::DEV_OP_PROGRAM);
  ASSERT_TRUE(testsupport::OneFailureOn(f, 0x2));
  EXPECT_EQ(f[0].address, (1u << 12) | 5);
  EXPECT_EQ(host.active_dut_mask(), 0xD);
  // DUT 1 got nothing after the failure; the others hold the whole image.
  EXPECT_FALSE(chip(1).is_programmed(Row(1, 7)));
  EXPECT_TRUE(chip(0).is_programmed(Row(1, 63)));
  EXPECT_EQ(alg->Verify(w), R::ALG_RESULT_OK);
}

TEST_F(ImageOpsTest, ProgramFailureThatTheHostStopsFailsTheProgram) {
  MakeImage(1);
  chip(3).program_fail_rows.insert(Row(0, 63));
  host.fail_policy = [](const sim::SocketFailure&) { return false; };
  Start();
  ImagePageInfo w = Window(0, 1);
  // The last page's status is collected at the end of the window.
  EXPECT_EQ(alg->Program(w), R::ALG_RESULT_PROGRAM_FAIL);
  ASSERT_EQ(FailuresOf(Op::DEV_OP_PROGRAM).size(), 1u);
  EXPECT_EQ(FailuresOf(Op::DEV_OP_PROGRAM)[0].address, 63u);
  EXPECT_FALSE(alg->ProgramCompleted());
}

// A page meant for some sockets only: the others are switched off for it
// and back on afterwards; a failure on a programmed socket is not turned
// into success.
TEST_F(ImageOpsTest, SocketBuffersProgramEachSocketItsOwnDataAndSkipNullBuffers) {
  UseImageScheme(host.features);
  ImageScheme().socket_buffers = true;
  ImageScheme().null_duts = [](uint32_t blk) -> uint8_t { return blk == 1 ? 0x4 : 0; };
  MakeImage(2);
  Start();
  ImagePageInfo w = Window(0, 2);
  EXPECT_EQ(alg->Program(w), R::ALG_RESULT_OK);
  for (int d = 0; d < 4; ++d) {
    EXPECT_EQ(chip(d).raw_page(Row(0, 9))[0], uint8_t(Pattern(0, 9, 0) ^ (d + 1))) << d;
    EXPECT_EQ(chip(d).is_programmed(Row(1, 0)), d != 2) << d;
  }
  EXPECT_EQ(alg->DutsSwitchedOff(), 0);
  EXPECT_EQ(host.active_dut_mask(), 0xF);
  EXPECT_EQ(alg->Verify(w), R::ALG_RESULT_OK);
  EXPECT_TRUE(host.failures.empty());
}

TEST_F(ImageOpsTest, FailureOnAPartialPageIsTheHostsAnswer) {
  UseImageScheme(host.features);
  ImageScheme().socket_buffers = true;
  ImageScheme().null_duts = [](uint32_t) -> uint8_t { return 0xC; };
  chip(0).program_fail_rows.insert(Row(0, 2));
  host.fail_policy = [](const sim::SocketFailure&) { return false; };
  MakeImage(1);
  Start();
  ImagePageInfo w = Window(0, 1);
  EXPECT_EQ(alg->Program(w), R::ALG_RESULT_PROGRAM_FAIL);
  EXPECT_EQ(FailuresOf(Op::DEV_OP_PROGRAM).size(), 1u);
}

TEST_F(ImageOpsTest, AbortingHostEndsProgramVerifyAndRead) {
  MakeImage(2);
  Start();
  ImagePageInfo w = Window(0, 2);
  host.polls = 0;
  host.abort_after_polls = 1;
  EXPECT_EQ(alg->Program(w), R::ALG_RESULT_ABORTED);
  EXPECT_EQ(alg->Verify(w), R::ALG_RESULT_ABORTED);
  EXPECT_EQ(alg->Read(w), R::ALG_RESULT_ABORTED);
  EXPECT_FALSE(chip(0).is_programmed(Row(0, 0)));
}

// A window at or beyond the scheme's range programs nothing; a block the
// host's program list disables is neither programmed nor verified.
TEST_F(ImageOpsTest, EmptyRangeAndDisabledBlocks) {
  MakeImage(3);
  host.disabled[1].insert(1);
  Start();
  ImagePageInfo beyond = Window(0, 1);
  beyond.start_sector = 4016;
  EXPECT_EQ(alg->Program(beyond), R::ALG_RESULT_OK);
  ImagePageInfo w = Window(0, 3);
  EXPECT_EQ(alg->Program(w), R::ALG_RESULT_OK);
  EXPECT_TRUE(chip(0).is_programmed(Row(0, 0)));
  EXPECT_FALSE(chip(0).is_programmed(Row(1, 0)));
  EXPECT_TRUE(chip(0).is_programmed(Row(2, 0)));
  EXPECT_EQ(alg->Verify(w), R::ALG_RESULT_OK);
  EXPECT_TRUE(host.failures.empty());
}

// The image's own bad-block mark must be 0xFF on the mark page.
TEST_F(ImageOpsTest, ImageWithABadBlockMarkIsRefused) {
  MakeImage(2);
  ImagePage(1, 0)[2048] = 0x00;
  Start();
  ImagePageInfo w = Window(0, 2);
  auto e = ErrorOf([&] { alg->Program(w); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_TRUE(Logged("Datafile has invalid bad block mark: blk=1, page=0\n"));
  EXPECT_NE(e.msg.find("adjustedBBMarkOffset = 0"), std::string::npos);
  // Without the check the page programs as it is.
  EXPECT_TRUE(chip(0).is_programmed(Row(0, 63)));
}

TEST_F(ImageOpsTest, ImageMarkCheckIsOffWhenTheJobSaysSo) {
  host.features["Check BB Marker In DataFile"] = 0;
  MakeImage(1);
  ImagePage(0, 0)[2048] = 0x00;
  Start();
  ImagePageInfo w = Window(0, 1);
  EXPECT_EQ(alg->Program(w), R::ALG_RESULT_OK);
  EXPECT_EQ(chip(1).raw_page(Row(0))[2048], 0x00);
}

// ---------------------------------------------------------------------------
// Free pages

struct FreePageCase {
  const char* name;
  bool skipFree, skipLast;
  std::vector<uint32_t> freePages;     // image pages of block 0 that are all 0xFF
  std::vector<uint32_t> unprogrammed;  // pages of block 0 left unprogrammed
  // {page, byte}: a page of block 0 whose only byte that is not 0xFF is this one.
  std::vector<std::pair<uint32_t, uint32_t>> lone;
};

void PrintTo(const FreePageCase& c, std::ostream* os) { *os << c.name; }

class FreePages : public ImageOpsTest, public ::testing::WithParamInterface<FreePageCase> {};

TEST_P(FreePages, AreSkippedAsTheJobAsks) {
  const FreePageCase& c = GetParam();
  if (c.skipFree) host.features["Skip Free Pages"] = 1;
  if (c.skipLast) host.features["Skip Last Free Space"] = 1;
  MakeImage(2);
  for (uint32_t p : c.freePages) std::memset(ImagePage(0, p), 0xFF, kPageBytes);
  for (const auto& [p, k] : c.lone) {
    std::memset(ImagePage(0, p), 0xFF, kPageBytes);
    ImagePage(0, p)[k] = 0x5A;
  }
  chip(2).program_fail_rows.insert(Row(0, 30));
  Start();
  ImagePageInfo w = Window(0, 2);
  EXPECT_EQ(alg->Program(w), R::ALG_RESULT_OK);
  for (uint32_t p = 0; p < kPages; ++p) {
    const bool skipped = std::find(c.unprogrammed.begin(), c.unprogrammed.end(), p) != c.unprogrammed.end();
    EXPECT_EQ(chip(0).is_programmed(Row(0, p)), !skipped) << "page " << p;
  }
  // The status of page 30 is still collected by the next page programmed.
  auto f = FailuresOf(Op::DEV_OP_PROGRAM);
  ASSERT_TRUE(testsupport::OneFailureOn(f, 0x4));
  EXPECT_EQ(f[0].address, 30u);
  // A second pass over the block keeps the analysis.
  EXPECT_EQ(alg->Verify(w), R::ALG_RESULT_OK);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FreePages,
    ::testing::Values(FreePageCase{"LastRun", false, true, {60, 61, 62, 63}, {60, 61, 62, 63}, {}},
                      FreePageCase{"LastRunBrokenAt62", false, true, {60, 61, 63}, {63}, {}},
                      FreePageCase{"MiddleNotSkippedWithLastOnly", false, true, {31, 63}, {63}, {}},
                      FreePageCase{"AnyFreePage", true, false, {31, 32, 63}, {31, 32, 63}, {}},
                      // A page is free only when every byte is 0xFF, its first, its last
                      // and its spare bytes included.
                      FreePageCase{
                          "OneByteLeftIsNotFree", true, false, {31}, {31}, {{10, 0}, {11, 2111}, {12, 2050}}},
                      FreePageCase{"LastRunEndsAtTheLastByte", false, true, {60, 61, 62}, {}, {{63, 2111}}},
                      FreePageCase{"Neither", false, false, {31, 63}, {}, {}}),
    [](const ::testing::TestParamInfo<FreePageCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// Pre-program blocks

TEST_F(ImageOpsTest, PreProgramBlocksAreWrittenAndVerifiedOnceThenGivenBack) {
  UseImageScheme(host.features);
  ImageScheme().preprog = {{3, {10, 11, 12, 13}}};
  host.dev_parm_strings[18] = std::to_string(8 * kBlockBytes);
  MakeImage(4);
  Start();
  ImagePageInfo w = Window(3, 1);
  EXPECT_EQ(alg->Program(w), R::ALG_RESULT_OK) << ::testing::PrintToString(host.failures);
  EXPECT_TRUE(Logged("PreProgVeriBlocks() LogicBlock 3, ImageSize 0x"));
  for (int d = 0; d < 4; ++d) {
    const auto got = chip(d).raw_page(Row(10 + d, 17));
    EXPECT_TRUE(std::equal(got.begin(), got.end(), ImagePage(3, 17))) << d;
    // The regular window left logical block 3 to the pre-program pass.
    EXPECT_FALSE(chip(d).is_programmed(Row(3, 0))) << d;
  }
  EXPECT_EQ(host.disabled[1].count(3), 1u);
  EXPECT_GE(host.commits, 1);
  // A second Program does no first-Program work.
  const size_t logLines = host.event_log.size();
  EXPECT_EQ(alg->Program(w), R::ALG_RESULT_OK);
  for (size_t i = logLines; i < host.event_log.size(); ++i)
    EXPECT_EQ(host.event_log[i].find("PreProgVeriBlocks"), std::string::npos);
  // The next power-up gives the block back to the program list.
  alg->PowerDown();
  alg->PowerUp();
  EXPECT_EQ(host.disabled[1].count(3), 0u);
  EXPECT_TRUE(host.failures.empty());
}

TEST_F(ImageOpsTest, PreProgramBlockBeyondTheUserDataIsErasedDataAndObeysTheProgramList) {
  UseImageScheme(host.features);
  ImageScheme().preprog = {{5, {20, 20, 20, 20}}, {6, {21, 21, 21, 21}}};
  host.dev_parm_strings[18] = std::to_string(4 * kBlockBytes);
  host.disabled[1].insert(6);
  MakeImage(4);
  Start();
  ImagePageInfo w = Window(0, 1);
  EXPECT_EQ(alg->Program(w), R::ALG_RESULT_OK);
  // Block 5 lies beyond the user data: programmed with 0xFF (nothing stored
  // that differs from erased); block 6 is disabled and left alone.
  EXPECT_EQ(chip(0).raw_page(Row(20, 0)), std::vector<uint8_t>(kPageBytes, 0xFF));
  EXPECT_FALSE(chip(0).is_programmed(Row(21, 0)));
}

TEST_F(ImageOpsTest, PreProgramNeedsANumericUserDataSize) {
  UseImageScheme(host.features);
  ImageScheme().preprog = {{3, {10, 11, 12, 13}}};
  MakeImage(4);
  Start();
  ImagePageInfo w = Window(0, 1);
  for (const char* text : {"", "12abc"}) {
    host.dev_parm_strings[18] = text;
    auto e = ErrorOf([&] { alg->Program(w); });
    EXPECT_EQ(e.code, 552u) << text;
    EXPECT_NE(e.msg.find("decimal"), std::string::npos);
  }
}

// Under a special table of AND entries the image's mark page is bad only
// when every entry's unit differs from 0xFF; such a page is refused.
TEST_F(ImageOpsTest, ImageMarkUnderASpecialAndTable) {
  UseTestScheme(host.features);
  TestScheme().special = {SPECIAL_BBMARK_LOW_AND, 0, 0, 0, 0, SPECIAL_BBMARK_LOW_AND, SPECIAL_BBMARK_END};
  MakeImage(3);
  for (uint32_t b = 0; b < 3; ++b) std::fill(ImagePage(b, 0) + 2048, ImagePage(b, 0) + 2054, 0xFF);
  ImagePage(1, 0)[2048] = 0x00;  // one unit only: good
  ImagePage(2, 0)[2048] = 0x00;  // both: bad
  ImagePage(2, 0)[2053] = 0x3C;
  Start();
  ImagePageInfo w = Window(0, 3);
  auto e = ErrorOf([&] { alg->Program(w); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_TRUE(Logged("Datafile has invalid bad block mark: blk=2, page=0 BBmark != NULL i =  6\n"));
  EXPECT_TRUE(chip(0).is_programmed(Row(1, 63)));
  EXPECT_FALSE(chip(0).is_programmed(Row(2, 0)));
}

// A pre-program block that ends exactly at the maximum user-data size holds
// image data; one byte less and it lies beyond the user data.
class PreProgramLimit : public ImageOpsTest, public ::testing::WithParamInterface<int> {};

TEST_P(PreProgramLimit, BlockEndingAtTheUserDataSize) {
  const uint64_t limit = uint64_t(4) * kBlockBytes - uint64_t(GetParam());
  UseImageScheme(host.features);
  ImageScheme().preprog = {{3, {10, 10, 10, 10}}};
  host.dev_parm_strings[18] = std::to_string(limit);
  MakeImage(4);
  Start();
  ImagePageInfo w = Window(0, 1);
  EXPECT_EQ(alg->Program(w), R::ALG_RESULT_OK);
  const std::vector<uint8_t> got = chip(1).raw_page(Row(10, 9));
  if (GetParam() == 0)
    EXPECT_TRUE(std::equal(got.begin(), got.end(), ImagePage(3, 9)));
  else
    EXPECT_EQ(got, std::vector<uint8_t>(kPageBytes, 0xFF));
  EXPECT_TRUE(host.failures.empty()) << host.failures.size();
}

INSTANTIATE_TEST_SUITE_P(Limits, PreProgramLimit, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& i) {
                           return i.param == 0 ? "Exactly" : "OneByteShort";
                         });
