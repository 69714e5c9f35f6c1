#include "schemes/skip/BBMgr_Talvorine2_1_27.h"

BB_SCHEME_REGISTRATION("Talvorine2", "BBMgr_Talvorine2_1_27", 65, (&SchemeConstruct<BBMgr_Talvorine2_1>))

BBMgr_Talvorine2_1::BBMgr_Talvorine2_1(BB_SCHEME_CTOR_PARAMS)
    : Talvorine2Core(BB_SCHEME_CTOR_ARGS, kLayout, &m_dwRegionStart[0][0], 10, &m_dwSetHead[0][0][0], 6),
      m_dwRegionStart{},
      m_dwSetHead{},
      m_dwLanguageCnt(0) {}

void BBMgr_Talvorine2_1::Initialize() {
  uint32_t n = 0;
  SFValueGetPrivate(kLanguageCnt, &n, LM_HERE);
  if (n != 4 && n != 5) Fail(ERR_CONFIG, LM_HERE, "Parameter out of range: Talvorine2 - language cnt ");
  m_dwLanguageCnt = n;
  Talvorine2Core::Initialize();
}
