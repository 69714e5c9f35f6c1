#include "schemes/skip/BBMgr_Segger_StorageLayer.h"

#include <cstring>
#include <utility>

#include "bbm/codec/SkipListCodes.h"
#include "platform/ose.h"

BB_SCHEME_CLASS("Skip with Segger StorageLayer", BBMgr_Segger_StorageLayer, 310)

BBMgr_Segger_StorageLayer::BBMgr_Segger_StorageLayer(BB_SCHEME_CTOR_PARAMS)
    : BBMgr_Skip(BB_SCHEME_CTOR_ARGS), m_pPageBuf(nullptr) {
  ose::dbgprintf("BBMgr_Segger_StorageLayer: Ctor\n");
}

BBMgr_Segger_StorageLayer::~BBMgr_Segger_StorageLayer() {
  ose::dbgprintf("BBMgr_Segger_StorageLayer: dtor\n");
  if (m_pPageBuf) m_flashapi_p->MemFree(m_pPageBuf);
  m_pPageBuf = nullptr;
}

void BBMgr_Segger_StorageLayer::Initialize() {
  BadBlockMgr::Initialize();
  if (m_mainarea_sz_bytes != kMainBytes)
    Fail(ERR_CONFIG, LM_HERE, "Current only support 2048 bytes devices.");
  // The last code ends at spare byte 63.
  if (m_spare_sz_bytes < kSpareBytes)
    Fail(ERR_CONFIG, LM_HERE, "Skip with Segger StorageLayer: the codes need 64 spare bytes.");
  if (m_pPageBuf == nullptr) {
    m_pPageBuf =
        static_cast<uint8_t*>(HostAlloc(m_page_tot_sz_bytes, LM_HERE, "Malloc is not successful.\n"));
  }
  std::memset(m_pPageBuf, 0xFF, m_page_tot_sz_bytes);
}

void BBMgr_Segger_StorageLayer::BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) {
  BlockNumTranslate_Skip(logBlk, phys, 0);
}

void BBMgr_Segger_StorageLayer::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                            ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
  if (blk == 0) CaculateEccAndStore(bufs);
  mode = DM_IMAGE_PAGE;
}

uint32_t BBMgr_Segger_StorageLayer::FS__ECC256_Calc(const uint8_t* data) {
  return ecc::hamming::StorageLayerEcc256(data);
}

void BBMgr_Segger_StorageLayer::FS__ECC256_Store(uint8_t* p, uint32_t code) {
  p[0] = uint8_t(code >> 8);
  p[1] = uint8_t(code);
  p[2] = uint8_t((code >> 16) | 0x03);
}

void BBMgr_Segger_StorageLayer::CaculateEccAndStore(uint8_t* bufs[4]) {
  std::memcpy(m_pPageBuf, bufs[0], m_page_tot_sz_bytes);
  uint8_t* spare = m_pPageBuf + m_mainarea_sz_bytes;
  for (uint32_t u = 0; u < m_mainarea_sz_bytes / 256; ++u) {
    const uint32_t o = kCodeAt[u];
    FS__ECC256_Store(spare + o, FS__ECC256_Calc(bufs[0] + 256 * u));
    // The layer reads its spare area as 16-bit units of the other byte
    // order: the two units holding the code are stored exchanged.
    const uint32_t even = o & ~1u;
    std::swap(spare[even], spare[even + 1]);
    std::swap(spare[even + 2], spare[even + 3]);
  }
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) bufs[s] = m_pPageBuf;
}
