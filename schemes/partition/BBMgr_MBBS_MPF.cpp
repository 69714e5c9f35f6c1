/*
 * Prepares the program list and buffers once in Initialize, then rebuilds every socket's
 * logical-to-physical map after each bad-block scan that the base does not stop.
 */
#include "schemes/partition/BBMgr_MBBS_MPF.h"

#include "platform/ose.h"

BB_SCHEME_CLASS("Multi bad block scheme multi partition style", BBMgr_MBBS_MPF, 243)

BBMgr_MBBS_MPF::~BBMgr_MBBS_MPF() { ose::dbgprintf("BBMgr_MBBS_MPF: dtor\n"); }

void BBMgr_MBBS_MPF::Initialize() {
  BBMgr_Qualcomm::Initialize();
  PartitionsRead(false);
  BbsIndexRead(m_dwBBSPartition, 2, false);
  NoDataBlocksDisable(true, true);
  BlockMapsAlloc();
  FlagsAlloc();
  MbbsMarkTableSet();
}

bool BBMgr_MBBS_MPF::BadBlocksReadNotify() {
  const bool stop = BBMgr_Qualcomm::BadBlocksReadNotify();
  if (!stop) MapBlocks();
  return stop;
}

void BBMgr_MBBS_MPF::MapBlocks() {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    std::fill(map(s), map(s) + m_dev_blocks, qmp::kUnmapped);
    const std::vector<uint32_t> bad = FlagsSet(s);
    // With the default indexes 0 and 1, partition 0 keeps holes, partition 1 goes in pairs and
    // skipping starts at partition 2.
    HoleBranch(s, 0, m_dwBBSPartition[0], mbbs::kNoSkip);
    HoleBranch(s, m_dwBBSPartition[0] + 1, m_dwBBSPartition[1], mbbs::kPairs);
    SkipBranch(s, m_dwBBSPartition[1] + 1, bad);
  }
}
