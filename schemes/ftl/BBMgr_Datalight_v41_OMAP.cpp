#include "schemes/ftl/BBMgr_Datalight_v41_OMAP.h"

#include "platform/ose.h"

BB_SCHEME_CLASS("FlashFX Pro 4.1 with OMAP", BBMgrDatalight_v41_OMAP, 212)

BBMgrDatalight_v41_OMAP::BBMgrDatalight_v41_OMAP(BB_SCHEME_CTOR_PARAMS)
    : BBMgrDatalight_v3(BB_SCHEME_CTOR_ARGS), m_ECCStoreFrom(2), m_OMAPECCBlkCnt(4) {
  ose::dbgprintf("BBMgrDatalight_v41_OMAP construct\n");
}

BBMgrDatalight_v41_OMAP::~BBMgrDatalight_v41_OMAP() {
  ose::dbgprintf("BBMgrDatalight_v41_OMAP Destruct()\n");
}

void BBMgrDatalight_v41_OMAP::Initialize() {
  ose::dbgprintf("BBMgrDatalight_v41_OMAP Initialize()\n");
  BBMgrDatalight_v3::Initialize();
  m_OMAPECCBlkCnt = 4;
  m_flashapi_p->SFValueGet("OMAP ECC Block Cnt", &m_OMAPECCBlkCnt);
  m_ECCStoreFrom = 2;
  const int64_t limit = int64_t(m_spare_sz_bytes) - 3 * int64_t(Sectors());
  uint32_t v = 0;
  if (m_flashapi_p->SFValueGet("ECC store from", &v)) {
    if (int64_t(v) < limit)
      m_ECCStoreFrom = uint16_t(v);
    else
      EvtLogPostf("WARNNING! The value %d of [ECC store from] is invalid, max #%d allowed\n", int(v),
                  int(limit - 1));
  }
  EvtLogPostf("OMAP ECC result store from #%d byte of spare area, 0 based.\n", int(m_ECCStoreFrom));
}

void BBMgrDatalight_v41_OMAP::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                          ImagePageInfo& info) {
  BBMgrDatalight_v3::PageDataGet(blk, page, mode, bufs, info);
  if (blk < m_DataBlkAmount || page != 0) return;
  for (int s = 0; s < 4; ++s) {
    uint8_t* p = bufs[s];
    if (p == nullptr) continue;          // a socket without a map
    BBMgr_SwapEndian(p, 0, nullptr, 0);  // device byte order
    p[m_mainarea_sz_bytes + 3] = 0x00;
    BBMgr_SwapEndian(p, 0, nullptr, 0);
  }
}

uint32_t BBMgrDatalight_v41_OMAP::QueryExpOnChipECCState(int blk) {
  return blk < int32_t(m_OMAPECCBlkCnt) ? 0u : 0xFu;
}
