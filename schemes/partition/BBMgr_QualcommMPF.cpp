#include "schemes/partition/BBMgr_QualcommMPF.h"

#include "platform/ose.h"

BB_SCHEME_CLASS("Qualcomm Multiple Partition style", BBMgr_QualcommMPF, 26)

BBMgr_QualcommMPF::~BBMgr_QualcommMPF() { ose::dbgprintf("BBMgr_QualcommMPF: dtor\n"); }
