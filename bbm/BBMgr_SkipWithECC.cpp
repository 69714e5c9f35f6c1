// Registration only: scheme "Skip Bad Blocks with ECC" is built as BBMgr_Skip and announced under
// its own name.
#include "bbm/BBMgr_Skip.h"

BB_SCHEME_ALIAS("Skip Bad Blocks with ECC", "BBMgr_SkipWithECC", 299, BBMgr_Skip)
