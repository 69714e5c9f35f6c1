#include "schemes/partition/BBMgr_Qualcomm6280EFS.h"

BB_SCHEME_CLASS("Qualcomm MSM6280 EFS style", BBMgr_Qualcomm6280EFS, 56)
