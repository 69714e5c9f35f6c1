#include "schemes/vendor/BBMgr_Monahans_InternalECC_V2.h"

BB_SCHEME_CLASS("Monahans with InternalECC V2", BBMgr_Monahans_InternalECC_V2, 233)

BBMgr_Monahans_InternalECC_V2::~BBMgr_Monahans_InternalECC_V2() {}
