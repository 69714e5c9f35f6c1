#include "schemes/ftl/BBMgr_Datalight_FlashFX_Tera.h"

#include <cstdio>
#include <cstring>

#include "bbm/codec/HammingCodes.h"
#include "platform/ose.h"

BB_SCHEME_CLASS("Datalight FlashFX Tera", BBMgr_Datalight_FlashFX_Tera, 263)

namespace {

constexpr uint8_t kMark[4] = {0x42, 0x64, 0xD9, 0x12};
constexpr uint8_t kStatus = 0x0F;
constexpr uint8_t kC2 = 0xC2;

}  // namespace

BBMgr_Datalight_FlashFX_Tera::~BBMgr_Datalight_FlashFX_Tera() {
  ose::dbgprintf("BBMgr_Datalight_FlashFX_Tera: dtor\n");
}

void BBMgr_Datalight_FlashFX_Tera::ReadOwnFeatures() {
  // Required; the sector codes (3 bytes per sector) must lie inside the
  // spare area.
  if (!m_flashapi_p->SFValueGet("ECC store from", &m_ECCStoreFrom_Byte))
    Fail(545, LM_HERE, "<<ECC store from>> missed, check Database !!!");
  const uint64_t codes = 3 * uint64_t(Sectors());
  if (uint64_t(m_ECCStoreFrom_Byte) + codes > m_spare_sz_bytes) {
    char msg[160];
    if (codes > m_spare_sz_bytes)
      std::snprintf(msg, sizeof msg,
                    "<<ECC store from>> %u: the spare area of %u bytes cannot hold the %u code bytes",
                    unsigned(m_ECCStoreFrom_Byte), unsigned(m_spare_sz_bytes), unsigned(codes));
    else
      std::snprintf(msg, sizeof msg,
                    "<<ECC store from>> %u puts the sector ECC beyond the spare area, max #%u allowed",
                    unsigned(m_ECCStoreFrom_Byte), unsigned(m_spare_sz_bytes - codes));
    Fail(545, LM_HERE, msg);
  }
  ose::dbgprintf("m_ECCStoreFrom_Byte = %x\n", unsigned(m_ECCStoreFrom_Byte));
}

void BBMgr_Datalight_FlashFX_Tera::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode,
                                               uint8_t* bufs[4], ImagePageInfo& info) {
  HeaderCore::PageDataGet(blk, page, mode, bufs, info);
  if (!IsHeaderPage(blk, page)) return;
  const uint32_t main = m_mainarea_sz_bytes, n = Sectors();
  if (main != 512 && main != 2048) Fail(545, LM_HERE, nullptr);
  for (int s = 0; s < 4; ++s) {
    uint8_t* p = bufs[s];
    uint8_t* spare = p + main;
    BBMgr_SwapEndian(p, 0, nullptr, 0);  // device byte order
    if (main == 2048) {
      spare[0] = 0xFF;
      spare[1] = kStatus;
      std::memcpy(spare + 2, kMark, 4);
      spare[44] = spare[45] = kC2;
    } else {
      std::memcpy(spare, kMark, 4);
      spare[4] = kStatus;
      spare[5] = 0xFF;
      spare[11] = spare[12] = kC2;
    }
    for (uint32_t k = 0; k < n; ++k) {
      const uint32_t e = ecc::hamming::NANDCalcSwEcc(p + 512 * k, 512);
      for (int b = 0; b < 3; ++b) spare[m_ECCStoreFrom_Byte + 3 * k + uint32_t(b)] = uint8_t(~(e >> (8 * b)));
    }
    BBMgr_SwapEndian(p, 0, nullptr, 0);
  }
}
