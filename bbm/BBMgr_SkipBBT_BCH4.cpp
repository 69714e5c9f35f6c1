// Registration only: scheme "Skip BB With BBT With BCH4 Ecc" is built as BBMgr_Skip and announced under
// its own name.
#include "bbm/BBMgr_Skip.h"

BB_SCHEME_ALIAS("Skip BB With BBT With BCH4 Ecc", "BBMgr_SkipBBT_BCH4", 322, BBMgr_Skip)
