#include "schemes/skiptable/BBMgr_Skip_QJ_BBT_MPF_BCH8.h"

BB_SCHEME_CLASS("Skip QJ BBT MPF BCH8", BBMgr_Skip_QJ_BBT_MPF_BCH8, 314)

BBMgr_Skip_QJ_BBT_MPF_BCH8::~BBMgr_Skip_QJ_BBT_MPF_BCH8() {
  ose::dbgprintf("BBMgr_Skip_QJ_BBT_MPF_BCH8: dtor\n");
}
