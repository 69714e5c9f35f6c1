// Scheme 249 ("Multi bad block scheme multi partition style" as 243): the
// multi-strategy partitions in two groups for 2048-byte pages, partitions
// 0..BBS 0 in U-Boot groups of G blocks without skipping (every group needs
// a good block), the rest with bad blocks skipped; per socket a flash
// bad-block table ("Bbt0" main, "1tbB" mirror, two bits per block, a version
// byte) in the first two good blocks down from "BB-Table location", its
// page protected by a BCH-4 code interleaved with the data as the target's
// controller stores it.  An existing table is read back at power-up instead
// of the marks; sockets with a bad block among the job's must-be-good
// blocks are refused.
#pragma once
#include "schemes/partition/MbbsPartitionMap.h"

class BBMgr_MBBS_MPF_BCH4 : public MbbsPartitionMap<BBMgr_MBBS_MPF_BCH4> {
 public:
  using MbbsPartitionMap::MbbsPartitionMap;
  ~BBMgr_MBBS_MPF_BCH4() override;

  static constexpr qmp::QmpMapRules kMapRules = qmp::QmpMapRules().Marks(qmp::MarkTable::None());

  // The table page, logical layout: main area (two bits per block from
  // byte 0), then the spare area: BCH-4 codes of the four sectors at 8k,
  // the pattern at 56..59, the version at 60.
  static constexpr uint32_t kSectors = 4;
  static constexpr uint32_t kCodeBytes = 8;
  static constexpr uint32_t kPatternAt = 56;  // logical spare byte
  static constexpr uint32_t kVersionAt = 60;
  static const char m_sTableMagic[2][5];
  static const uint8_t m_saBBMark[4];

  void Initialize() override;
  bool BadBlocksReadNotify() override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  bool HasSpecialBBmark() override { return false; }

  int BB_QueryStyle() override { return BBMARK_TABLE; }
  int BB_InitialHandleBBMark() override;
  int BB_TableGetNumPages() override { return int(m_dwBBTReservedBlocks); }
  int BB_TableQueryPage(int index, int& block, int& page) override;
  int BB_TableAnalyzeResult(int index, uint16_t** pages) override;
  bool BB_GetBadBlockInfo(uint8_t* info) override;

  void ConvertLogicPageToPhysicalPage(uint8_t* physical, const uint8_t* logical);
  void ConvertPhysicalPageToLogicPage(uint8_t* logical, const uint8_t* physical);
  void CreateBBT();
  void MapBlocks();
  void MapBlocks_BBT(int s, uint32_t count);
  void BCH_4bits_m13(const uint8_t* data, uint8_t* ecc, uint32_t dataLen, uint32_t eccLen);

  uint32_t m_dwBBSPartition = 0;
  uint8_t* m_pMustBeGoodBlocks = nullptr;
  uint32_t m_dwBBTLocation = 0;
  uint32_t m_dwBBTReservedBlocks = 4;
  uint32_t m_dwUBootBlockGroup = 3;
  uint32_t m_dwBBTInitVersion = 0;
  bool m_bResetBBTVersion = false;
  uint8_t* m_pBBTLogicalPage[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
  uint8_t* m_pBBTPhysicalPage[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
  uint8_t m_BBTExist = 0xF0;

 private:
  bool SocketActive(int s) { return m_flashapi_p->SocketStateGet(4 - s) == 1; }
  void TableRangeCheck();
  // Fails socket s when a table block holds a partition's data there.
  void TableCollisionCheck(int s);
  uint32_t m_dwTableBlock[MAX_SOCKET_NUM][2] = {};  // main and mirror found, kUnmapped = none
};
