// Registration only: scheme "Skip with Atmel BBM Largepage" is built as BBMgr_Skip and announced under
// its own name.
#include "bbm/BBMgr_Skip.h"

BB_SCHEME_ALIAS("Skip with Atmel BBM Largepage", "BBMgr_SkipAtmelLargePage", 181, BBMgr_Skip)
