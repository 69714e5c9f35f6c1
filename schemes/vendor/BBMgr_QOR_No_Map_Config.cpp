#include "schemes/vendor/BBMgr_QOR_No_Map_Config.h"

#include "platform/ose.h"

BB_SCHEME_CLASS("QOR No Map Config style", BBMgrQOR_No_Map_Config, 169)

BBMgrQOR_No_Map_Config::BBMgrQOR_No_Map_Config(BB_SCHEME_CTOR_PARAMS)
    : QorBootArea(kRules, BB_SCHEME_CTOR_ARGS), m_allowed_bad(m_reserve_blocks) {}

BBMgrQOR_No_Map_Config::~BBMgrQOR_No_Map_Config() { ose::dbgprintf("BBMgrQOR_No_Map_Config: dtor\n"); }

void BBMgrQOR_No_Map_Config::Initialize() {
  QorBootArea::Initialize();
  uint32_t v = 0;
  if (m_flashapi_p->SFValueGet("# of Allowable Bad Blocks in Boot Area", &v)) m_allowed_bad = v;
}
