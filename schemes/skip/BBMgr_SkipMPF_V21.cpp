#include "schemes/skip/BBMgr_SkipMPF_V21.h"

BB_SCHEME_CLASS("Skip with Partition V21 style", BBMgr_SkipMPF_V21, 215)

BBMgr_SkipMPF_V21::BBMgr_SkipMPF_V21(BB_SCHEME_CTOR_PARAMS)
    : SkipPartitionMap(BB_SCHEME_CTOR_ARGS), m_dwSpecialRangeStart(509), m_dwSpecialRangeEnd(3708) {}

BBMgr_SkipMPF_V21::~BBMgr_SkipMPF_V21() { ose::dbgprintf("BBMgr_SkipMPF_V21: dtor\n"); }

void BBMgr_SkipMPF_V21::Initialize() {
  BadBlockMgr::Initialize();
  m_dwSpecialRangeStart = 509;
  m_dwSpecialRangeEnd = 3708;
  uint32_t v = 0;
  if (m_flashapi_p->SFValueGet("SWP: Special Range Start Block", &v)) m_dwSpecialRangeStart = v;
  if (m_flashapi_p->SFValueGet("SWP: Special Range End Block", &v)) m_dwSpecialRangeEnd = v;
  if (((m_dwSpecialRangeEnd - m_dwSpecialRangeStart + 1) & 1u) != 0)
    Fail(ERR_CONFIG, LM_HERE, "The special Range must have even number of blocks!");
  PartitionSetup();
}

void BBMgr_SkipMPF_V21::PairRun(uint32_t p, uint32_t& first, uint32_t& last) const {
  first = 1;
  last = 0;
  if (m_dwSpecialRangeStart > m_dwSpecialRangeEnd) return;
  if (m_dwDevicePartitionStartBlock[p] <= m_dwSpecialRangeStart &&
      m_dwSpecialRangeEnd <= m_dwDevicePartitionEndBlock[p]) {
    first = m_dwSpecialRangeStart;
    last = m_dwSpecialRangeEnd;
  }
}
