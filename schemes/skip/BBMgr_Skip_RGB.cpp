#include "schemes/skip/BBMgr_Skip_RGB.h"

BB_SCHEME_CLASS("Skip with Required Good Blocks", BBMgr_Skip_RGB, 94)
