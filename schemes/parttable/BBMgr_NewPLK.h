// Scheme "NewPLK MP With BBT" (313): the QMP partition map with an
// attribute per partition ("QMP Partition %d Attribute"): -1 keeps the
// partition's data at its start, mapped upward from Start; any other value
// keeps it at its end (End - Length + 1 .. End), mapped from End downward,
// so that its last logical block lands on its highest good block.
//
// Each socket's flash bad-block table page is page 0 of the last two
// logical blocks (reached through the partition map, written as the two
// pre-program blocks): two bits a block from main byte 0, 11 good, 10 bad
// (only the lower bit of a bad block's pair cleared); per 512-byte sector i
// a 16-byte spare chunk with the sector's 3-byte Hamming code at chunk
// bytes 2..4; spare 8..11 "Bbt0" (block m_dev_blocks - 1) or "1tbB" (block
// m_dev_blocks - 2), spare 12 the job's "Version Number"; 0xFF elsewhere.
// The other pages of the two blocks are left unprogrammed.  8-bit devices
// only.
//
// Devices programmed before are read back (BBMARK_TABLE): page 0 of the
// last m_blk_bad_max blocks, the pattern at spare 8..11; pairs reading 10
// are taken as bad.  A fresh socket beside sockets that carry a table is
// refused.
#pragma once
#include <cstdint>
#include <vector>

#include "schemes/partition/BBMgr_Qualcomm.h"
#include "schemes/partition/QmpPartitionMap.h"

class BBMgr_NewPLK : public QmpPartitionMap<BBMgr_NewPLK, BBMgr_Qualcomm, 16> {
 public:
  using QmpPartitionMap::QmpPartitionMap;
  ~BBMgr_NewPLK() override;

  static constexpr qmp::QmpMapRules kMapRules =
      qmp::QmpMapRules().End(qmp::EndRule::kUpToDevice).Marks(qmp::MarkTable::Template());

  static constexpr uint32_t kDataAtStart = 0xFFFFFFFFu;  // attribute: data at the start
  static constexpr uint32_t kSector = 512;               // main bytes per spare chunk
  static constexpr uint32_t kChunk = 16;                 // spare bytes per sector
  static constexpr uint32_t kEccAt = 2;                  // chunk bytes 2..4: the sector's code
  static constexpr uint32_t kPatternAt = 8;              // spare bytes 8..11: "Bbt0" / "1tbB"
  static constexpr uint32_t kVersionAt = 12;             // spare byte 12: the version's low byte
  static constexpr uint32_t kBadPair = 2;                // pair 10: bad

  void Initialize() override;
  bool BadBlocksReadNotify() override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  bool HasSpecialBBmark() override { return false; }
  uint32_t GetNumBlocksPreProg() override { return 2; }
  uint32_t GetPreProgBlock(uint32_t i, uint32_t* phys) override;
  int BB_QueryStyle() override { return BBMARK_TABLE; }
  int BB_InitialHandleBBMark() override;
  int BB_TableQueryPage(int i, int& blk, int& page) override;
  int BB_TableAnalyzeResult(int i, uint16_t** pages) override;
  int BB_TableGetNumPages() override { return int(m_blk_bad_max); }
  bool BB_GetBadBlockInfo(uint8_t* map) override;

  // Reads the attribute of partition p (after its length).
  void PartitionReadMore(unsigned p);
  // The per-socket maps: upward from Start, or downward from End.
  void MapBlocks();
  // Each socket's table page: 0xFF, a 10 pair for every listed bad block.
  void CreateBBT();
  // The 3-byte Hamming code of 512 bytes taken as 32-bit words whose bytes
  // are numbered from the least significant one (the sector as the
  // controller's 32-bit bus reads it): ecc[0] the line parities of index
  // bits 4..7, ecc[1] those of bits 0..3 (=1 before =0 for bits 0 and 1),
  // ecc[2] index bit 8 and the column parities; every bit complemented.
  // len is 512.
  static void ECC_Kaltmeyer_3BYTE(uint8_t* data, uint32_t len, uint8_t* ecc);

  // Members after the partition map's, in order.
  uint32_t m_dwPartitionAttribute[16] = {};
  uint32_t m_VersionNumber = 1;
  uint8_t* m_bbt_page_p[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
  uint8_t m_table_found = 0;
  uint8_t* m_BadBlockInfo_p = nullptr;
  uint8_t* m_read_buf_p[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
  char m_msg[100] = {};
  const char* m_pszPartitionAttributeName[16] = {};

 private:
  bool DataAtStart(unsigned p) const { return m_dwPartitionAttribute[p] == kDataAtStart; }
  // The block after partition p's data.
  uint32_t DataEnd(unsigned p) const;
  void TableLayoutCheck();
  void NoDataBlocksDisable313();
  void PartitionWalkDown(uint32_t* map, const std::vector<uint32_t>& bad, uint32_t start, uint32_t end);
  void UnmappedBlocksLeave();
  void TablePageFinish(uint8_t* page, uint32_t blk, uint8_t* scratch);

  // Read-back: 1 where socket s showed a table page, the index of the first
  // page that held one (-1: none).
  uint32_t m_table_found_on[MAX_SOCKET_NUM] = {0, 0, 0, 0};
  int32_t m_table_found_index = -1;
  // Blocks the last map took out of the program list, given back before
  // the next one.
  std::vector<uint32_t> m_unmapped_disabled;
};
