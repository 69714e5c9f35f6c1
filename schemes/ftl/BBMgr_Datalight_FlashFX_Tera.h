// Scheme "Datalight FlashFX Tera": the dBBM5.00 header of FlashFX 3.3 with a
// smaller reserved area, the header in the last image block on the highest
// good block, and the controller's marks and sector ECC on the header pages.
#pragma once
#include "schemes/ftl/DbbmHeader.h"

class BBMgr_Datalight_FlashFX_Tera : public dbbm::HeaderCore {
 public:
  BBMgr_Datalight_FlashFX_Tera(BB_SCHEME_CTOR_PARAMS)
      : HeaderCore(kRules, BB_SCHEME_CTOR_ARGS), m_ECCStoreFrom_Byte(0) {}
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  ~BBMgr_Datalight_FlashFX_Tera() override;

  static constexpr dbbm::HeaderRules kRules = [] {
    dbbm::HeaderRules r;
    r.format.reserve_per_1024 = 20;
    r.format.header_from_end = 1;
    r.format.header_on = dbbm::HeaderOn::kHighest;
    return r;
  }();

  uint32_t m_ECCStoreFrom_Byte;  // "ECC store from": first spare byte of the header pages' ECC

 protected:
  void ReadOwnFeatures() override;
};
