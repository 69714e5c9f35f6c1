#include "schemes/skip/BBMgr_Skip_With_ReedSolomonECC.h"

#include "platform/ose.h"

BB_SCHEME_CLASS("Skip With ReedSolomonECC", BBMgr_Skip_With_ReedSolomonECC, 242)

BBMgr_Skip_With_ReedSolomonECC::~BBMgr_Skip_With_ReedSolomonECC() {
  ose::dbgprintf("BBMgr_Skip_With_ReedSolomonECC: dtor\n");
}
