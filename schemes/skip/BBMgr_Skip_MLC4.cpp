#include "schemes/skip/BBMgr_Skip_MLC4.h"

#include "platform/ose.h"

BB_SCHEME_CLASS("Skip bad blocks MLC4", BBMgr_Skip_MLC4, 176)

BBMgr_Skip_MLC4::~BBMgr_Skip_MLC4() { ose::dbgprintf("BBMgr_Skip_MLC4: dtor\n"); }
