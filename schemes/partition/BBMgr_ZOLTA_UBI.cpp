#include "schemes/partition/BBMgr_ZOLTA_UBI.h"

// The class is registered under its source file's name.
BB_SCHEME_REGISTRATION("ZOLTA UBI Style", "BBMgr_ZOLTA_UBI", 250, (&SchemeConstruct<BBMgr_ZOLTAUBI>))
