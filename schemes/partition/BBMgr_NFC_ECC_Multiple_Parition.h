// Scheme "NFC MPF": the generic multiple-partition scheme with its own
// special bad-block-mark table (spare bytes 0 and 53 on 8-bit devices, spare
// words 0 and 5 on 16-bit devices); initial bad blocks are filled with zeros.
#pragma once
#include "schemes/partition/BBMgr_GenericMPF.h"

class BBMgr_NFC_ECC_Multiple_Parition : public BBMgr_GenericMPF {
 public:
  BBMgr_NFC_ECC_Multiple_Parition(uint32_t dev_blocks, uint32_t img_blocks,
                                  uint32_t pages_per_blk, uint32_t blk_bad_max,
                                  uint32_t page_size, uint32_t spare_size,
                                  FlashProgAPI* flashapi_p, uint8_t dev_width_bits,
                                  uint32_t die_area_beg, uint32_t die_img_beg,
                                  uint32_t die_area_end, uint32_t die_img_end,
                                  uint32_t dev_avail_bytes, uint32_t bb_mark_offset);
  ~BBMgr_NFC_ECC_Multiple_Parition() override;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  bool HasSpecialBBmark() override { return true; }
  uint16_t* GetSpecialBBmark() override { return m_pNfcSpecialBBmark; }
  bool FillBadBlocksWithZeros() override { return true; }

  uint16_t* m_pNfcSpecialBBmark;  // 64 entries, heap
};
