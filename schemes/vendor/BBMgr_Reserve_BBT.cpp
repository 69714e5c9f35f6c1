#include "schemes/vendor/BBMgr_Reserve_BBT.h"

BB_SCHEME_CLASS("BBM_Reserve_BBT", BBMgr_Reserve_BBT, 286)

BBMgr_Reserve_BBT::~BBMgr_Reserve_BBT() {}
