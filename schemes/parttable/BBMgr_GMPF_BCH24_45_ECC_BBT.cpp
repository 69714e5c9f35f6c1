/*
 * Adds only a destructor trace; GmpfPartitionMap does the work under the kGmpf rules.
 */
#include "schemes/parttable/BBMgr_GMPF_BCH24_45_ECC_BBT.h"

BB_SCHEME_CLASS("Generic MPF NFC BBT ECC", BBMgr_GMPF_BCH24_45_ECC_BBT, 304)

BBMgr_GMPF_BCH24_45_ECC_BBT::~BBMgr_GMPF_BCH24_45_ECC_BBT() {
  ose::dbgprintf("BBMgr_GMPF_BCH24_45_ECC_BBT: dtor\n");
}
