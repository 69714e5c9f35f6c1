// Scheme "FlashFX Pro 3.3 with BCM5892": the FlashFX 3.3 header with the
// controller's marks, the software ECC of each main sector and a code over
// the first spare bytes in the header pages' spare area.
#pragma once
#include "schemes/ftl/BBMgr_Datalight_v33.h"

class BBMgrDatalight_v33_BCM5892 : public BBMgrDatalight_v33 {
 public:
  BBMgrDatalight_v33_BCM5892(BB_SCHEME_CTOR_PARAMS);
  void Initialize() override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  ~BBMgrDatalight_v33_BCM5892() override;

  uint16_t m_ECCStoreFrom;  // first spare byte of the header pages' ECC
};
