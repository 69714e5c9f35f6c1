#include "schemes/skip/BBMgr_Skip_Corvesta.h"

BB_SCHEME_CLASS("Skip_Corvesta", BBMgr_Skip_Corvesta, 88)
