#include <gtest/gtest.h>

#include "devices/MTI_29F4G08ABADA_TSOP48_W7741.h"
#include "loadmodule/lm_alg.h"
#include "tests/algorithm/StdNandFixture.h"

TEST_F(StdNandTest, DeviceFileCreatesTheAlgorithmInThePool) {
  EXPECT_EQ(LmAlgGetCreator(), &AlgoCreate);
  Load();
  EXPECT_EQ(static_cast<void*>(view), reinterpret_cast<unsigned char*>(alg) + 8 * sizeof(void*) / 4);
  EXPECT_EQ(LM_Phapi::PoolLiveBlocks(), 1u);
  EXPECT_NE(view->TypeWord() & ALGO_TYPE_POOL_BIT, 0u);
  EXPECT_EQ(view->AlgoTypeGet(), AlgorithmTypes::ALGO_TYPE_PAGED_FLASH);
  EXPECT_EQ(static_cast<FlashAlg*>(view)->GetNumSectors(), 4096u);
  EXPECT_EQ(static_cast<FlashAlg*>(view)->GetDevSectors()[3].first, 3u * 135168u);
  EXPECT_EQ(static_cast<FlashAlg*>(view)->GetDevSectors()[3].last, 4u * 135168u - 1);
  EXPECT_EQ(view->GetDevPins()[15].id, 189u);  // package pin 16: CLE
  EXPECT_EQ(view->GetDevParms()->manufacturer_id, 0x2C);
  EXPECT_EQ(alg->BadBlkmarkOffset(), 0u);
  EXPECT_EQ(alg->BBMarkCompMask(), 0xFF00);
  ASSERT_TRUE(prog.Unload());
  EXPECT_EQ(LM_Phapi::PoolLiveBlocks(), 0u);
}

TEST_F(StdNandTest, InitializeBuildsTheSchemeAndReadsTheJob) {
  host.features["BB: max allowed"] = 100;
  host.features["Verify Level"] = 50;
  host.features["Error bits allowed in one page"] = 3;
  host.features["Error bits allowed per chip"] = 40;
  LoadAndInit();
  ASSERT_NE(alg->Scheme(), nullptr);
  EXPECT_EQ(alg->BlkBadMax(), 100u);
  EXPECT_EQ(alg->Scheme()->NumBlocksProgGet(), 3996u);
  EXPECT_EQ(alg->VerifyDivisor(), 2);
  EXPECT_EQ(alg->ErrBitsAllowedPerPage(), 3u);
  EXPECT_EQ(alg->ErrBitsAllowedPerChip(), 40u);
  EXPECT_EQ(alg->ReadyBit(), 0x40);
  EXPECT_TRUE(Logged("Error bits allowed in one page=#3"));
  EXPECT_TRUE(Logged("Verify Level=50"));
  void* out = &out;
  EXPECT_TRUE(alg->IsSupported(AlgorithmTypes::ALG_SUPPORT_PAGING, &out));
  EXPECT_EQ(out, nullptr);
  EXPECT_FALSE(alg->IsSupported(AlgorithmTypes::ALG_SUPPORT_TACHYNE, &out));
  // A second Initialize keeps what exists.
  BadBlockMgr* scheme = alg->Scheme();
  ASSERT_EQ(alg->Initialize(), 0);
  EXPECT_EQ(alg->Scheme(), scheme);
  ASSERT_TRUE(prog.Unload());
  EXPECT_EQ(host.live_allocations(), 0u);
  EXPECT_EQ(LM_Phapi::PoolLiveBlocks(), 0u);
}

struct InitCase {
  const char* feature;
  uint32_t value;
  uint32_t code;     // 0: accepted
  const char* msg;   // expected message of the error
};

// The case as the test list shows it.
void PrintTo(const InitCase& c, std::ostream* os) { *os << '"' << c.feature << "\" = " << c.value; }

class StdNandInitCases : public StdNandTest, public ::testing::WithParamInterface<InitCase> {};

TEST_P(StdNandInitCases, FeatureIsCheckedByInitialize) {
  const InitCase& c = GetParam();
  host.features[c.feature] = c.value;
  Load();
  sim::HostException e = ErrorOf([&] { alg->Initialize(); });
  EXPECT_EQ(e.code, c.code);
  if (c.msg != nullptr) {
    EXPECT_EQ(e.msg, c.msg);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Features, StdNandInitCases,
    ::testing::Values(
        InitCase{"BB: max allowed", 4096, 0, nullptr},
        InitCase{"BB: mark position", 64, 0, nullptr},
        InitCase{"Verify Level", 75, 553, "Unexpected setting for Verify Level"},
        InitCase{"Verify After Programming", 2, 553, "Unexpected setting for Verify After Programming"},
        InitCase{"Error bits allowed in one page", 20, 553,
                 "Error bits allowed per page exceeds maximum of 14"},
        InitCase{"extra ID: check extra IDs", 11, 0, nullptr},
        InitCase{"Bad block handling type", 2, 553, "Unsupported Bad block handling type ID=0x 2"}));

TEST_F(StdNandTest, IgnoredFeaturesKeepTheirDefaults) {
  host.features["BB: max allowed"] = 4096;
  host.features["BB: mark position"] = 64;
  host.features["extra ID: check extra IDs"] = 11;
  LoadAndInit();
  EXPECT_EQ(alg->BlkBadMax(), 80u);
  EXPECT_EQ(alg->BadBlkmarkOffset(), 0u);
  EXPECT_EQ(alg->ExtraIDCount(), 0u);
  EXPECT_FALSE(Logged("extra IDs"));
}

TEST_F(StdNandTest, FailedHostAllocationIsReportedWithTheBuffer) {
  Load();
  host.fail_alloc_at = 1;
  sim::HostException e = ErrorOf([&] { alg->Initialize(); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.msg, "No enough memory m_PrimaryBadBlockInfo_p");
}
