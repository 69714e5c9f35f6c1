// The partition schemes and the aliases of the QMP partition map are
// selectable by id and announce themselves by their own names.
#include <typeinfo>

#include "schemes/partition/BBMgr_GenericMPF.h"
#include "schemes/partition/BBMgr_NFC_ECC_Multiple_Parition.h"
#include "schemes/partition/BBMgr_QMP_BRCM_ECC.h"
#include "schemes/partition/BBMgr_QMP_spBBM.h"
#include "schemes/partition/BBMgr_Qualcomm.h"
#include "schemes/partition/BBMgr_QualcommMPF.h"
#include "schemes/partition/BBMgr_XLoader_Skip.h"
#include "sim/SimOS.h"
#include "tests/schemes/partition/PartitionBench.h"

namespace {

class PartitionRegistry : public partition_bench::PartitionBench {};

TEST_F(PartitionRegistry, EachIdBuildsItsClassUnderItsName) {
  struct Case {
    uint32_t id;
    const char* name;
    const std::type_info& type;
  };
  const Case cases[] = {
      {6, "Qualcomm MSM6100 style", typeid(BBMgr_Qualcomm)},
      {26, "Qualcomm Multiple Partition style", typeid(BBMgr_QualcommMPF)},
      {167, "Torvik Multiple Partition V2.1", typeid(BBMgr_QualcommMPF)},
      {256, "Torvik Multiple Partition V3 Fenla", typeid(BBMgr_QualcommMPF)},
      {292, "Torvik Multiple Partition v4", typeid(BBMgr_QualcommMPF)},
      {294, "Torvik Multiple Partition v4.1", typeid(BBMgr_QualcommMPF)},
      {296, "MP with MX6 BCH ECC", typeid(BBMgr_QualcommMPF)},
      {219, "QMP with Special BB Mark", typeid(BBMgr_QMP_spBBM)},
      {231, "QMP with BRCM ECC", typeid(BBMgr_QMP_BRCM_ECC)},
      {116, "Generic Multiple Partition", typeid(BBMgr_GenericMPF)},
      {114, "X-Loader Skip", typeid(BBMgr_XLoader_Skip)},
      {129, "NFC MPF", typeid(BBMgr_NFC_ECC_Multiple_Parition)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.event_log.clear();
    Build(c.id);
    ASSERT_NE(scheme, nullptr);
    EXPECT_EQ(host.event_log.back(), std::string("Bad blocking scheme = ") + c.name);
    EXPECT_TRUE(typeid(*scheme) == c.type);
    scheme->DeleteObj();
    scheme = nullptr;
  }
}

TEST_F(PartitionRegistry, AliasesMapExactlyAsTheTemplate) {
  Layout({{0, 99, 90}, {100, 4095, 3900}});
  const std::map<uint32_t, uint8_t> bad{{5, 0x1}, {6, 0x3}, {300, 0x4}};
  std::vector<uint32_t> reference;
  for (uint32_t id : {26u, 167u, 256u, 292u, 294u, 296u, 231u}) {
    SCOPED_TRACE(id);
    host.disabled[1].clear();
    BuildInit(id);
    PowerUp(bad);
    std::vector<uint32_t> maps;
    for (int s = 0; s < 4; ++s)
      for (uint32_t l = 0; l < 4096; ++l) maps.push_back(Phys(s, l));
    if (reference.empty()) reference = maps;
    EXPECT_EQ(maps, reference);
    EXPECT_EQ(host.disabled[1].size(), 106u);
    scheme->DeleteObj();
    scheme = nullptr;
  }
}

TEST_F(PartitionRegistry, QualcommAloneSkipsBadBlocks) {
  BuildInit(6);
  PowerUp({{1, 0x2}, {2, 0x2}});
  EXPECT_EQ(Phys(1, 1), 3u);
  EXPECT_EQ(Phys(0, 1), 1u);
  EXPECT_EQ(scheme->NumBlocksProgGet(), 4096u - 80u);
  EXPECT_FALSE(scheme->HasSpecialBBmark());
}

TEST_F(PartitionRegistry, BrcmEccPrintsItsDebugLines) {
  Layout({{0, 99, 90}, {100, 4095, 3900}});
  sim::os::clear_debug_output();
  BuildInit(231);
  scheme->DeleteObj();
  scheme = nullptr;
  const std::string out = sim::os::debug_output();
  for (const char* line : {"BBMgr_QMP_BRCM_ECC construct\n", "BBMgr_QMP_BRCM_ECC Initialize()\n",
                           "BBMgr_QMP_BRCM_ECC Destruct()\n", "BBMgr_QualcommMPF: dtor\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line;
}

}  // namespace
