#include "schemes/vendor/BBMgr_Monahans.h"

BB_SCHEME_CLASS("Monahans BBM", BBMgr_Monahans, 108)

BBMgr_Monahans::~BBMgr_Monahans() {}
