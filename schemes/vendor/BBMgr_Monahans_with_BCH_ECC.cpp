#include "schemes/vendor/BBMgr_Monahans_with_BCH_ECC.h"

BB_SCHEME_CLASS("Monahans with BCH ECC", BBMgr_Monahans_with_BCH_ECC, 248)

BBMgr_Monahans_with_BCH_ECC::~BBMgr_Monahans_with_BCH_ECC() {}
