#include "schemes/partition/BBMgr_QMP_v21_En_with_BB_Limitation.h"

#include "platform/ose.h"

BB_SCHEME_CLASS("QMP v21 En with BB Limitation", BBMgr_QMP_v21_En_with_BB_Limitation, 298)

BBMgr_QMP_v21_En_with_BB_Limitation::~BBMgr_QMP_v21_En_with_BB_Limitation() {
  ose::dbgprintf("BBMgr_QMP_v21_En_with_BB_Limitation: dtor\n");
}

void BBMgr_QMP_v21_En_with_BB_Limitation::SpecialAreasRead() {
  char name[64];
  for (unsigned a = 0; a < kSpecialAreas; ++a) {
    m_dwBBLStartBlock[a] = m_dwBBLEndBlock[a] = m_dwBBLMaxBadBlocks[a] = qmp::kUnused;
    // Optional: a value the host does not have stays 0xFFFFFFFF.
    std::snprintf(name, sizeof name, "BBL Partition %u Start", a + 1);
    if (!m_flashapi_p->SFValueGet(name, &m_dwBBLStartBlock[a])) m_dwBBLStartBlock[a] = qmp::kUnused;
    std::snprintf(name, sizeof name, "BBL Partition %u End", a + 1);
    if (!m_flashapi_p->SFValueGet(name, &m_dwBBLEndBlock[a])) m_dwBBLEndBlock[a] = qmp::kUnused;
    std::snprintf(name, sizeof name, "BBL Partition %u Maximum Num of BB Allowed", a + 1);
    if (!m_flashapi_p->SFValueGet(name, &m_dwBBLMaxBadBlocks[a])) m_dwBBLMaxBadBlocks[a] = qmp::kUnused;
    if (m_dwBBLEndBlock[a] != qmp::kUnused && m_dwBBLEndBlock[a] > m_dev_blocks)
      Fail(ERR_CONFIG, LM_HERE, "BBL Partition End Address exceeds device size.");
  }
}

void BBMgr_QMP_v21_En_with_BB_Limitation::SocketCountsClear(int s) {
  m_dwBBLBadBlocks[s].assign(m_dwNumPartitions, 0);
}

// Special area i + 1 first (partitions from index 16 on have none), then the
// partition's reserve.
void BBMgr_QMP_v21_En_with_BB_Limitation::PartitionChecks(int s, uint32_t i,
                                                          const std::vector<uint32_t>& bad) {
  if (i < kSpecialAreas) {
    const uint32_t inArea =
        qmp::BadBlocksInside(bad.data(), uint32_t(bad.size()), m_dwBBLStartBlock[i], m_dwBBLEndBlock[i]);
    m_dwBBLBadBlocks[s][i] = inArea;
    if (inArea > m_dwBBLMaxBadBlocks[i])
      qmp::ShortageReport(m_flashapi_p,
                          "Actual numbers of BB are over max number of BB allowed in the Special "
                          "Area  %d on DUT%d \n",
                          i + 1, s);
  }
  QmpV21PartitionMap::PartitionChecks(s, i, bad);
}
