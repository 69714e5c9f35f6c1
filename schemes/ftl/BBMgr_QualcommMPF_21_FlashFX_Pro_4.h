// Scheme "Qualcomm V2.1 FlashFXPro 4": two registered schemes as parts, the
// v2.1 partition map (115) over the whole device and FlashFX Pro 4.1 (210)
// over the region from F, the first block of the last partition ("QMP
// Partition %d Start" of partition "QMP Max Partitions" - 1), to the end.
// With O the data offset in blocks ("QMP Data Offset") and n2 the FlashFX
// part's blocks (its data blocks and two block-map copies):
//   0 .. F + O - 1        part 1, same numbers
//   F + O .. F + n2 - 3   part 2's logical block - O - F, physical + F
//   F + n2 - 2, - 1       part 2's block-map copies, physical + F; page 0
//                         carries the marker FF FF 8A 0C 13 0F BB BB at
//                         spare bytes 0-7
#pragma once
#include "bbm/BadBlockMgr.h"

class BBMgr_QualcommMPF_21_FX4 : public BadBlockMgr {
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
  uint32_t QueryExpOnChipECCState(int) override { return 0; }
  ~BBMgr_QualcommMPF_21_FX4() override;

  BadBlockMgr* m_pQMPScheme = nullptr;
  BadBlockMgr* m_pFXScheme = nullptr;
  uint32_t m_FXstartBlock = 0;
  uint32_t m_DataOffsetBytes = 0;
  uint32_t m_DataOffsetBlks = 0;

 private:
  // The first of the two block-map copies, in the composite's numbering.
  uint32_t FirstBmp() const { return m_FXstartBlock + m_pFXScheme->NumBlocksProgGet() - 2; }
  uint8_t* m_marked[4] = {nullptr, nullptr, nullptr, nullptr};  // marked copies of image pages
};
