#include "schemes/partition/BBMgr_Pellion.h"

#include "platform/ose.h"

BB_SCHEME_CLASS("BBM_Pellion", BBMgr_Pellion, 265)

BBMgr_Pellion::~BBMgr_Pellion() { ose::dbgprintf("BBMgr_Pellion: dtor\n"); }
