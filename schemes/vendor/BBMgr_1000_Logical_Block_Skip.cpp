#include "schemes/vendor/BBMgr_1000_Logical_Block_Skip.h"

#include "platform/ose.h"

BB_SCHEME_CLASS("1000 Logical Block Skip", BBMgr_1000_Logical_Block_Skip, 21)

namespace {
constexpr uint32_t kMarkAt53 = 0x35;  // spare byte of the mark with "Bad Block Marker Offset" 1
}

BBMgr_1000_Logical_Block_Skip::BBMgr_1000_Logical_Block_Skip(BB_SCHEME_CTOR_PARAMS)
    : ZoneSkipCore(kRules, BB_SCHEME_CTOR_ARGS) {
  m_wZones = ZonesOfDevice();
  uint32_t v = 0;
  if (m_flashapi_p->SFValueGet("Bad Block Marker Offset", &v) && v == 1) {
    if (m_page_size != 2048) Fail(ERR_CONFIG, LM_HERE, "Invalid setting for \"BB Marker Offset\"");
    m_bb_mark_offset = kMarkAt53;
  }
}

BBMgr_1000_Logical_Block_Skip::~BBMgr_1000_Logical_Block_Skip() {
  ose::dbgprintf("BBMgr_1000_Logical_Block_Skip: dtor\n");
}
