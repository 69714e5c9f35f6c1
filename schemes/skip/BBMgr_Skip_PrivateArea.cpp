#include "schemes/skip/BBMgr_Skip_PRA.h"

BB_SCHEME_REGISTRATION("Skip Bad Blocks within PrivateArea", "BBMgr_Skip_PrivateArea", 107,
                       (&SchemeConstruct<BBMgr_Skip_PRA>))

BBMgr_Skip_PRA::BBMgr_Skip_PRA(BB_SCHEME_CTOR_PARAMS)
    : SkipVariant(BB_SCHEME_CTOR_ARGS), m_dwPrivateAreaBlocks(33) {}

void BBMgr_Skip_PRA::Initialize() {
  ose::dbgprintf("BBMgr_Skip_PRA::Initialize()\n");
  BadBlockMgr::Initialize();
  if (m_spare_size != 64) Fail(ERR_CONFIG, LM_HERE, skipvariant::kLargePageOnly);
  m_dwPrivateAreaBlocks = 33;
  if (!m_flashapi_p->SFValueGet("Blocks of Private Area", &m_dwPrivateAreaBlocks))
    Fail(ERR_CONFIG, LM_HERE, "Missed Special Feature 'Blocks of Private Area'");
  if (m_dwPrivateAreaBlocks > m_dev_blocks - m_blk_bad_max)
    Fail(ERR_CONFIG, LM_HERE, "the value of 'Blocks of Private Area' is over range!");
  ose::dbgprintf("Blocks of Private Area=#%d\n", int(m_dwPrivateAreaBlocks));
}

uint32_t BBMgr_Skip_PRA::NumBlocksProgGet() {
  return m_img_blocks < m_dwPrivateAreaBlocks ? m_img_blocks : m_dwPrivateAreaBlocks;
}
