// Scheme "MP BBT with 12BitECC" (id 302), for 8-bit devices of 2048 + 128-
// byte pages and at most 4096 blocks.  The top 5 % of the device (R blocks)
// are replacement blocks; logical blocks 0 .. End - 1 of the skip partition
// (record 2 of "MP BBT Partition n ...") are laid by skipping bad blocks,
// keeping the pairs 7/8, 9/10, 11/12 and 13/14 on adjacent good blocks; the
// replacement partition (record 3) maps one to one, each bad block onto the
// next replacement block (the highest good blocks, highest first).  Page 0
// of logical blocks 1 and 2 carries each socket's replace table (R entries
// of four little-endian 16-bit fields) in four 538-byte sectors with the
// signature 0xBB 0xBB and 20 BCH-12 parity bytes each.  Devices carrying
// the signature are scanned by byte 512 of pages 0 and 1 (style
// BBMARK_PAGECHECK).  End is exclusive; logical blocks outside both
// partitions leave the program list.
#pragma once
#include <cstdint>

#include "bbm/BBMgr_Skip.h"

class BBMgr_MP_BBT_with_12BitECC : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  ~BBMgr_MP_BBT_with_12BitECC() override;

  // One partition: Start, End (exclusive), Length (image blocks), Attribute.
  struct Partition {
    uint32_t start, end, length, attribute;
  };
  static constexpr uint32_t kUnset = 0xFFFFFFFFu;
  static constexpr uint32_t kSectorBytes = 538;  // 512 table bytes, 6 signature bytes, 20 parity
  static constexpr uint32_t kSkipRecord = 2;
  static constexpr uint32_t kReplaceRecord = 3;

  void Initialize() override;
  void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) override;
  using BBMgr_Skip::BlockNumTranslate;
  uint32_t NumBlocksProgGet() override { return m_dev_blocks - m_dev_blocks * 5 / 100; }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;
  int BB_QueryStyle() override { return BBMARK_PAGECHECK; }
  int BB_InitialHandleBBMark() override;
  int BB_MarkQueryPage(int i, int blk, int& page, uint16_t* expected, uint16_t* mask) override;
  int BB_MarkAnalyzePageResult(int i, int blk, uint16_t* result) override;
  int BB_MarkGetNumPages(int) override { return 2; }
  bool BB_GetBadBlockInfo(uint8_t* map) override;

  // Own operations.
  void MakeBRTable();
  uint32_t MapBlock();  // mask of the sockets that cannot go on
  uint32_t GenBBTPage();

  // The BCH code of the table sectors.
  struct BCH12 {
    static constexpr int kParityBits = 156;
    // The 20 parity bytes of a 518-byte sector.
    static void encode_ecc_byte(const uint8_t* sector, uint8_t* parity);
    // g(x), 157 coefficients, index = degree.
    static const uint8_t* gen_poly_12b();
    static int ToBit(uint16_t value, int k) { return (value >> k) & 1; }
  };

  // ---- members ----
  uint8_t* m_pBBMarkInfo = nullptr;
  uint32_t* m_dwBlockMap[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
  uint8_t* m_bBBTPageBuff[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
  uint32_t* m_BB_RP_Table[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
  Partition* m_part_p = nullptr;
  uint32_t m_dwTotalPartitions = 0;
  uint32_t m_dwRPBlocks = 0;
  uint32_t m_dwRPTop = 0;
  bool m_bMarkInfoValid = true;
  bool m_bRPListBuilt[MAX_SOCKET_NUM] = {false, false, false, false};

 private:
  bool Listed(int s, uint32_t b) const;
  const Partition& Skip() const { return m_part_p[kSkipRecord]; }
  const Partition& Replace() const { return m_part_p[kReplaceRecord]; }
  bool ReplaceUsed() const { return m_dwTotalPartitions > kReplaceRecord && Replace().start != kUnset; }
};
