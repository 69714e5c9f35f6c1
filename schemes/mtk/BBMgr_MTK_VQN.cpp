#include "schemes/mtk/BBMgr_MTK_VQN.h"

#include "platform/ose.h"

BB_SCHEME_CLASS("MTK VQN/PX4/RM8 Style", BBMgr_MTK_VQN, 178)

BBMgr_MTK_VQN::BBMgr_MTK_VQN(BB_SCHEME_CTOR_PARAMS) : VqnCore(kRules, BB_SCHEME_CTOR_ARGS) {
  ose::dbgprintf("BBMgr_MTK_VQN: ctor\n");
}

BBMgr_MTK_VQN::~BBMgr_MTK_VQN() { ose::dbgprintf("BBMgr_MTK_VQN: dtor\n"); }
