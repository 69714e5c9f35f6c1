// The partition schemes as a family: each id builds its class under its own
// name, the aliases and copies map alike, and each copy fails a socket
// without room with its own line.
#include <gtest/gtest.h>

#include <typeinfo>

#include "schemes/partition/BBMgr_GenericMPF.h"
#include "schemes/partition/BBMgr_NFC_ECC_Multiple_Parition.h"
#include "schemes/partition/BBMgr_QMP_BRCM_ECC.h"
#include "schemes/partition/BBMgr_QMP_spBBM.h"
#include "schemes/partition/BBMgr_Qualcomm.h"
#include "schemes/partition/BBMgr_QualcommMPF.h"
#include "schemes/partition/BBMgr_XLoader_Skip.h"
#include "sim/SimOS.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"

using bbmtest::SchemeBench;
using testsupport::Logged;

namespace {

TEST(PartitionRegistry, EachIdBuildsItsClassUnderItsName) {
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
  SchemeBench b;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    b.host().event_log.clear();
    b.Construct(c.id);
    ASSERT_NE(b.scheme(), nullptr);
    EXPECT_EQ(b.host().event_log.back(), std::string("Bad blocking scheme = ") + c.name);
    EXPECT_TRUE(typeid(*b.scheme()) == c.type);
  }
}

// The maps of every member for one layout and one set of bad blocks, block
// by block, against those of scheme 26.
TEST(PartitionRegistry, EveryMemberMapsAsScheme26) {
  std::vector<uint32_t> reference;
  for (uint32_t id : {26u, 167u, 256u, 292u, 294u, 296u, 231u, 219u, 116u, 114u, 129u}) {
    SCOPED_TRACE(id);
    SchemeBench b;
    b.SetPartitions({{0, 99, 90}, {100, 4095, 3900}});
    b.Build(id);
    b.SetBadBlocks({{5, 0x1}, {6, 0x3}, {300, 0x4}});
    ASSERT_FALSE(b.PowerUp().stop);
    std::vector<uint32_t> maps;
    for (int s = 0; s < 4; ++s)
      for (uint32_t l = 0; l < 4096; ++l) maps.push_back(b.Phys(s, l));
    if (reference.empty()) reference = maps;
    EXPECT_EQ(maps, reference);
    EXPECT_EQ(b.host().disabled[1].size(), 106u);
  }
}

// Eleven bad blocks in a partition whose reserve is ten: the member's own
// line with the 0-based partition index and the socket's label, one
// failure of that socket, the other sockets go on, and the failed socket is
// mapped all the same.
TEST(PartitionRegistry, APartitionWithoutRoomFailsOnlyItsSocketWithTheMembersLine) {
  struct Case {
    uint32_t id;
    int socket;
    uint32_t first_bad;  // eleven consecutive bad blocks from here
    const char* line;
  };
  const Case cases[] = {
      {26, 1, 10, "Not enough blocks in partition 0 on SKT 3 \n"},
      {26, 0, 3000, "Not enough blocks in partition 1 on SKT 4 \n"},
      {167, 3, 50, "Not enough blocks in partition 0 on SKT 1 \n"},
      {219, 2, 10, "Not enough blocks in partition 0 on SKT 2 \n"},
      {231, 0, 10, "Not enough blocks in partition 0 on SKT 4 \n"},
      {116, 3, 10, "Not enough blocks in partition 0 on DUT1 \n"},
      {114, 0, 1, "Not enough blocks in partition 0 on DUT4 \n"},
      {129, 1, 200, "Not enough blocks in partition 1 on DUT3 \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    SCOPED_TRACE(c.id);
    SchemeBench b;
    // Partition 2 keeps a reserve of 10 as partition 1 does.
    b.SetPartitions({{0, 99, 90}, {100, 4095, 3986}});
    b.Build(c.id);
    std::map<uint32_t, uint8_t> bad;
    for (uint32_t blk = c.first_bad; blk < c.first_bad + 11; ++blk) bad[blk] = uint8_t(1u << c.socket);
    b.SetBadBlocks(bad);
    EXPECT_FALSE(b.PowerUp().stop);
    EXPECT_TRUE(Logged(b.host(), c.line));
    ASSERT_TRUE(testsupport::OneFailureOn(b.host().failures, 1u << c.socket));
    EXPECT_EQ(b.host().failures[0].op, AlgorithmTypes::DEV_OP_ACCESS);
    EXPECT_EQ(b.host().failures[0].address, 0u);
    EXPECT_EQ(b.host().failures[0].value, 1u);
    EXPECT_EQ(b.host().active_dut_mask(), 0xF & ~(1u << c.socket));
    EXPECT_EQ(b.Phys(c.socket, c.first_bad), c.first_bad + 11);
  }
}

TEST(PartitionRegistry, QualcommAloneSkipsBadBlocks) {
  SchemeBench b;
  b.params().img_blocks = 4096;
  b.Build(6);
  b.SetBadBlocks({{1, 0x2}, {2, 0x2}});
  b.PowerUp();
  EXPECT_EQ(b.Phys(1, 1), 3u);
  EXPECT_EQ(b.Phys(0, 1), 1u);
  EXPECT_EQ(b.scheme()->NumBlocksProgGet(), 4096u - 80u);
  EXPECT_FALSE(b.scheme()->HasSpecialBBmark());
}

TEST(PartitionRegistry, BrcmEccPrintsItsDebugLines) {
  SchemeBench b;
  b.SetPartitions({{0, 99, 90}, {100, 4095, 3900}});
  sim::os::clear_debug_output();
  b.Build(231);
  b.Destroy();
  const std::string out = sim::os::debug_output();
  for (const char* line : {"BBMgr_QMP_BRCM_ECC construct\n", "BBMgr_QMP_BRCM_ECC Initialize()\n",
                           "BBMgr_QMP_BRCM_ECC Destruct()\n", "BBMgr_QualcommMPF: dtor\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line;
}

}  // namespace
