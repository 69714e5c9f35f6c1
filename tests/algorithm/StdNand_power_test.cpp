#include <gtest/gtest.h>

#include "tests/algorithm/StdNandFixture.h"
#include "tests/algorithm/TestScheme.h"

using Op = AlgorithmTypes::DEV_OP_E;

TEST_F(StdNandTest, PowerUpScansEverySocketAndTellsTheSchemeInOrder) {
  UseTestScheme(host.features);
  chip(0).mark_bad(5);
  chip(1).mark_bad(5);
  chip(1).mark_bad(9);
  chip(3).mark_bad(3000);
  LoadAndInit();
  alg->PowerUp();

  const std::vector<std::string> expected = {
      "ResetVariantBeforeBBScan", "GetBlocksToMarkBad", "NewDevicesNotify",
      "ReportBadBlock 5 3",       "ReportBadBlock 9 2", "ReportBadBlock 3000 8",
      "ReportBackBadBlock",       "PostBadBlockInfo",   "BadBlocksReadNotify"};
  EXPECT_EQ(TestScheme().log, expected);
  EXPECT_EQ(host.bb_scan_starts, 1);
  EXPECT_TRUE(host.bb_scan_done);
  EXPECT_TRUE(host.devices_ready);
  ASSERT_GE(host.supplies.size(), 3u);
  EXPECT_EQ(host.supplies[0].first, "VCC");
  EXPECT_EQ(host.supplies[1].first, "VIH");
  EXPECT_EQ(host.supplies[2].first, "VPP");
  EXPECT_TRUE(host.failures.empty());
  for (int d = 0; d < 4; ++d) EXPECT_EQ(chip(d).stats.addressing_faults, 0u);

  // A second power-up without power-down still holds the scheme's answer.
  alg->PowerDown();
  EXPECT_EQ(TestScheme().log.back(), "CleanUpGetBlocksToMarkBad");
  EXPECT_EQ(host.vcc, 0);
  EXPECT_FALSE(host.devices_ready);
}

TEST_F(StdNandTest, EmptySocketAndWrongIdFailOnlyTheirSocket) {
  prog.empty_socket(1);
  chip(2).id[1] = 0xDA;
  chip(0).mark_bad(10);
  chip(3).mark_bad(11);
  LoadAndInit();
  alg->PowerUp();

  ASSERT_EQ(host.failures.size(), 2u);
  EXPECT_EQ(host.failures[0].op, Op::DEV_OP_IDCHECK);
  EXPECT_EQ(host.failures[0].mask, 0x2);  // empty socket: manufacturer id
  EXPECT_EQ(host.failures[0].address, 0u);
  EXPECT_EQ(host.failures[1].mask, 0x4);  // wrong device id
  EXPECT_EQ(host.failures[1].address, 1u);
  EXPECT_EQ(host.failures[1].value, 0xDCu);
  EXPECT_EQ(host.active_dut_mask(), 0x9);
  EXPECT_EQ(alg->PowerUpMap()[10], 0x1);
  EXPECT_EQ(alg->PowerUpMap()[11], 0x8);
  EXPECT_TRUE(Logged("StdNand::IDCheckLoop(): failed on socket(s): 2, 3, "));
}

// The host may answer that a socket failing the safety check goes on; the
// socket still leaves the job.
TEST_F(StdNandTest, SafetyCheckFailureSwitchesTheSocketOffWhateverTheHostAnswers) {
  host.fail_policy = [](const sim::SocketFailure&) { return true; };
  chip(3).id[0] = 0x98;
  LoadAndInit();
  alg->PowerUp();
  EXPECT_EQ(host.socket_state[1], 4);  // DUT 3 = socket 1
  EXPECT_EQ(host.active_dut_mask(), 0x7);
  EXPECT_TRUE(Logged("Skt1 failed the safety ID check"));
  // Reported by every round of the safety check, never by the scan.
  EXPECT_EQ(host.failures.size(), 256u);
  for (auto& f : host.failures) EXPECT_EQ(f.mask, 0x8);
}

TEST_F(StdNandTest, PowerDownFailsSocketsWhoseBadBlocksChanged) {
  LoadAndInit();
  alg->PowerUp();
  chip(1).mark_bad(50);
  chip(3).mark_bad(60);
  host.set_active_duts(0x7);  // a change on an inactive socket is not reported
  alg->PowerDown();
  EXPECT_TRUE(Logged("Inconsistent Bad Block Info: Block 50 was 0x0, now it's 0x2\n"));
  EXPECT_FALSE(Logged("Block 60"));
  ASSERT_TRUE(testsupport::OneFailureOn(host.failures, 0x2));
  EXPECT_EQ(host.failures[0].op, Op::DEV_OP_ACCESS);
  EXPECT_EQ(host.failures[0].address, 0u);
}

TEST_F(StdNandTest, PowerDownWithoutTheRescanComparesNothing) {
  host.features["Check BB Marker In DataFile"] = 0;
  LoadAndInit();
  alg->PowerUp();
  chip(1).mark_bad(50);
  alg->PowerDown();
  EXPECT_TRUE(host.failures.empty());
  EXPECT_EQ(host.bb_scan_starts, 1);
}

TEST_F(StdNandTest, BlocksTheSchemeTreatsAsBadAreReportedButNotWritten) {
  UseTestScheme(host.features);
  TestScheme().marks_result = 1;
  TestScheme().marks[0] = {20};
  LoadAndInit();
  alg->PowerUp();
  EXPECT_EQ(alg->PowerUpMap()[20], 0x1);
  EXPECT_NE(std::find(TestScheme().log.begin(), TestScheme().log.end(), "ReportBadBlock 20 1"),
            TestScheme().log.end());
  alg->PowerDown();  // added to the power-down map too: no change reported
  EXPECT_TRUE(host.failures.empty());
  EXPECT_EQ(chip(0).stats.programs, 0u);
}

TEST_F(StdNandTest, NewBadBlockMarksAreWrittenExceptOnFactoryBadBlocks) {
  UseTestScheme(host.features);
  TestScheme().marks_result = 0;
  TestScheme().marks[0] = {20, 5};
  TestScheme().marks[2] = {21, 5};  // block 5 is bad on DUT 0 only: DUT 2 gets its mark
  TestScheme().mark_fill = 0x00;
  TestScheme().mark_pages = 2;
  chip(0).mark_bad(5);
  LoadAndInit();
  alg->PowerUp();
  alg->WriteNewBadBlocks();
  EXPECT_EQ(chip(0).stats.programs, 2u);  // block 20, pages 0 and 1
  EXPECT_EQ(chip(0).raw_page(Row(20, 1))[2048], 0x00);
  EXPECT_FALSE(chip(1).is_programmed(Row(20)));
  EXPECT_EQ(chip(2).raw_page(Row(21))[0], 0x00);
  EXPECT_EQ(chip(2).raw_page(Row(5, 1))[2048], 0x00);
  EXPECT_EQ(chip(2).stats.programs, 4u);
  EXPECT_FALSE(chip(0).is_programmed(Row(21)));
  EXPECT_TRUE(host.failures.empty());
  alg->PowerDown();  // the marks are on the chips now: nothing changed
  EXPECT_TRUE(host.failures.empty());
}

TEST_F(StdNandTest, ScanFailureStillEndsTheScanState) {
  LoadAndInit();
  alg->PowerUp();
  for (int d = 0; d < 4; ++d) chip(d).stuck_busy = true;
  std::vector<uint8_t> map(4096);
  EXPECT_EQ(alg->BadBlockMemUpdate(map.data()), 1);
  EXPECT_TRUE(host.bb_scan_done);
}
