// Registration only: scheme "Skip BB With Hamming Ecc" is built as BBMgr_Skip and announced under
// its own name.
#include "bbm/BBMgr_Skip.h"

BB_SCHEME_ALIAS("Skip BB With Hamming Ecc", "BBMgr_SkipHammingECC", 315, BBMgr_Skip)
