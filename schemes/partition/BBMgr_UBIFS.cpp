#include "schemes/partition/BBMgr_UBIFS.h"

// The class is registered under its source file's name.
BB_SCHEME_REGISTRATION("UBIFS Multiple Partition Style", "BBMgr_UBIFS", 282,
                       (&SchemeConstruct<BBMgr_UBIFSMPF>))
