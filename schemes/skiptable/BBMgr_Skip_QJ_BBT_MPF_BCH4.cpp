#include "schemes/skiptable/BBMgr_Skip_QJ_BBT_MPF_BCH4.h"

BB_SCHEME_CLASS("Skip QJ BBT MPF BCH4", BBMgr_Skip_QJ_BBT_MPF_BCH4, 309)

BBMgr_Skip_QJ_BBT_MPF_BCH4::~BBMgr_Skip_QJ_BBT_MPF_BCH4() {
  ose::dbgprintf("BBMgr_Skip_QJ_BBT_MPF_BCH4: dtor\n");
}
