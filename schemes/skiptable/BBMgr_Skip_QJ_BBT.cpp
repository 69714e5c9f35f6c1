#include "schemes/skiptable/BBMgr_Skip_QJ_BBT.h"

BB_SCHEME_ALIAS("Skip_QJ_BBT", "BBMgr_Skip_QJ_BBT", 227, BBMgr_QJ_BBT)

BBMgr_QJ_BBT::~BBMgr_QJ_BBT() { ose::dbgprintf("BBMgr_QJ_BBT: dtor\n"); }
