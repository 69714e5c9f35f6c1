/*
 * Registers the scheme; its destructor logs before the base destructor releases the maps.
 */
#include "schemes/partition/BBMgr_Skip_With_3ByteSAMECC.h"

#include "platform/ose.h"

BB_SCHEME_CLASS("Skip With 3ByteSAMECC", BBMgr_Skip_With_3ByteSAMECC, 295)

BBMgr_Skip_With_3ByteSAMECC::~BBMgr_Skip_With_3ByteSAMECC() {
  ose::dbgprintf("BBMgr_Skip_With_3ByteSAMECC: dtor\n");
}
