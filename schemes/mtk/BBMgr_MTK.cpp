#include "schemes/mtk/BBMgr_MTK.h"

#include "platform/ose.h"

BB_SCHEME_CLASS("MTK File Trans format", BBMgr_MTK, 99)

BBMgr_MTK::BBMgr_MTK(BB_SCHEME_CTOR_PARAMS)
    : FileTransCore(kRules, BB_SCHEME_CTOR_ARGS), m_dwPartitionMFlag{} {
  ose::dbgprintf("BBMgr_MTK: ctor\n");
}

BBMgr_MTK::~BBMgr_MTK() { ose::dbgprintf("BBMgr_MTK: dtor\n"); }

void BBMgr_MTK::PartitionFeaturesRead(int k) {
  m_dwPartitionStart[k] = Feature("MTK Partition %d Start", k);
  m_dwPartitionSize[k] = Feature("MTK Partition %d Size", k);
  m_dwPartitionCodeFlag[k] = Feature("MTK Partition %d CodeFlag", k);
  m_dwPartitionMFlag[k] = Feature("MTK Partition %d MFlag", k);
}
