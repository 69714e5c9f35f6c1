// Scheme 156 "Mixed style Multiple Partition": up to 16 partitions from the
// "QMP Partition %d ..." features, each of one of four styles (0 block for
// block, bad blocks left out; 1 bad blocks skipped upwards; 2 the data in
// the partition's last blocks, bad blocks skipped downwards from its end;
// 3 as 0).  Partitions of style 2 and 3 receive, in the first pages of each
// of their blocks, a copy of the socket's bad-block table: two bits per
// block in 528-byte sectors, sector 0 signed "Bbt0" (the copy in the
// device's last block) or "1tbB", each with a Reed-Solomon parity.  At
// power-up the copies are read back as the table style.  While programming,
// the last table block takes logical block 0's turn and block 0 its turn.
#pragma once
#include <cstdint>

#include "bbm/BadBlockMgr.h"

class BBMgr_MixedStyleMPF : public BadBlockMgr {
 public:
  static constexpr uint32_t kPartitions = 16;
  static constexpr uint32_t kSectorBytes = 528;
  static constexpr uint32_t kBlocksPerSector = 2048;  // two bits per block in 512 bytes
  static constexpr uint32_t kSignatureAt = 514;
  static constexpr uint32_t kParityAt = 518;
  static constexpr uint32_t kNoPartition = kPartitions;
  static constexpr uint32_t kAbsent = 0xFFFFFFFFu;
  static const char m_sSignature[2][5];  // "Bbt0" (last block), "1tbB"

  BBMgr_MixedStyleMPF(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_MixedStyleMPF() override;

  void Initialize() override;
  void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override { return m_dev_blocks < m_img_blocks ? m_dev_blocks : m_img_blocks; }
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  void PageDataGetRead(uint32_t blk, uint32_t page, uint8_t*& buf, ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;
  bool BBMDisturbBlankCheck() override;
  int BB_QueryStyle() override;
  int BB_InitialHandleBBMark() override;
  int BB_TableQueryPage(int index, int& block, int& page) override;
  int BB_TableAnalyzeResult(int index, uint16_t** data) override;
  int BB_TableGetNumPages() override { return int(m_BBTablepages); }
  bool BB_GetBadBlockInfo(uint8_t* dst) override;
  virtual void Skip_Rev(uint32_t blk, uint32_t phys[4], uint32_t end);

  int FindPartition(int block);
  bool IsPartitionUsed(uint32_t p) const;

  uint32_t m_dwDataFileStartBlock[kPartitions] = {};
  uint32_t m_dwDevicePartitionStartBlock[kPartitions] = {};
  uint32_t m_dwDevicePartitionEndBlock[kPartitions] = {};
  uint32_t m_dwDevicePartitionLength[kPartitions] = {};
  uint32_t m_dwPartitionStyle[kPartitions] = {};
  uint32_t m_dwPartitionMaxBB[kPartitions] = {};
  bool m_bNoPadding[kPartitions] = {};
  uint8_t* m_TableBuf_p[MAX_SOCKET_NUM] = {};
  long m_BBTablepages = 0;
  long m_BBTablepagesPerBlock = 0;
  long m_iTablePageFound[MAX_SOCKET_NUM] = {-1, -1, -1, -1};
  uint8_t* m_BadBlockInfo_p = nullptr;
  long m_BBMapBlock = -1;
  uint8_t* m_ImgPage_p = nullptr;
  // Per socket, one byte per table sector (page q, sector j at q * n + j):
  // 1 when a copy of it was read back sound.
  uint8_t* m_SectorRead_p = nullptr;
  bool m_bBlock0Placed = false;  // block 0 lies in a partition

 private:
  bool Exchanging() const;
  uint32_t Sectors() const { return m_page_tot_sz_bytes / kSectorBytes; }
  uint64_t SectorFirstBlock(uint32_t q, uint32_t j) const {
    return uint64_t(q) * 4 * m_mainarea_sz_bytes + uint64_t(kBlocksPerSector) * j;
  }
  int TablePartition() const;
  bool Listed(int s, uint32_t blk) const;
  void TablePageBuild(int s, uint32_t d, uint32_t page, const uint8_t* image);
  bool SectorSound(const uint8_t* sector) const;
};
