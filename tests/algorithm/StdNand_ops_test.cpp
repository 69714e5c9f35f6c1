#include <gtest/gtest.h>

#include <cstring>

#include "algorithm/DevFlags.h"
#include "devices/MTI_29F4G08ABADA_TSOP48_W7741.h"
#include "loadmodule/lm_alg.h"
#include "tests/algorithm/StdNandFixture.h"
#include "tests/algorithm/TestScheme.h"

using Op = AlgorithmTypes::DEV_OP_E;

namespace {
// Leaves only the given blocks enabled in the host's erase list below `end`.
void EraseOnly(sim::SimHost& host, uint32_t end, std::initializer_list<uint32_t> blocks) {
  for (uint32_t b = 0; b < end; ++b) host.disabled[0].insert(b);
  for (uint32_t b : blocks) host.disabled[0].erase(b);
}
FlashAlg* Flash(QuarnAlgorithm* v) { return static_cast<FlashAlg*>(v); }
}  // namespace

TEST_F(StdNandTest, ExtraIdsAreCheckedByTheHostsIdCheckOnly) {
  host.features["extra ID: check extra IDs"] = 2;
  host.features["extra ID: 1th ID value"] = 0x90;
  host.features["extra ID: 2th ID value"] = 0x95;
  chip(1).id[3] = 0x00;
  LoadAndInit();
  EXPECT_TRUE(Logged("check #2 extra IDs: _0x90_0x95"));
  alg->PowerUp();
  EXPECT_TRUE(host.failures.empty());  // power-up checks no extra ids
  EXPECT_EQ(Flash(view)->IDCheck(), 1);
  ASSERT_TRUE(testsupport::OneFailureOn(host.failures, 0x2));
  EXPECT_EQ(host.failures[0].address, 0xED01u);
  EXPECT_EQ(host.failures[0].value, 0x95u);
}

TEST_F(StdNandTest, IdCheckStopsWhenTheHostSaysSo) {
  host.fail_policy = [](const sim::SocketFailure&) { return false; };
  host.features["forcely close safety ID check"] = 1;
  LoadAndInit();
  alg->PowerUp();
  chip(0).id[0] = 0x01;
  EXPECT_EQ(Flash(view)->IDCheck(), 0);
  ASSERT_EQ(host.failures.size(), 1u);  // the device id was not read
}

TEST_F(StdNandTest, EraseReportsAFailingBlockAndGoesOnWithTheOthers) {
  chip(2).erase_fail_blocks = {33};
  chip(1).mark_bad(34);
  for (int d = 0; d < 4; ++d) {
    Dirty(d, 33);
    Dirty(d, 34);
    Dirty(d, 35);
  }
  LoadAndInit();
  EraseOnly(host, 4016, {33, 34, 35});
  alg->PowerUp();
  EXPECT_EQ(Flash(view)->Erase(), AlgorithmTypes::ALG_RESULT_OK);
  ASSERT_TRUE(testsupport::OneFailureOn(host.failures, 0x4));
  EXPECT_EQ(host.failures[0].op, Op::DEV_OP_ERASE);
  EXPECT_EQ(host.failures[0].address, 33u << 12);
  EXPECT_EQ(host.failures[0].value, 0xC0u);
  EXPECT_FALSE(chip(0).is_programmed(Row(33, 3)));
  EXPECT_TRUE(chip(1).is_programmed(Row(34, 3)));  // factory bad block kept
  EXPECT_FALSE(chip(0).is_programmed(Row(34, 3)));
  EXPECT_FALSE(chip(3).is_programmed(Row(35, 3)));
  EXPECT_FALSE(chip(0).is_programmed(Row(4090, 3)));  // beyond the scheme's blocks
  EXPECT_EQ(host.socket_state[3], 1);                 // DUT 1 back on after block 34
}

