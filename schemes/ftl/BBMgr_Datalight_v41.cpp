#include "schemes/ftl/BBMgr_Datalight_v41.h"

#include <initializer_list>

#include "platform/ose.h"

BB_SCHEME_CLASS("Datalight FlashFX Pro 4.1", BBMgrDatalight_v41, 210)

namespace {
constexpr uint8_t kBlockStatus = 0x0F;
}

BBMgrDatalight_v41::BBMgrDatalight_v41(BB_SCHEME_CTOR_PARAMS)
    : BBMgrDatalight_v3(BB_SCHEME_CTOR_ARGS),
      m_ECC1Pos(12),
      m_ECC2Pos(8),
      m_BlkStatusPos(7),
      m_bHWECCHeader(false),
      m_bHeaderECC(true) {
  ose::dbgprintf("BBMgrDatalight_v41 construct\n");
}

BBMgrDatalight_v41::~BBMgrDatalight_v41() { ose::dbgprintf("BBMgrDatalight_v41 Destruct()\n"); }

void BBMgrDatalight_v41::Initialize() {
  ose::dbgprintf("BBMgrDatalight_v41 Initialize()\n");
  BBMgrDatalight_v3::Initialize();
  m_ECC1Pos = 12;
  m_ECC2Pos = 8;
  uint32_t v = 0;
  if (m_flashapi_p->SFValueGet("ECC1 store from", &v) && v + 3 <= m_spare_sz_bytes) m_ECC1Pos = uint16_t(v);
  if (m_flashapi_p->SFValueGet("ECC2 store from", &v) && v + 3 <= m_spare_sz_bytes) m_ECC2Pos = uint16_t(v);
  m_BlkStatusPos = uint16_t(m_ECC2Pos - 1);
  if (m_flashapi_p->SFValueGet("Hardware ECC", &v) && v == 1) {
    m_bHWECCHeader = true;
    m_BlkStatusPos = 3;
  }
  if (m_flashapi_p->SFValueGet("Block Status Position", &v)) m_BlkStatusPos = uint16_t(v);
  if (m_bHWECCHeader)
    EvtLogPostf("HW ECC will be used for the header.");
  else
    EvtLogPostf("Two copies of ECC result stored from #%d and #%d of spare area, 0 based.", int(m_ECC1Pos),
                int(m_ECC2Pos));
  if (m_BlkStatusPos < m_spare_sz_bytes)
    EvtLogPostf("Block Status is stored at #%dth byte of spare area, 0 based. will be updated",
                int(m_BlkStatusPos));
  if (m_flashapi_p->SFValueGet("FlashFX: Header ECC", &v) && v == 0) m_bHeaderECC = false;
}

void BBMgrDatalight_v41::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                     ImagePageInfo& info) {
  BBMgrDatalight_v3::PageDataGet(blk, page, mode, bufs, info);
  if (blk < m_DataBlkAmount || page != 0 || !m_bHeaderECC) return;
  const uint32_t spareBytes = m_spare_sz_bytes;
  const int distance = m_ECC1Pos > m_ECC2Pos ? m_ECC1Pos - m_ECC2Pos : m_ECC2Pos - m_ECC1Pos;
  for (int s = 0; s < 4; ++s) {
    uint8_t* p = bufs[s];
    if (p == nullptr) continue;  // a socket without a map
    uint8_t* spare = p + m_mainarea_sz_bytes;
    BBMgr_SwapEndian(p, 0, nullptr, 0);  // device byte order
    if (m_BlkStatusPos < spareBytes) spare[m_BlkStatusPos] = kBlockStatus;
    for (uint32_t k = 0; !m_bHWECCHeader && k < Sectors() && int(3 * k + 3) <= distance; ++k) {
      const uint32_t e = DclEccGenerate(p + 512 * k, 512);
      const uint8_t code[3] = {uint8_t(e >> 14), uint8_t(e >> 6), uint8_t(((e & 0x3F) << 2) + 3)};
      for (uint32_t at : {uint32_t(m_ECC1Pos), uint32_t(m_ECC2Pos)})
        if (at + 3 * k + 3 <= spareBytes)
          for (int i = 0; i < 3; ++i) spare[at + 3 * k + uint32_t(i)] = code[i];
    }
    BBMgr_SwapEndian(p, 0, nullptr, 0);
  }
}
