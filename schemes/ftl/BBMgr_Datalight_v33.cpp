#include "schemes/ftl/BBMgr_Datalight_v33.h"

#include "platform/ose.h"

BB_SCHEME_CLASS("Datalight FlashFX Pro 3.3", BBMgrDatalight_v33, 206)

BBMgrDatalight_v33::~BBMgrDatalight_v33() { ose::dbgprintf("BBMgrDatalight_v33: dtor\n"); }
