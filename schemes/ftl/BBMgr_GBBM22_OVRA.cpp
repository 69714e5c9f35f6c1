#include "schemes/ftl/BBMgr_GBBM22_OVRA.h"

BB_SCHEME_CLASS("OVRA GBBM v2.2", BBMgr_GBBM22_OVRA, 112)

BBMgr_GBBM22_OVRA::BBMgr_GBBM22_OVRA(BB_SCHEME_CTOR_PARAMS)
    : BBMgr_GBBM22_TLQImageFormat(kRules, "BBMgr_GBBM22_OVRA::ctor\n", BB_SCHEME_CTOR_ARGS) {}

void BBMgr_GBBM22_OVRA::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                    ImagePageInfo& info) {
  if (blk > NumBlocksProgGet() || page >= m_pages_per_blk) Fail(ERR_INDEX, LM_HERE, nullptr);
  // Every pass that starts at the image's first page rebuilds the pages
  // from the lists as they are now; a socket failure the host answers with
  // stop ends the operation.
  if (blk == 0 && page == 0 && PCBBufferGenerate()) Fail(ERR_CONFIG, LM_HERE, m_lastFailLine);
  BBMgr_GBBM22_TLQImageFormat::PageDataGet(blk, page, mode, bufs, info);
}
