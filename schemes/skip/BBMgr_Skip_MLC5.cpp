#include "schemes/skip/BBMgr_Skip_MLC5.h"

#include "platform/ose.h"

BB_SCHEME_CLASS("Skip bad blocks MLC5", BBMgr_Skip_MLC5, 186)

BBMgr_Skip_MLC5::~BBMgr_Skip_MLC5() { ose::dbgprintf("BBMgr_Skip_MLC5: dtor\n"); }
