#include "schemes/partition/BBMgr_Skip_BCH4.h"

#include "platform/ose.h"

BB_SCHEME_CLASS("Skip BCH4", BBMgr_Skip_BCH4, 311)

BBMgr_Skip_BCH4::~BBMgr_Skip_BCH4() { ose::dbgprintf("BBMgr_Skip_BCH4: dtor\n"); }
