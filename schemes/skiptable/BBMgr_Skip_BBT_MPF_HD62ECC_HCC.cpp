#include "schemes/skiptable/BBMgr_Skip_BBT_MPF_HD62ECC_HCC.h"

BB_SCHEME_CLASS("Skip BBT MPF HD62ECC HCC", BBMgr_Skip_BBT_MPF_HD62ECC_HCC, 323)

BBMgr_Skip_BBT_MPF_HD62ECC_HCC::~BBMgr_Skip_BBT_MPF_HD62ECC_HCC() {
  ose::dbgprintf("BBMgr_Skip_BBT_MPF_HD62ECC_HCC: dtor\n");
}
