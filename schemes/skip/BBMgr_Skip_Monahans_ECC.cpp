#include "schemes/skip/BBMgr_Skip_Monahans_ECC.h"

BB_SCHEME_CLASS("Skip With Monahans ECC", BBMgr_Skip_Monahans_ECC, 192)
