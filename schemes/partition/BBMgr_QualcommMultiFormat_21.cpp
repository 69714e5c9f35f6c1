#include "schemes/partition/BBMgr_QualcommMultiFormat_21.h"

#include "platform/ose.h"

BB_SCHEME_CLASS("Qualcomm Multi PartFormat 2.1", BBMgr_QualcommMultiFormat_21, 306)

BBMgr_QualcommMultiFormat_21::~BBMgr_QualcommMultiFormat_21() {
  ose::dbgprintf("BBMgr_QualcommMultiFormat_21: dtor\n");
}
