#include "schemes/partition/BBMgr_QualcommMPF_21_MaxBB.h"

#include "platform/ose.h"

BB_SCHEME_CLASS("QMP v2.1 with Max Bad Blocks", BBMgr_QualcommMPF_21_MaxBB, 316)

BBMgr_QualcommMPF_21_MaxBB::~BBMgr_QualcommMPF_21_MaxBB() {
  ose::dbgprintf("BBMgr_QualcommMPF_21_MaxBB: dtor\n");
}

void BBMgr_QualcommMPF_21_MaxBB::PartitionExtraRead(uint32_t i) {
  if (i == 0) m_dwPartitionMaxBB.assign(m_dwNumPartitions, 0);
  char name[64];
  std::snprintf(name, sizeof name, "QMP Partition %d Attribute", int(i));
  SFValueGetPrivate(name, &m_dwPartitionMaxBB[i], LM_HERE);
}

void BBMgr_QualcommMPF_21_MaxBB::PartitionChecks(int s, uint32_t i, const std::vector<uint32_t>&) {
  const uint32_t bad = m_dwPartitionBadBlocks[s][i];
  if (int32_t(bad) > int32_t(Reserve(i)) || bad > m_dwPartitionMaxBB[i]) ShortageReport(s, i);
}
