#include "schemes/partition/BBMgr_UBIFS.h"

BB_SCHEME_CLASS("UBIFS Multiple Partition Style", BBMgr_UBIFSMPF, 282)
