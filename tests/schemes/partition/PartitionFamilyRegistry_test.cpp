// The EFS, page-rule, WRLX, multi-strategy and UBI partition schemes in the
// registry: each id builds its class, announced by its name, registered
// under its source file's name.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "schemes/partition/BBMgr_K7XX_UBIFS.h"
#include "schemes/partition/BBMgr_MBBS_MPF.h"
#include "schemes/partition/BBMgr_MBBS_MPF_BCH4.h"
#include "schemes/partition/BBMgr_QX410_Broadcom.h"
#include "schemes/partition/BBMgr_Qualcomm6280EFS.h"
#include "schemes/partition/BBMgr_QualcommEFS.h"
#include "schemes/partition/BBMgr_QualcommSkipEFS.h"
#include "schemes/partition/BBMgr_SkipMPF_MLC.h"
#include "schemes/partition/BBMgr_Skip_ECC_BL.h"
#include "schemes/partition/BBMgr_Skip_MPF_WRLX.h"
#include "schemes/partition/BBMgr_Skip_MixedECC.h"
#include "schemes/partition/BBMgr_UBIFS.h"
#include "schemes/partition/BBMgr_VR4400E_MICRON_UBI.h"
#include "schemes/partition/BBMgr_ZOLTA_UBI.h"
#include "tests/bbm/SchemeBench.h"

namespace {

TEST(PartitionFamilyRegistry, EachIdBuildsItsClassUnderItsNameAndFile) {
  struct Case {
    uint32_t id;
    const char* name;
    const char* file;
    const std::type_info& type;
  };
  const Case cases[] = {
      {9, "Qualcomm MSM6100 EFS style", "BBMgr_QualcommEFS", typeid(BBMgr_QualcommEFS)},
      {56, "Qualcomm MSM6280 EFS style", "BBMgr_Qualcomm6280EFS", typeid(BBMgr_Qualcomm6280EFS)},
      {43, "Qualcomm MSM EFS Skip", "BBMgr_QualcommSkipEFS", typeid(BBMgr_QualcommSkipEFS)},
      {153, "Multiple Parition Skip for MLC", "BBMgr_SkipMPF_MLC", typeid(BBMgr_SkipMPF_MLC)},
      {259, "Skip with mixed ECC", "BBMgr_Skip_MixedECC", typeid(BBMgr_Skip_MixedECC)},
      {86, "BroadCom XOR Remapping", "BBMgr_QX410_Broadcom", typeid(BBMgr_QX410_Broadcom)},
      {261, "Skip ECC BL", "BBMgr_Skip_ECC_BL", typeid(BBMgr_Skip_ECC_BL)},
      {237, "Skip MPF WRLX", "BBMgr_Skip_MPF_WRLX", typeid(BBMgr_MPF_WLRX)},
      {243, "Multi bad block scheme multi partition style", "BBMgr_MBBS_MPF", typeid(BBMgr_MBBS_MPF)},
      {249, "Multi bad block scheme multi partition style", "BBMgr_MBBS_MPF_BCH4",
       typeid(BBMgr_MBBS_MPF_BCH4)},
      {282, "UBIFS Multiple Partition Style", "BBMgr_UBIFS", typeid(BBMgr_UBIFSMPF)},
      {260, "K7XX UBIFS Style", "BBMgr_K7XX_UBIFS", typeid(BBMgr_K7XX_UBIFS)},
      {250, "ZOLTA UBI Style", "BBMgr_ZOLTA_UBI", typeid(BBMgr_ZOLTAUBI)},
      {253, "ZOLTA VR4410E Ubi Style", "BBMgr_VR4400E_MICRON_UBI", typeid(BBMgr_VR4410E_MICRON_UBI)},
  };
  bbmtest::SchemeBench b;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BadBlockMgr::QUERY_FP query = nullptr;
    ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(int(c.id), &query));
    void* file = nullptr;
    ASSERT_TRUE(query(BadBlockMgr::BBQ_FILE_NAME, &file));
    EXPECT_EQ(std::string(static_cast<const char*>(file)), c.file);
    b.host().event_log.clear();
    b.Construct(c.id);
    ASSERT_NE(b.scheme(), nullptr);
    EXPECT_EQ(b.host().event_log.back(), std::string("Bad blocking scheme = ") + c.name);
    EXPECT_TRUE(typeid(*b.scheme()) == c.type);
  }
}

}  // namespace
