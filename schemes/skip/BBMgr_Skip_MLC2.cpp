#include "schemes/skip/BBMgr_Skip_MLC2.h"

#include "platform/ose.h"

BB_SCHEME_CLASS("Skip bad blocks MLC2", BBMgr_Skip_MLC2, 138)

BBMgr_Skip_MLC2::~BBMgr_Skip_MLC2() { ose::dbgprintf("BBMgr_Skip_MLC2: dtor\n"); }
