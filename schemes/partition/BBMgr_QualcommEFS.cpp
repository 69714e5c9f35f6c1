#include "schemes/partition/BBMgr_QualcommEFS.h"

BB_SCHEME_CLASS("Qualcomm MSM6100 EFS style", BBMgr_QualcommEFS, 9)
