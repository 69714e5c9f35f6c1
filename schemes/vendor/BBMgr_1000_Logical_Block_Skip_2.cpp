#include "schemes/vendor/BBMgr_1000_Logical_Block_Skip_2.h"

#include "platform/ose.h"

BB_SCHEME_CLASS("1000 Logical Block Skip 2.0", BBMgr_2_1000_LogBlock_Skip, 54)

BBMgr_2_1000_LogBlock_Skip::~BBMgr_2_1000_LogBlock_Skip() {
  ose::dbgprintf("BBMgr_2_1000_LogBlock_Skip: dtor\n");
}
