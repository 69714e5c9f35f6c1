// Scheme "Skip with Segger StorageLayer": the skip layout of "Skip Bad
// Blocks" for targets whose storage layer keeps its own spare-area ECC in
// logical block 0 (a 3-byte code per 256 data bytes, computed here); every
// other block is programmed from the image with the device's on-chip ECC
// switched on.  Devices with 2048-byte main areas only.
#pragma once
#include "bbm/BBMgr_Skip.h"

class BBMgr_Segger_StorageLayer : public BBMgr_Skip {
 public:
  static constexpr uint32_t kMainBytes = 2048;
  static constexpr uint32_t kSpareBytes = 64;
  // Spare offset of the code of 256-byte unit u: the storage layer puts the
  // code of a sector's first 256 bytes at 13, of its second at 8 (sectors of
  // 512 bytes, 16 spare bytes each).
  static constexpr uint32_t kCodeAt[8] = {13, 8, 29, 24, 45, 40, 61, 56};

  BBMgr_Segger_StorageLayer(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_Segger_StorageLayer() override;

  void Initialize() override;
  // The base skip walk from block 0: a socket that is not active may end
  // beyond the device without an error.
  void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) override;
  using BBMgr_Skip::BlockNumTranslate;
  // On-chip ECC off for block 0, on for every socket elsewhere.
  uint32_t QueryExpOnChipECCState(int blk) override { return blk == 0 ? 0u : 0xFu; }
  // The image page; block 0's pages with the storage layer's codes.
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;

  // Copies the page at bufs[0] into the page buffer with the codes of its
  // 256-byte units in the spare area; every bufs entry then points at it.
  void CaculateEccAndStore(uint8_t* bufs[4]);
  // The code of 256 bytes (bits 0..21; bits 16 and 17 are 0).
  uint32_t FS__ECC256_Calc(const uint8_t* data);
  // p[0] = bits 8..15, p[1] = bits 0..7, p[2] = bits 16..23 with bits 0, 1 set.
  void FS__ECC256_Store(uint8_t* p, uint32_t code);

  uint8_t* m_pPageBuf;  // one page (main plus spare), host memory, owned
};
