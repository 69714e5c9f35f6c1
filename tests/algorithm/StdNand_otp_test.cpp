#include <gtest/gtest.h>

#include <cstring>

#include "devices/MTI_29F4G08ABADA_TSOP48_W7741.h"
#include "loadmodule/lm_alg.h"
#include "tests/algorithm/ImageFixture.h"

using Op = AlgorithmTypes::DEV_OP_E;
using R = AlgorithmTypes::ALG_RESULT_E;

namespace {
// This build's device with an OTP area of two one-page sectors (image
// sectors 4096 and 4097) on device block 0, pages 2 and 3.
constexpr uint32_t kOtpPageBytes = 2112;
constexpr uint32_t kOtpFirstByte = 4096u * 64u * 2112u;
const uint8_t kOtpEntry[] = {0x29, 0x17};
const NAND_OTP_Sector kOtpSectors[] = {{4096, 0, 2, 0}, {4097, 0, 3, 0}};
NAND_OTP_Info g_otp = {2, 2, kOtpEntry, 0x3, 0x30, 0x10, kOtpSectors};
DEVPARMS g_parms;
DEVSECTORS g_sects[kDevBlocks + 2];

QuarnAlgorithm* CreateWithOtp() {
  g_parms = _parms;
  g_parms.sector_count = kDevBlocks + 2;
  for (uint32_t i = 0; i < kDevBlocks; ++i) g_sects[i] = _sects[i];
  g_sects[kDevBlocks] = {kOtpFirstByte, kOtpFirstByte + kOtpPageBytes - 1};
  g_sects[kDevBlocks + 1] = {kOtpFirstByte + kOtpPageBytes, kOtpFirstByte + 2 * kOtpPageBytes - 1};
  StdNand* a = StdNand::CreateObj(&g_parms, _pins, g_sects, &alg_params, &g_otp, 0, 0, 0, 0, 0, false);
  return a != nullptr ? a->QuarnView() : nullptr;
}
}  // namespace

class OtpTest : public ImageOpsTest {
 protected:
  std::vector<uint8_t> otpData;

  void SetUp() override {
    ImageOpsTest::SetUp();
    LmAlgSetCreator(CreateWithOtp);
    for (int d = 0; d < 4; ++d) chip(d).otp_entry.assign(kOtpEntry, kOtpEntry + 2);
    otpData.resize(2 * kOtpPageBytes);
    for (size_t k = 0; k < otpData.size(); ++k) otpData[k] = uint8_t(k * 13 + 5);
  }
  ImagePageInfo OtpWindow(uint8_t* data, uint32_t first = 4096, uint32_t count = 2) {
    ImagePageInfo w{};
    w.beg_data_p = data;
    w.end_data_p = data + count * kOtpPageBytes - 1;
    w.img_offset_lo = kOtpFirstByte + (first - 4096) * kOtpPageBytes;
    w.start_sector = first;
    w.num_sectors = count;
    w.data_source = 1;
    w.ms_offset_hi = w.ms_offset_lo = 0xFFFFFFFFu;
    return w;
  }
};

TEST_F(OtpTest, OtpSectorsProgramVerifyAndReadAfterTheMainWindow) {
  Start();
  ImagePageInfo w = OtpWindow(otpData.data());
  EXPECT_EQ(alg->Program(w), R::ALG_RESULT_OK);
  for (int d = 0; d < 4; ++d) {
    EXPECT_EQ(chip(d).raw_otp_page(2), std::vector<uint8_t>(otpData.begin(), otpData.begin() + 2112));
    EXPECT_EQ(chip(d).raw_otp_page(3), std::vector<uint8_t>(otpData.begin() + 2112, otpData.end()));
    // The main array is untouched.
    EXPECT_FALSE(chip(d).is_programmed(2));
  }
  EXPECT_EQ(alg->Verify(w), R::ALG_RESULT_OK);
  EXPECT_TRUE(host.failures.empty()) << ::testing::PrintToString(host.failures);

  std::vector<uint8_t> back(otpData.size(), 0);
  ImagePageInfo r = OtpWindow(back.data());
  EXPECT_EQ(alg->Read(r), R::ALG_RESULT_OK);
  EXPECT_EQ(back, otpData);

  // A differing OTP word goes to the host with its address; with every
  // socket failed the host stops the job.
  otpData[10] ^= 0x40;
  ImagePageInfo w2 = OtpWindow(otpData.data());
  EXPECT_EQ(alg->Verify(w2), R::ALG_RESULT_VERIFY_FAIL);
  auto f = FailuresOf(Op::DEV_OP_VERIFY);
  ASSERT_TRUE(testsupport::OneFailureOn(f, 0xF));
  EXPECT_EQ(f[0].address, 2u + 10u);
}

TEST_F(OtpTest, SectorsOutsideTheWindowOrDisabledAreSkipped) {
  host.disabled[1].insert(4097);
  Start();
  ImagePageInfo one = OtpWindow(otpData.data(), 4096, 1);
  EXPECT_EQ(alg->Program(one), R::ALG_RESULT_OK);
  ImagePageInfo both = OtpWindow(otpData.data());
  EXPECT_EQ(alg->Program(both), R::ALG_RESULT_OK);
  EXPECT_TRUE(chip(0).raw_otp_page(3) == std::vector<uint8_t>(2112, 0xFF));

  // Blank check of the OTP area only: the main blocks are left out.
  for (uint32_t b = 0; b < 4096; ++b) host.disabled[1].insert(b);
  host.disabled[1].erase(4097);
  host.disabled[1].insert(4096);
  EXPECT_EQ(static_cast<FlashAlg*>(view)->BlankCheck(), R::ALG_RESULT_OK);
  EXPECT_TRUE(host.failures.empty());
  host.disabled[1].erase(4096);
  host.fail_policy = [](const sim::SocketFailure&) { return false; };
  EXPECT_EQ(static_cast<FlashAlg*>(view)->BlankCheck(), R::ALG_RESULT_BLANK_FAIL);
  ASSERT_EQ(FailuresOf(Op::DEV_OP_BLANKCHECK).size(), 1u);
  EXPECT_EQ(FailuresOf(Op::DEV_OP_BLANKCHECK)[0].address, 2u);
}

TEST_F(OtpTest, ForceOtpBlankCheckTakesADisabledSector) {
  host.features["Force OTP Blank Check"] = 1;
  Start();
  ImagePageInfo one = OtpWindow(otpData.data(), 4096, 1);
  EXPECT_EQ(alg->Program(one), R::ALG_RESULT_OK);
  for (uint32_t b = 0; b <= 4097; ++b) host.disabled[1].insert(b);
  host.fail_policy = [](const sim::SocketFailure&) { return false; };
  EXPECT_EQ(static_cast<FlashAlg*>(view)->BlankCheck(), R::ALG_RESULT_BLANK_FAIL);
  EXPECT_EQ(FailuresOf(Op::DEV_OP_BLANKCHECK).size(), 1u);
}
