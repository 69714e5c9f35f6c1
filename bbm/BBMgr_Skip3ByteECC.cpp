// Registration only: scheme "Skip With 3 ByteECC" is built as BBMgr_Skip and announced under
// its own name.
#include "bbm/BBMgr_Skip.h"

BB_SCHEME_ALIAS("Skip With 3 ByteECC", "BBMgr_Skip3ByteECC", 278, BBMgr_Skip)
