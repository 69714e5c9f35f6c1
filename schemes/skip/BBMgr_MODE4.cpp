#include "schemes/skip/BBMgr_MODE4.h"

#include "platform/ose.h"

BB_SCHEME_CLASS("Brelvanic Mode4 style", BBMgr_MODE4, 53)

BBMgr_MODE4::~BBMgr_MODE4() { ose::dbgprintf("BBMgr_MODE4: dtor\n"); }
