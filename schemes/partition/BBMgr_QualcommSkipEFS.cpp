#include "schemes/partition/BBMgr_QualcommSkipEFS.h"

BB_SCHEME_CLASS("Qualcomm MSM EFS Skip", BBMgr_QualcommSkipEFS, 43)
