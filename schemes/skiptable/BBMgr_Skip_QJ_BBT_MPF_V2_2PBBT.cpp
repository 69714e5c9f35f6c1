#include "schemes/skiptable/BBMgr_Skip_QJ_BBT_MPF_V2_2PBBT.h"

BB_SCHEME_CLASS("Skip QJ BBT MPF V2 2PBBT", BBMgr_Skip_QJ_BBT_MPF_V2_2PBBT, 303)

BBMgr_Skip_QJ_BBT_MPF_V2_2PBBT::~BBMgr_Skip_QJ_BBT_MPF_V2_2PBBT() {
  ose::dbgprintf("BBMgr_Skip_QJ_BBT_MPF_V2_2PBBT: dtor\n");
}
