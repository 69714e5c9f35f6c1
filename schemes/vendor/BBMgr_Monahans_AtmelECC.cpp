#include "schemes/vendor/BBMgr_Monahans_AtmelECC.h"

BB_SCHEME_CLASS("Monahans with AtmelECC", BBMgr_Monahans_AtmelECC, 201)

BBMgr_Monahans_AtmelECC::~BBMgr_Monahans_AtmelECC() {}
