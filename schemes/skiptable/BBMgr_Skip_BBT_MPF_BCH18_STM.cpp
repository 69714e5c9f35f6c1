#include "schemes/skiptable/BBMgr_Skip_BBT_MPF_BCH18_STM.h"

BB_SCHEME_CLASS("Skip BBT MPF BCH18 STM", BBMgr_Skip_BBT_MPF_BCH18_STM, 319)

BBMgr_Skip_BBT_MPF_BCH18_STM::~BBMgr_Skip_BBT_MPF_BCH18_STM() {
  ose::dbgprintf("BBMgr_Skip_BBT_MPF_BCH18_STM: dtor\n");
}
