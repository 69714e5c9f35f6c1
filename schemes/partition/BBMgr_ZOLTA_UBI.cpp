#include "schemes/partition/BBMgr_ZOLTA_UBI.h"

BB_SCHEME_CLASS("ZOLTA UBI Style", BBMgr_ZOLTAUBI, 250)
