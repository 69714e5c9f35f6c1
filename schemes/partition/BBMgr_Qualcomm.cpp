#include "schemes/partition/BBMgr_Qualcomm.h"

#include "platform/ose.h"

BB_SCHEME_CLASS("Qualcomm MSM6100 style", BBMgr_Qualcomm, 6)

BBMgr_Qualcomm::~BBMgr_Qualcomm() { ose::dbgprintf("BBMgr_Qualcomm: dtor\n"); }

void BBMgr_Qualcomm::NewImageDataNotify() {}
