#include "schemes/skip/BBMgr_Block0OnlyType.h"

#include "platform/ose.h"

BB_SCHEME_REGISTRATION("Block 0 Only", "BBMgr_Block0Only", 209, (&SchemeConstruct<BBMgr_Block0OnlyType>))

void BBMgr_Block0OnlyType::Initialize() {
  ose::dbgprintf("BBMgr_Block0OnlyType::Initialize()\n");
  BadBlockMgr::Initialize();
  m_flashapi_p->BlockEnableSet(1, 0, true);
  for (uint32_t b = 1; b + 1 < m_dev_blocks; ++b) m_flashapi_p->BlockEnableSet(1, b, false);
  m_flashapi_p->BlockEnableCommit();
}

uint32_t BBMgr_Block0OnlyType::NumBlocksProgGet() {
  return m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks;
}
