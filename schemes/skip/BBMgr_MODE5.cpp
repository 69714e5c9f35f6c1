#include "schemes/skip/BBMgr_MODE5.h"

#include "platform/ose.h"

BB_SCHEME_CLASS("Brelvanic Mode5 style", BBMgr_MODE5, 72)

BBMgr_MODE5::~BBMgr_MODE5() { ose::dbgprintf("BBMgr_MODE5: dtor\n"); }
