#include "schemes/ftl/BBMgr_Datalight_v33_BCM5892.h"

#include <cstring>

#include "bbm/codec/HammingCodes.h"
#include "platform/ose.h"

BB_SCHEME_CLASS("FlashFX Pro 3.3 with BCM5892", BBMgrDatalight_v33_BCM5892, 208)

namespace {

// The controller's mark bytes: 42 64 D9 12 and the status 0x0F.
constexpr uint8_t kMark[4] = {0x42, 0x64, 0xD9, 0x12};
constexpr uint8_t kStatus = 0x0F;

}  // namespace

BBMgrDatalight_v33_BCM5892::BBMgrDatalight_v33_BCM5892(BB_SCHEME_CTOR_PARAMS)
    : BBMgrDatalight_v33(BB_SCHEME_CTOR_ARGS), m_ECCStoreFrom(32) {
  ose::dbgprintf("BBMgrDatalight_v33_BCM5892 construct\n");
}

BBMgrDatalight_v33_BCM5892::~BBMgrDatalight_v33_BCM5892() {
  ose::dbgprintf("BBMgrDatalight_v33_BCM5892 Destruct()\n");
}

void BBMgrDatalight_v33_BCM5892::Initialize() {
  ose::dbgprintf("BBMgrDatalight_v33_BCM5892 Initialize()\n");
  BBMgrDatalight_v33::Initialize();
  m_ECCStoreFrom = m_mainarea_sz_bytes == 512 ? 8 : 32;
  // The sector codes and the two bytes of the spare code must fit the spare area.
  const int64_t room = int64_t(m_spare_sz_bytes) - 3 * int64_t(Sectors()) - 2;
  uint32_t v = 0;
  if (m_flashapi_p->SFValueGet("ECC store from", &v)) {
    if (int64_t(v) <= room)
      m_ECCStoreFrom = uint16_t(v);
    else
      EvtLogPostf("WARNNING! The value %d of [ECC store from] is invalid, max #%d allowed\n", int(v),
                  int(room));
  }
  EvtLogPostf("ECC result store from #%d byte of spare area, 0 based.\n", int(m_ECCStoreFrom));
}

void BBMgrDatalight_v33_BCM5892::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                             ImagePageInfo& info) {
  BBMgrDatalight_v33::PageDataGet(blk, page, mode, bufs, info);
  if (!IsHeaderPage(blk, page)) return;
  const uint32_t main = m_mainarea_sz_bytes, n = Sectors();
  if (main != 512 && main != 2048) Fail(553, LM_HERE, "Page size note supported yet!\n");
  for (int s = 0; s < 4; ++s) {
    uint8_t* p = bufs[s];
    uint8_t* spare = p + main;
    BBMgr_SwapEndian(p, 0, nullptr, 0);  // device byte order
    if (main == 512) {
      std::memcpy(spare, kMark, 4);
      spare[4] = kStatus;
    } else {
      spare[1] = kStatus;
      std::memcpy(spare + 2, kMark, 4);
    }
    for (uint32_t k = 0; k < n; ++k) {
      const uint32_t e = ecc::hamming::NANDCalcSwEcc(p + 512 * k, 512);
      for (int b = 0; b < 3; ++b) spare[m_ECCStoreFrom + 3 * k + uint32_t(b)] = uint8_t(~(e >> (8 * b)));
    }
    // The code over the first spare bytes, as they stand now, padded with 0xFF.
    uint8_t block[512];
    std::memset(block, 0xFF, sizeof block);
    std::memcpy(block, spare, main == 512 ? 8 : 32);
    const uint32_t c = ecc::hamming::NANDCalcSwEcc(block, 512);
    spare[m_ECCStoreFrom + 3 * n] = uint8_t(~c);
    spare[m_ECCStoreFrom + 3 * n + 1] = uint8_t((~(c >> 12) & 0x0F) | ((~(c >> 16) & 0x0F) << 4));
    BBMgr_SwapEndian(p, 0, nullptr, 0);
  }
}
