// Scheme "Skip Sturine": the skip layout, with page 15 of logical block 0
// replaced on every socket by the socket's bad-block list page:
//   main 0-3 CE FA AD BA, 4-7 the count n (least significant byte first),
//   then the n block numbers (32 bits each, least significant byte first),
//   then AF DE FE CA, 0xFF to the end of the main area; in the spare area
//   the CRC (Crc32Mpeg2Direct over the main area, least significant byte
//   first) at byte 1 on a 2048-byte main area, else at byte 0; 0xFF
//   elsewhere.
// A socket with more than two bad blocks among blocks 0-3 fails (one line
// per block from the third), and one whose list the page cannot hold
// ((main bytes - 12) / 4 entries) fails with a line naming the count.
#pragma once
#include "schemes/skip/SkipVariant.h"

class BBMgr_Skip_Sturine : public SkipVariant<BBMgr_Skip_Sturine> {
 public:
  static constexpr uint32_t kListPage = 15;
  static constexpr uint32_t kEarlyBlocks = 4;  // blocks 0-3
  static constexpr uint32_t kEarlyBadAllowed = 2;
  static constexpr uint32_t kListStartMagic = 0xCEFAADBAu;
  static constexpr uint32_t kListEndMagic = 0xAFDEFECAu;
  static constexpr uint32_t kListOverhead = 12;  // two magic words and the count

  BBMgr_Skip_Sturine(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_Skip_Sturine() override;

  void Initialize() override;
  bool BadBlocksReadNotify() override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  // Per socket: the early-block check and the lists from the bad-block list.
  bool MapBlocks();

  uint8_t* m_pBadBlockHigh[MAX_SOCKET_NUM];  // m_dev_blocks bytes each, host memory
  uint8_t* m_pBadBlockLow[MAX_SOCKET_NUM];
  uint32_t* m_pBadBlockList[MAX_SOCKET_NUM];  // m_dev_blocks entries each
  uint32_t m_dwListStartMagic;
  uint32_t m_dwListEndMagic;
  uint8_t* m_pListPage[MAX_SOCKET_NUM];  // main + spare bytes each
  uint32_t m_dwListCount[MAX_SOCKET_NUM];

 private:
  uint32_t ListCapacity() const { return (m_mainarea_sz_bytes - kListOverhead) / 4; }
  void ListPageBuild(int s);
};
