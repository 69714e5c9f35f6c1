// Scheme "BBM_ReadBack", for reading a chip into an image: a window of chip
// blocks ("BBM RB: Read Chip Blocks From", "BBM RB: Total Read Blocks") is
// read either at the same block numbers of the image or, moved ("BBM RB:
// Move Read Blocks"), from image block 0 on.  Pages outside the window get
// no data pointer, and neither do the pages of a block some socket lists
// bad unless "BBM RB: Read Bad Blocks" is set.  No socket ever fails for its
// bad blocks.  "BBM RB: BB Mark Style" with "BBM RB: BB Mark Location"
// names the one spare unit the power-up scan reads the factory mark from.
#pragma once
#include "bbm/BadBlockMgr.h"

class BBMgr_ReadBack : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;
  void Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  void PageDataGetRead(uint32_t blk, uint32_t page, uint8_t*& buf, ImagePageInfo& info) override;
  // No per-socket check: every socket is read whatever its bad blocks.
  bool BadBlocksReadNotify() override { return false; }
  bool HasSpecialBBmark() override { return !m_bDefaultBBMark; }
  uint16_t* GetSpecialBBmark() override { return m_pSpecialBBmark; }
  ~BBMgr_ReadBack() override;

  bool m_bReadBadBlocks = false;
  bool m_bMoveReadBlocks = false;
  uint32_t m_dwReadFrom = 0;
  uint32_t m_dwReadCount = 0;
  bool m_bDefaultBBMark = true;
  uint16_t* m_pSpecialBBmark = nullptr;

 private:
  // The chip block logical block `log` is read from.
  uint32_t ChipBlock(uint32_t log) const { return m_bMoveReadBlocks ? log + m_dwReadFrom : log; }
  // The first socket listing chip block c bad, or -1.
  int BadOn(uint32_t c) const;
  void ReadParameters();
  void BuildMarkTable(uint32_t style);
};