namespace {
// This build's device as two dies of 2048 blocks each, block numbers of the
// device as a whole.
DEVPARMS g_twoDieParms;
NandDieInfo g_twoDies[2] = {{0xDC, 8, 0, 2047}, {0xDC, 8, 2048, 4095}};
QuarnAlgorithm* CreateTwoDies() {
  g_twoDieParms = _parms;
  g_twoDieParms.reserved4 |= 1u << devflag::R4_DIES_SHIFT;
  StdNand* a = StdNand::CreateObj(&g_twoDieParms, _pins, _sects, &alg_params, nullptr, g_twoDies, 0, 0, 0, 0,
                                  0, false);
  return a != nullptr ? a->QuarnView() : nullptr;
}
}  // namespace

// A whole-device erase reaches the first and the last block of every die.
class WholeErase : public StdNandTest, public ::testing::WithParamInterface<int> {};

TEST_P(WholeErase, ReachesEveryDiesLastBlock) {
  if (GetParam() == 2) LmAlgSetCreator(CreateTwoDies);
  const uint32_t edges[] = {0, 2047, 2048, 4095};
  for (int d = 0; d < 4; ++d)
    for (uint32_t b : edges) Dirty(d, b);
  LoadAndInit();
  ASSERT_EQ(alg->DieCount(), uint32_t(GetParam()));
  EraseOnly(host, 4016, {0, 2047, 2048});  // the blocks past the scheme's are always erased
  alg->PowerUp();
  EXPECT_EQ(Flash(view)->Erase(), AlgorithmTypes::ALG_RESULT_OK);
  for (int d = 0; d < 4; ++d)
    for (uint32_t b : edges) EXPECT_FALSE(chip(d).is_programmed(Row(b, 3))) << "DUT " << d << " block " << b;
  EXPECT_TRUE(host.failures.empty());
}

INSTANTIATE_TEST_SUITE_P(Dies, WholeErase, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& i) {
                           return i.param == 1 ? "OneDie" : "TwoDies";
                         });

// A failing block the host does not survive ends either erase with the
// erase-failure result, the block's address reported.
class EraseStopped : public StdNandTest, public ::testing::WithParamInterface<bool> {};

TEST_P(EraseStopped, IsAnEraseFailure) {
  const bool throughScheme = GetParam();
  if (throughScheme) {
    UseTestScheme(host.features);
    TestScheme().bbm_erase = true;
    TestScheme().num_prog = 8;
  }
  chip(1).erase_fail_blocks = {5};
  host.fail_policy = [](const sim::SocketFailure&) { return false; };
  LoadAndInit();
  EraseOnly(host, 4016, {4, 5, 6});
  alg->PowerUp();
  EXPECT_EQ(Flash(view)->Erase(), AlgorithmTypes::ALG_RESULT_ERASE_FAIL);
  ASSERT_EQ(FailuresOf(Op::DEV_OP_ERASE), 1u);
  EXPECT_EQ(host.failures.back().mask, 0x2);
  EXPECT_EQ(host.failures.back().address, 5u << 12);
}

INSTANTIATE_TEST_SUITE_P(Paths, EraseStopped, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& i) {
  return i.param ? "ThroughTheScheme" : "WholeDevice";
});

TEST_F(StdNandTest, WithSchemeNoneFactoryBadBlocksAreErasedToo) {
  host.features["Bad block handling type"] = 0;
  chip(1).mark_bad(34);
  LoadAndInit();
  EraseOnly(host, 4096, {34});
  alg->PowerUp();
  EXPECT_EQ(Flash(view)->Erase(), AlgorithmTypes::ALG_RESULT_OK);
  EXPECT_FALSE(chip(1).is_programmed(Row(34)));
}

