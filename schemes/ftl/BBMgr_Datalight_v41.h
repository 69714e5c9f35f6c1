// Scheme "Datalight FlashFX Pro 4.1": the FlashFX 3.0 layout whose BMP
// pages carry a block-status byte and two copies of the FlashFX sector code
// in their spare area.
#pragma once
#include "schemes/ftl/BBMgr_Datalight_v3.h"

class BBMgrDatalight_v41 : public BBMgrDatalight_v3 {
 public:
  BBMgrDatalight_v41(BB_SCHEME_CTOR_PARAMS);
  void Initialize() override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  ~BBMgrDatalight_v41() override;

  uint16_t m_ECC1Pos;       // spare byte of ECC copy 1
  uint16_t m_ECC2Pos;       // spare byte of ECC copy 2
  uint16_t m_BlkStatusPos;  // spare byte of the block-status byte
  bool m_bHWECCHeader;      // hardware ECC protects the header: no software code
  bool m_bHeaderECC;        // status byte and code are written at all
};
