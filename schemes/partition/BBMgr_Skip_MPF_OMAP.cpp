#include "schemes/partition/BBMgr_Skip_MPF_OMAP.h"

#include "platform/ose.h"

BB_SCHEME_CLASS("Qualcomm Multiple Partition style", BBMgr_Skip_MPF_OMAP, 217)

BBMgr_Skip_MPF_OMAP::~BBMgr_Skip_MPF_OMAP() { ose::dbgprintf("BBMgr_Skip_MPF_OMAP: dtor\n"); }
