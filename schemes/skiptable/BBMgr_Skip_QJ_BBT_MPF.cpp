#include "schemes/skiptable/BBMgr_Skip_QJ_BBT_MPF.h"

BB_SCHEME_ALIAS("Skip_QJ_BBT_MPF", "BBMgr_Skip_QJ_BBT_MPF", 244, BBMgr_QJ_BBT_MPF)

BBMgr_QJ_BBT_MPF::~BBMgr_QJ_BBT_MPF() { ose::dbgprintf("BBMgr_QJ_BBT_MPF: dtor\n"); }