TEST_F(StdNandTest, SchemeDrivenEraseErasesOnlyMappedBlocksInsideTheDevice) {
  UseTestScheme(host.features);
  TestScheme().bbm_erase = true;
  TestScheme().num_prog = 4;
  TestScheme().translate = [](uint32_t l, uint32_t* phys) {
    for (int d = 0; d < 4; ++d) phys[d] = 10 + l;
    if (l == 2) phys[3] = 0xFFFFFFFF;  // unmapped on DUT 3
  };
  for (int d = 0; d < 4; ++d)
    for (uint32_t b : {0u, 1u, 2u, 3u, 10u, 11u, 12u, 13u}) Dirty(d, b);
  LoadAndInit();
  alg->PowerUp();
  EXPECT_EQ(Flash(view)->Erase(), AlgorithmTypes::ALG_RESULT_OK);
  for (int d = 0; d < 4; ++d) {
    EXPECT_TRUE(chip(d).is_programmed(Row(2, 3))) << d;  // not mapped: kept
    EXPECT_FALSE(chip(d).is_programmed(Row(13, 3))) << d;
    EXPECT_EQ(chip(d).stats.addressing_faults, 0u);
  }
  EXPECT_FALSE(chip(2).is_programmed(Row(12, 3)));
  EXPECT_TRUE(chip(3).is_programmed(Row(12, 3)));
  EXPECT_EQ(host.active_dut_mask(), 0xF);
  EXPECT_TRUE(host.failures.empty());
}

TEST_F(StdNandTest, AnAbortingHostEndsTheErase) {
  LoadAndInit();
  alg->PowerUp();
  host.polls = 0;
  host.abort_after_polls = 3;
  EXPECT_EQ(Flash(view)->Erase(), AlgorithmTypes::ALG_RESULT_ABORTED);
  alg->PowerDown();  // a pending abort skips the re-scan
  EXPECT_EQ(host.bb_scan_starts, 1);
}

TEST_F(StdNandTest, OnChipEccFollowsTheSchemePerBlockAndIsSentOnlyOnChange) {
  UseTestScheme(host.features);
  TestScheme().ecc = [](int blk) { return blk == 1 ? 0x5u : 0u; };
  LoadAndInit();
  alg->PowerUp();
  const size_t before = sim::os::debug_output().size();
  alg->SetChipECC(alg->QueryExpOnChipECCState(0));  // unchanged since the scan: nothing sent
  EXPECT_EQ(sim::os::debug_output().find("SetChipECC", before), std::string::npos);
  alg->SetChipECC(alg->QueryExpOnChipECCState(1));
  EXPECT_TRUE(chip(0).ecc_enabled());
  EXPECT_FALSE(chip(1).ecc_enabled());
  EXPECT_TRUE(chip(2).ecc_enabled());
  EXPECT_FALSE(chip(3).ecc_enabled());
  alg->SetChipECC(alg->QueryExpOnChipECCState(1));
  const std::string out = sim::os::debug_output().substr(before);
  EXPECT_EQ(out.find("SetChipECC die0"), out.rfind("SetChipECC die0"));  // once
  alg->SetChipECC(alg->QueryExpOnChipECCState(2));
  EXPECT_FALSE(chip(0).ecc_enabled());
}

TEST_F(StdNandTest, HardwareEccSwitchesEverySocketOn) {
  host.features["Hardware ECC"] = 1;
  LoadAndInit();
  alg->PowerUp();
  EXPECT_EQ(alg->QueryExpOnChipECCState(7), 0x0F);
  alg->SetChipECC(alg->QueryExpOnChipECCState(7));
  for (int d = 0; d < 4; ++d) EXPECT_TRUE(chip(d).ecc_enabled());
  EXPECT_EQ(GetNum512bPages(512), 1u);
  EXPECT_EQ(GetNum512bPages(513), 2u);
  EXPECT_EQ(GetNum512bPages(0), 0u);
}

TEST_F(StdNandTest, ProgramStatusReportsThePageThatFailed) {
  chip(1).program_fail_rows = {Row(5, 3)};
  LoadAndInit();
  alg->PowerUp();
  std::vector<uint8_t> data(2112, 0xA5);
  uint32_t dev[4] = {5, 5, 5, 5};
  EXPECT_EQ(alg->PageProgramDut(1, 5, dev, 2, data.data(), 2112), 0);
  EXPECT_EQ(alg->GetProgResult(5, dev, 3), 0);
  EXPECT_EQ(chip(1).raw_page(Row(5, 2))[100], 0xA5);
  EXPECT_FALSE(chip(0).is_programmed(Row(5, 2)));
  EXPECT_EQ(alg->PageProgramDut(1, 5, dev, 3, data.data(), 2112), 0);
  // The caller asks while addressing the next page.
  EXPECT_EQ(alg->GetProgResult(5, dev, 4), 0);
  ASSERT_TRUE(testsupport::OneFailureOn(host.failures, 0x2));
  EXPECT_EQ(host.failures[0].op, AlgorithmTypes::DEV_OP_PROGRAM);
  EXPECT_EQ(host.failures[0].address, (5u << 12) | 3u);
}

