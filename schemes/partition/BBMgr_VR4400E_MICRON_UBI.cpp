#include "schemes/partition/BBMgr_VR4400E_MICRON_UBI.h"

// The class is registered under its source file's name.
BB_SCHEME_REGISTRATION("ZOLTA VR4410E Ubi Style", "BBMgr_VR4400E_MICRON_UBI", 253,
                       (&SchemeConstruct<BBMgr_VR4410E_MICRON_UBI>))
