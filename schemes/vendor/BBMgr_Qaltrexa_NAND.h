// Scheme 174 "Qaltrexa NAND": user blocks keep their numbers, each bad one
// replaced by a good block from the bottom of the reserve area at the
// device's top (its last M + 5 blocks); five table blocks on the device's
// highest good blocks: an NFI block, a bad-block table (two bits per block)
// in a main and a mirror copy, and a bad-block map (a 16-bit replacement
// index per block) in a main and a mirror copy.  Table pages carry a 3-byte
// Hamming code per 512 bytes in the spare area, page 0 the block's marker
// at the end of the spare area.  The scan reads the marks through the
// scheme's own mark table.
#pragma once
#include <cstdint>

#include "bbm/BadBlockMgr.h"

class BBMgr_Qaltrexa_NAND : public BadBlockMgr {
 public:
  static constexpr uint32_t kTables = 5;
  static constexpr uint32_t kMarkEntries = 64;
  static constexpr uint32_t kEccAt = 40;  // spare byte of chunk 0's code
  static const uint8_t NFI_MARKER[4], BBT0_MARKER[4], BBT1_MARKER[4], BBM0_MARKER[4], BBM1_MARKER[4];

  BBMgr_Qaltrexa_NAND(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_Qaltrexa_NAND() override;

  void Initialize() override;
  void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;
  bool HasSpecialBBmark() override { return true; }
  uint16_t* GetSpecialBBmark() override { return m_pSpecialBBmark; }
  virtual void MapTableGenerate();
  virtual uint32_t FindReplacement(uint32_t blk, uint16_t k, int socket);
  virtual void UPDATE_BBT(uint32_t blk, uint8_t* bbt);
  virtual void UPDATE_BBM(uint32_t blk, uint8_t* bbm, uint32_t replacement);
  virtual void InsertTableMarker(uint32_t blk, uint8_t* page);
  void ECC_Hamming_3BYTE(const uint8_t* data, uint8_t* ecc, uint8_t width);

  uint8_t* m_BlankPage_p = nullptr;
  uint32_t m_dwBBTPages = 0;
  uint16_t m_wMarkerLen;
  uint32_t m_dwLastTableBlock;
  uint8_t* m_BBT_p[MAX_SOCKET_NUM] = {};
  uint8_t* m_BBM_p[MAX_SOCKET_NUM] = {};
  uint16_t* m_pSpecialBBmark = nullptr;

  uint32_t BbmPages() const;
  // T: the first logical block past the tables.
  uint32_t TableEnd() const { return m_img_blocks - m_blk_bad_max; }
  // The first block of the reserve area: N - M - 5.
  uint32_t ReserveStart() const { return m_dev_blocks - m_blk_bad_max - kTables; }

 private:
  uint32_t TableBlockOf(int s, uint32_t k) const;
  bool Listed(int s, uint32_t blk) const;
  void TablePageEcc(uint8_t* page);
  void MarkTableBuild();
};
