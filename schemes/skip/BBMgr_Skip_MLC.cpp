#include "schemes/skip/BBMgr_Skip_MLC.h"

#include "platform/ose.h"

BB_SCHEME_CLASS("Skip Bad Blocks for MLC", BBMgr_Skip_MLC, 98)

BBMgr_Skip_MLC::~BBMgr_Skip_MLC() { ose::dbgprintf("BBMgr_Skip_MLC: dtor\n"); }
