// Scheme "Monahans_FX41_MIX": two registered schemes as parts, the Monahans
// relocation table (108) over the whole device for its front area and its
// reserve pool, and FlashFX Pro 4.1 (210) between them.  With M the front
// area ("MONFX41_MIX: Monahans blocks", 6), R the pool ("MON: Number of
// Reserved blocks", M - 1), D the device's blocks and F the FlashFX part's
// blocks (its data blocks and two block-map copies):
//   0 .. M - 1        the front part, same numbers (its table in block 0)
//   M .. D - R - 1    the FlashFX part's block k = block M + k; page 0 of
//                     its block-map copies M + F - 2, M + F - 1 carries the
//                     marker FF FF 8A 0C 13 0F BB BB at spare bytes 0-7
//   D - R .. D - 1    the front part's reserve pool
// The front part hears of every bad block, the FlashFX part of its area's.
#pragma once
#include "bbm/BadBlockMgr.h"

class BBMgr_Monahans_FX41_MIX : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;
  // Builds one part by unique id (its errors are this scheme's).
  BadBlockMgr* Construct(BB_SCHEME_PARAMS* params, int id) const;

  void Initialize() override;
  void BlockNumTranslate(uint32_t blk, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  void PageDataGetRead(uint32_t blk, uint32_t page, uint8_t*& buf, ImagePageInfo& info) override;
  int ReportBadBlock(uint16_t socketMask, uint32_t blk) override;
  void NewDevicesNotify() override;
  bool BadBlocksReadNotify() override;
  // On-chip ECC off in the front area, on for all four sockets elsewhere.
  uint32_t QueryExpOnChipECCState(int blk) override { return uint32_t(blk) < m_dwMonahansBlocks ? 0 : 15; }
  ~BBMgr_Monahans_FX41_MIX() override;

  BadBlockMgr* m_pMonahansBBM = nullptr;
  BadBlockMgr* m_pFX41BBM = nullptr;
  uint32_t m_dwMonahansBlocks = 6;
  uint32_t m_dwReservedBlocks = 5;

 private:
  // The first of the two block-map copies, in the composite's numbering.
  uint32_t FirstBmp() const { return m_dwMonahansBlocks + m_pFX41BBM->NumBlocksProgGet() - 2; }
  // The first block of the reserve pool.
  uint32_t PoolStart() const { return m_dev_blocks - m_dwReservedBlocks; }
  uint8_t* m_marked[4] = {nullptr, nullptr, nullptr, nullptr};  // marked copies of image pages
};
