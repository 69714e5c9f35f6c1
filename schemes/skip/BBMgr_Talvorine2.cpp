#include "schemes/skip/BBMgr_Talvorine2.h"

BB_SCHEME_CLASS("Talvorine2", BBMgr_Talvorine2, 51)

BBMgr_Talvorine2::BBMgr_Talvorine2(BB_SCHEME_CTOR_PARAMS)
    : Talvorine2Core(BB_SCHEME_CTOR_ARGS, kLayout, &m_dwRegionStart[0][0], 8, &m_dwSetHead[0][0][0], 5),
      m_dwRegionStart{},
      m_dwSetHead{} {}
