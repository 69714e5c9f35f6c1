#include "schemes/skip/BBMgr_Skip_BCH24EC.h"

BB_SCHEME_CLASS("Skip BCH24-EC", BBMgr_Skip_BCH24EC, 251)
