#include "schemes/vendor/BBMgr_Monahans_FX41_MIX.h"

#include "bbm/SchemeParts.h"
#include "platform/ose.h"
#include "schemes/vendor/MonahansTable.h"

BB_SCHEME_CLASS("Monahans_FX41_MIX", BBMgr_Monahans_FX41_MIX, 236)

namespace {
constexpr int kMonahansId = 108;
constexpr int kFlashFxId = 210;
constexpr uint32_t kDefaultFront = 6;
}  // namespace

BadBlockMgr* BBMgr_Monahans_FX41_MIX::Construct(BB_SCHEME_PARAMS* params, int id) const {
  return parts::Construct(*this, params, id);
}

BBMgr_Monahans_FX41_MIX::~BBMgr_Monahans_FX41_MIX() {
  ose::dbgprintf("BBMgr_Monahans_FX41_MIX: dtor\n");
  parts::Destroy(m_pMonahansBBM);
  parts::Destroy(m_pFX41BBM);
  for (uint8_t*& p : m_marked) {
    if (p != nullptr) m_flashapi_p->MemFree(p);
    p = nullptr;
  }
}

void BBMgr_Monahans_FX41_MIX::Initialize() {
  ose::dbgprintf("BBMgr_Monahans_FX41_MIX::Initialize () m_dev_word_size = #%dByte\n", int(m_dev_word_size));
  BadBlockMgr::Initialize();
  if (m_mainarea_sz_bytes != 2048)
    Fail(ERR_CONFIG, LM_HERE, "Only 2048 page devices supportted by this BBM now");
  uint32_t v = 0;
  m_dwMonahansBlocks = m_flashapi_p->SFValueGet("MONFX41_MIX: Monahans blocks", &v) ? v : kDefaultFront;
  m_dwReservedBlocks =
      m_flashapi_p->SFValueGet("MON: Number of Reserved blocks", &v) ? v : m_dwMonahansBlocks - 1;
  EvtLogPostf(
      "Monahans Managed Area takes #%d blocks(in the front of the chip) and reserved #%d blocks for BB(at "
      "the end of the chip)\n",
      int(m_dwMonahansBlocks), int(m_dwReservedBlocks));
  // The FlashFX area between the two must hold blocks of the device and the image.
  const uint64_t outside = uint64_t(m_dwMonahansBlocks) + m_dwReservedBlocks;
  if (outside >= m_dev_blocks || outside >= m_img_blocks)
    Fail(ERR_CONFIG, LM_HERE,
         "'MONFX41_MIX: Monahans blocks' and the reserved blocks leave no FlashFX area on the device or in "
         "the image");
  for (uint8_t*& p : m_marked)
    if (p == nullptr)
      p = static_cast<uint8_t*>(HostAlloc(m_page_sz_bytes, LM_HERE, "No memory for the block map pages"));

  if (m_pMonahansBBM == nullptr) {
    BB_SCHEME_PARAMS p = parts::RegionParams(*this, m_dev_blocks, m_img_blocks);
    m_pMonahansBBM = Construct(&p, kMonahansId);
  }
  if (m_pFX41BBM == nullptr) {
    BB_SCHEME_PARAMS p =
        parts::RegionParams(*this, m_dev_blocks - uint32_t(outside), m_img_blocks - uint32_t(outside));
    m_pFX41BBM = Construct(&p, kFlashFxId);
  }
  if (m_pMonahansBBM == nullptr) Fail(ERR_CONFIG, LM_HERE, "Monahans not contructed");
  // The front part's replacements carry the front area's blocks only.
  if (auto* front = dynamic_cast<monahans::TableCore*>(m_pMonahansBBM))
    front->ServeOnlyBelow(m_dwMonahansBlocks);
  m_pMonahansBBM->Initialize();
  m_pMonahansBBM->NewImageDataNotify();
  if (m_pFX41BBM == nullptr) Fail(ERR_CONFIG, LM_HERE, "FX41 not contructed");
  // The part's block-map copies are this scheme's logical blocks from the
  // front area's end on.
  m_pFX41BBM->ImageBlockBaseSet(m_dwMonahansBlocks);
  m_pFX41BBM->Initialize();
  m_pFX41BBM->NewImageDataNotify();
  m_flashapi_p->BlockEnableSet(1, FirstBmp(), true);
  m_flashapi_p->BlockEnableSet(1, FirstBmp() + 1, true);
  m_flashapi_p->BlockEnableCommit();
}

uint32_t BBMgr_Monahans_FX41_MIX::NumBlocksProgGet() {
  uint64_t n = m_dev_blocks;
  if (m_img_blocks < n) n = m_img_blocks;
  const uint64_t fx = uint64_t(m_dwMonahansBlocks) + m_pFX41BBM->NumBlocksProgGet();
  return uint32_t(fx < n ? fx : n);
}

void BBMgr_Monahans_FX41_MIX::NewDevicesNotify() {
  BadBlockMgr::NewDevicesNotify();
  m_pMonahansBBM->NewDevicesNotify();
  m_pFX41BBM->NewDevicesNotify();
}

int BBMgr_Monahans_FX41_MIX::ReportBadBlock(uint16_t socketMask, uint32_t blk) {
  const int r = BadBlockMgr::ReportBadBlock(socketMask, blk);
  if (r != 0) return r;
  // The front part hears of every block, its pool takes them all.
  const int front = m_pMonahansBBM->ReportBadBlock(socketMask, blk);
  if (blk >= m_dwMonahansBlocks && blk < PoolStart())
    return m_pFX41BBM->ReportBadBlock(socketMask, blk - m_dwMonahansBlocks);
  return front;
}

bool BBMgr_Monahans_FX41_MIX::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  return parts::BadBlocksReadNotify(m_pMonahansBBM, m_pFX41BBM);
}

void BBMgr_Monahans_FX41_MIX::BlockNumTranslate(uint32_t blk, uint32_t phys[4]) {
  for (int s = 0; s < 4; ++s) phys[s] = blk;
  const uint32_t M = m_dwMonahansBlocks;
  if (blk < M) {
    m_pMonahansBBM->BlockNumTranslate(blk, phys);
    return;
  }
  if (blk >= PoolStart()) Fail(ERR_CONFIG, LM_HERE, "BlockNumTranslate() blk over range!");
  m_pFX41BBM->BlockNumTranslate(blk - M, phys);
  parts::AddOffset(phys, M);
  if (blk >= FirstBmp())
    ose::dbgprintf("BlockNumTranslate blk = %d translated_block_nums[0] = %d\n", int(blk), int(phys[0]));
}

void BBMgr_Monahans_FX41_MIX::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                          ImagePageInfo& info) {
  if (blk >= NumBlocksProgGet() || page >= m_pages_per_blk) Fail(ERR_INDEX, LM_HERE, nullptr);
  BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
  if (blk < FirstBmp() || page != 0) {
    m_pMonahansBBM->PageDataGet(blk, page, mode, bufs, info);
    return;
  }
  if (blk >= PoolStart()) Fail(ERR_CONFIG, LM_HERE, "PageDataGet() block_num over range!");
  m_pFX41BBM->PageDataGet(blk - m_dwMonahansBlocks, 0, mode, bufs, info);
  parts::PutBmpMarker(mode, bufs, info, m_marked, m_mainarea_sz_bytes, m_page_sz_bytes);
}

void BBMgr_Monahans_FX41_MIX::PageDataGetRead(uint32_t blk, uint32_t page, uint8_t*& buf,
                                              ImagePageInfo& info) {
  BadBlockMgr::PageDataGetRead(blk, page, buf, info);
}
