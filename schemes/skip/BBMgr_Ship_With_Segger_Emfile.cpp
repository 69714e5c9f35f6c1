#include "schemes/skip/BBMgr_Ship_With_Segger_Emfile.h"

#include "platform/ose.h"

BB_SCHEME_CLASS("Skip with Segger Emfile", BBMgr_Ship_With_Segger_Emfile, 317)

BBMgr_Ship_With_Segger_Emfile::BBMgr_Ship_With_Segger_Emfile(BB_SCHEME_CTOR_PARAMS)
    : BBMgr_Skip(BB_SCHEME_CTOR_ARGS) {
  ose::dbgprintf("BBMgr_Ship_With_Segger_Emfile: Ctor\n");
}

void BBMgr_Ship_With_Segger_Emfile::BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) {
  BlockNumTranslate_Skip(logBlk, phys, 0);
}

uint32_t BBMgr_Ship_With_Segger_Emfile::QueryExpOnChipECCState(int blk) { return blk == 0 ? 0x0 : 0xF; }
