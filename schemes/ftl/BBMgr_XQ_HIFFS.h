// Scheme 214 (registered as "MTK_MTD_MP" like 213, told apart by its id): a
// HiFFS target's reserve area.  User blocks keep their numbers; each bad one
// is replaced by a good block taken from the top of the reserve area (the
// top "BB: max allowed" + 2 blocks); the two lowest good reserve blocks are
// the BBM map blocks, whose page 0 starts with a HiFFS map sector (one
// entry per reserve block; sequence 0 on the first map block, 1 on the
// second).
//
// Image blocks L - 1 and L - 2 (L = the blocks programmed - the bad-block
// limit) go to the map blocks; the image's blocks of the reserve area from
// L up are not programmed, so that no replacement block is overwritten.
#pragma once
#include <cstdint>
#include <vector>

#include "bbm/BadBlockMgr.h"

class BBMgr_XQ_HIFFS : public BadBlockMgr {
 public:
  BBMgr_XQ_HIFFS(BB_SCHEME_CTOR_PARAMS);
  void Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override { return m_dev_blocks < m_img_blocks ? m_dev_blocks : m_img_blocks; }
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;
  ~BBMgr_XQ_HIFFS() override;

  // Reserve blocks the map sector describes (R).
  uint32_t ReserveBlocks() const { return m_blk_bad_max + 2; }

  uint32_t m_dwMapLogBlk_1;
  uint32_t m_dwMapLogBlk_2;
  uint32_t m_dwReserveStart;
  uint32_t m_Map_PhyBlk_1[4];
  uint32_t m_Map_PhyBlk_2[4];
  std::vector<uint8_t> m_pMapSector_1[4];
  std::vector<uint8_t> m_pMapSector_2[4];
};
