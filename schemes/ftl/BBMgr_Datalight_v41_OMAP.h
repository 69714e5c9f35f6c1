// Scheme "FlashFX Pro 4.1 with OMAP": the FlashFX 3.0 layout with spare byte
// 3 of the BMP pages cleared and the device's on-chip ECC off for the first
// blocks, which the OMAP's own controller protects.
#pragma once
#include "schemes/ftl/BBMgr_Datalight_v3.h"

class BBMgrDatalight_v41_OMAP : public BBMgrDatalight_v3 {
 public:
  BBMgrDatalight_v41_OMAP(BB_SCHEME_CTOR_PARAMS);
  void Initialize() override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  uint32_t QueryExpOnChipECCState(int blk) override;
  ~BBMgrDatalight_v41_OMAP() override;

  uint16_t m_ECCStoreFrom;   // spare byte announced for the controller's ECC
  uint32_t m_OMAPECCBlkCnt;  // logical blocks below it: on-chip ECC off
};
