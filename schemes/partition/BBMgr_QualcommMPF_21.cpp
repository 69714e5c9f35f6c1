#include "schemes/partition/BBMgr_QualcommMPF_21.h"

#include "platform/ose.h"

BB_SCHEME_CLASS("Qualcomm Multiple Partition v2.1", BBMgr_QualcommMPF_21, 115)

BBMgr_QualcommMPF_21::~BBMgr_QualcommMPF_21() { ose::dbgprintf("BBMgr_QualcommMPF_21: dtor\n"); }
