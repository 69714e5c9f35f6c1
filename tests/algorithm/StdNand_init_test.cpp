#include <gtest/gtest.h>

#include "devices/MTI_29F4G08ABADA_TSOP48_W7741.h"
#include "loadmodule/lm_alg.h"
#include "tests/algorithm/StdNandFixture.h"

TEST_F(StdNandTest, DeviceFileCreatesTheAlgorithmInThePool) {
  EXPECT_EQ(LmAlgGetCreator(), &AlgoCreate);
  Load();
  EXPECT_EQ(LM_Phapi::PoolLiveBlocks(), 1u);
  EXPECT_NE(view->TypeWord() & ALGO_TYPE_POOL_BIT, 0u);
  EXPECT_EQ(view->AlgoTypeGet(), AlgorithmTypes::ALGO_TYPE_PAGED_FLASH);
  // The host reaches the paging view two pointers before the view it was
  // handed, and its answers are the algorithm's.
  auto* paging =
      reinterpret_cast<AlgImagePaging*>(reinterpret_cast<unsigned char*>(view) - 2 * sizeof(void*));
  EXPECT_EQ(paging, static_cast<AlgImagePaging*>(alg));
  EXPECT_TRUE(paging->IsSupported(AlgorithmTypes::ALG_SUPPORT_PAGING, nullptr));
  ASSERT_TRUE(prog.Unload());
  EXPECT_EQ(LM_Phapi::PoolLiveBlocks(), 0u);
}

// The records the host reads from the device definition describe the device
// the sockets hold: one sector per block, back to back over the whole
// device, and the pins the FPGA is wired to.
TEST_F(StdNandTest, DeviceRecordsDescribeTheDeviceInTheSockets) {
  Load();
  auto* fa = static_cast<FlashAlg*>(view);
  const sim::SimNand& c = chip(0);
  const uint32_t blockBytes = 64u * 2112u;
  ASSERT_EQ(fa->GetNumSectors(), 4096u);
  const DEVSECTORS* sectors = fa->GetDevSectors();
  for (uint32_t k = 0; k < fa->GetNumSectors(); ++k) {
    ASSERT_EQ(sectors[k].first, k * blockBytes) << k;
    ASSERT_EQ(sectors[k].last - sectors[k].first + 1, blockBytes) << k;
  }
  EXPECT_EQ(view->GetDevParms()->manufacturer_id, c.id[0]);
  EXPECT_EQ(view->GetDevParms()->device_id, c.id[1]);
  bool cle = false, ale = false;
  for (uint32_t i = 0; i < view->GetDevParms()->pin_count; ++i) {
    cle = cle || view->GetDevPins()[i].id == fpga.cle_pin;
    ale = ale || view->GetDevPins()[i].id == fpga.ale_pin;
  }
  EXPECT_TRUE(cle);
  EXPECT_TRUE(ale);
  ASSERT_TRUE(prog.Unload());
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
  uint32_t code;    // 0: accepted
  const char* msg;  // expected message of the error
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
        InitCase{"BB: max allowed", 4096, 0, nullptr}, InitCase{"BB: mark position", 64, 0, nullptr},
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

// However a job ends, the programmer sends signal 4 before it goes: a scheme
// that refused the job in its Initialize leaves no static-pool block live,
// so the next job's module finds the pool empty.
TEST(JobEnd, SchemeRefusingTheJobInInitializeLeavesThePoolEmpty) {
  {
    sim::SimProgrammer prog;
    prog.host.features["Bad block handling type"] = 1;
    prog.host.features["Required good block area: Start block"] = 5000;
    QuarnAlgorithm* view = prog.Load();
    ASSERT_NE(view, nullptr);
    const sim::HostException e = testsupport::ErrorOf([&] { StdNand::FromQuarn(view)->Initialize(); });
    EXPECT_EQ(e.msg, "NeededGoodBlock area exceeds device size.");
    EXPECT_EQ(LM_Phapi::PoolLiveBlocks(), 3u);  // the algorithm, the FPGA access, the scheme
  }
  EXPECT_EQ(LM_Phapi::PoolLiveBlocks(), 0u);
}