TEST_F(StdNandTest, AddressRecordAndSocketsOfAPage) {
  LoadAndInit();
  const uint32_t blocks[4] = {10, 11, 12, 13};
  uint32_t rec[5] = {1, 1, 1, 1, 1};
  alg->GenerateDevAddr(blocks, 5, rec);
  EXPECT_EQ(rec[0], 0u);
  EXPECT_EQ(rec[1], 0u);
  EXPECT_EQ(rec[2], 0x4505C585u);  // DUT 0 in the low byte
  EXPECT_EQ(rec[3], 0x03030202u);
  EXPECT_EQ(rec[4], 0u);

  uint8_t a = 0, b = 0, d = 0;
  uint8_t* bufs[4] = {&a, &b, nullptr, &d};
  EXPECT_EQ(alg->CheckDutlife(BadBlockMgr::DM_SOCKET_BUFFERS, bufs), 0x0B);
  uint8_t* none[4] = {nullptr, nullptr, nullptr, nullptr};
  EXPECT_EQ(alg->CheckDutlife(BadBlockMgr::DM_SOCKET_BUFFERS, none), 0);
  EXPECT_EQ(alg->CheckDutlife(BadBlockMgr::DM_IMAGE_PAGE, bufs), 0xFF);
  host.set_active_duts(0xB);
  EXPECT_EQ(alg->CheckDutlife(BadBlockMgr::DM_SOCKET_BUFFERS, bufs), 0xFF);
}

TEST_F(StdNandTest, TwoDiesSplitTheBlocks) {
  DEVPARMS parms = _parms;
  parms.reserved4 = 0x40 | 0x100 | 0x1000;  // two dies, die-relative block numbers
  NandDieInfo dies[2] = {{0xDC, 8, 0, 2047}, {0xDC, 8, 2048, 4095}};
  StdNand* a = StdNand::CreateObj(&parms, _pins, _sects, &alg_params, nullptr, dies, 0, 0, 0, 0, 0, false);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->DieCount(), 2u);
  uint32_t dev[4], die[4];
  a->BlockNumTranslate(2050, nullptr, dev, die);
  for (int d = 0; d < 4; ++d) {
    EXPECT_EQ(die[d], 1u);
    EXPECT_EQ(dev[d], 2u);
  }
  // Outside the scheme's range the caller's physical blocks stand; an
  // unmapped block lies in no die.
  uint32_t phys[4] = {2050, 5, 4095, 0xFFFFFFFF};
  a->BlockNumTranslate(0xFFFFFFFF, phys, dev, die);
  EXPECT_EQ(dev[0], 2u);
  EXPECT_EQ(die[0], 1u);
  EXPECT_EQ(dev[1], 5u);
  EXPECT_EQ(die[1], 0u);
  EXPECT_EQ(dev[2], 2047u);
  EXPECT_EQ(dev[3], 0xFFFFFFFFu);
  EXPECT_EQ(die[3], 0u);
  EXPECT_EQ(phys[3], 0xFFFFFFFFu);
  EXPECT_TRUE(a->CheckDieExist(1, die));
  const uint32_t onlyZero[4] = {0, 0, 0, 0};
  EXPECT_FALSE(a->CheckDieExist(1, const_cast<uint32_t*>(onlyZero)));
  QuarnAlgorithm::AlgorithmDestruct(a->QuarnView());
  EXPECT_EQ(LM_Phapi::PoolLiveBlocks(), 0u);
}
