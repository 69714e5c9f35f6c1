// Scheme "HBQ NAND Training": user blocks keep their numbers, a bad one is
// replaced by the next good block of a reserved block area (RBA) at the top
// of the device; the two highest good blocks of each socket receive the
// loader's tables: page 0 names the next free reserve block (main bytes
// 12..13), page 3 holds a bit mask with a 0 for every bad user block, pages
// 4.. the bad-block table (the bad user blocks as 16-bit numbers, then
// 0xFF), each table page with the bit-pair code of its eight 256-byte
// chunks at spare bytes 8, 12, 24, 28, 40, 44, 56, 60.
//
// Layout: blocks 0 .. RBA start - 1 user blocks; RBA start .. N - 3
// replacement blocks (not programmed from the image); logical blocks N - 2
// and N - 1 the table blocks.  The RBA is "Bad Block Table Size" + 2
// blocks, the table's byte size being also the number of replacement
// blocks and the per-socket bad-block limit.
#pragma once
#include <cstdint>
#include <vector>

#include "bbm/BadBlockMgr.h"

class BBMgr_MTK_HBQ : public BadBlockMgr {
 public:
  BBMgr_MTK_HBQ(BB_SCHEME_CTOR_PARAMS);
  void Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override { return m_dev_blocks; }
  uint32_t NumBlocksReadGet() override { return m_dev_blocks; }
  uint32_t NumWordsProgPerPageGet(uint32_t blk, uint32_t page) override;
  uint32_t NumWordsReadPerPageGet(uint32_t blk, uint32_t page) override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;
  void NewImageDataNotify() override {}
  ~BBMgr_MTK_HBQ() override;
  // Replacements, table blocks and tables of every socket; true = stop.
  virtual bool CalculateReplacementBlks();

  // The bit-pair codes of the first 2048 main bytes into the spare area.
  void UpdateECCLargeBlk(uint8_t* main, uint8_t* spare) const;

  uint32_t m_dwRBAStart;
  uint32_t m_dwRBASize;
  uint32_t m_dwUBAStart;
  uint32_t m_usBitMaskSize;  // "Bit Mask Table Size"
  uint32_t m_usBBTSize;      // "Bad Block Table Size"
  uint32_t m_dwPageBytes;
  uint32_t m_dwNextReplBlk[4];
  uint32_t m_dwEffectiveBlocks;
  std::vector<uint8_t> m_pBBTBuf[4];
  std::vector<uint8_t> m_pBitMaskBuf[4];
  std::vector<uint8_t> m_pPageBuf[4];
  uint32_t m_dwTableBlk[4][2];  // per socket: highest good block, the next below

 private:
  bool Listed(int s, uint32_t blk) const;
  // Table pages after page 3.
  uint32_t BBTPages() const;
};
