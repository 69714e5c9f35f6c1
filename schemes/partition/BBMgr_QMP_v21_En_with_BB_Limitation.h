// Scheme "QMP v21 En with BB Limitation": the v2.1 partition map with up to
// sixteen special block areas ("BBL Partition n Start/End/Maximum Num of BB
// Allowed"), each allowing a number of bad blocks; area n is tested with QMP
// partition n - 1.  The data offset is always 0x42000 words.
#pragma once
#include "schemes/partition/QmpV21PartitionMap.h"

class BBMgr_QMP_v21_En_with_BB_Limitation : public QmpV21PartitionMap<BBMgr_QMP_v21_En_with_BB_Limitation> {
 public:
  static constexpr unsigned kSpecialAreas = 16;

  using QmpV21PartitionMap::QmpV21PartitionMap;
  ~BBMgr_QMP_v21_En_with_BB_Limitation() override;

  static constexpr qmp::V21Rules kV21Rules = qmp::V21Rules().FixedDataOffset(0x42000);

  void SpecialAreasRead();
  void SocketCountsClear(int s);
  void PartitionChecks(int s, uint32_t i, const std::vector<uint32_t>& bad);

  // The special areas (entry n - 1 is area n); 0xFFFFFFFF when not given.
  uint32_t m_dwBBLStartBlock[kSpecialAreas] = {};
  uint32_t m_dwBBLEndBlock[kSpecialAreas] = {};
  uint32_t m_dwBBLMaxBadBlocks[kSpecialAreas] = {};
  // Per socket, the bad blocks found in the area of each partition index.
  std::vector<uint32_t> m_dwBBLBadBlocks[MAX_SOCKET_NUM];
};
