#include "schemes/vendor/BBMgr_Monahans_InternalECC.h"

BB_SCHEME_CLASS("Monahans with InternalECC", BBMgr_Monahans_InternalECC, 230)

BBMgr_Monahans_InternalECC::~BBMgr_Monahans_InternalECC() {}
