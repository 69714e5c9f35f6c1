#include "schemes/skiptable/BBMgr_Skip_QJ_BBT_MPF_V2.h"

BB_SCHEME_CLASS("Skip QJ BBT MPF V2", BBMgr_Skip_QJ_BBT_MPF_V2, 272)

BBMgr_Skip_QJ_BBT_MPF_V2::~BBMgr_Skip_QJ_BBT_MPF_V2() { ose::dbgprintf("BBMgr_Skip_QJ_BBT_MPF_V2: dtor\n"); }
