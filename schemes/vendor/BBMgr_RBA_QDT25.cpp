#include "schemes/vendor/BBMgr_RBA_QDT25.h"

#include "platform/ose.h"

BB_SCHEME_CLASS("RBAQDT25", BBMgrRBAQDT25, 275)

void BBMgrRBAQDT25::Initialize() { Layout(1976, 1984); }

void BBMgrRBAQDT25::Layout(uint32_t firstTable, uint32_t rbaStart) {
  m_usRBAStart = rbaStart;
  m_bbt_blk[0] = firstTable;
  m_bbt_blk[1] = firstTable + 1;
  m_last_user_blk = firstTable;
  m_usUBAStart = 0;
  m_usRBASize = m_dev_blocks > rbaStart ? m_dev_blocks - rbaStart : 0;
  PostTotals();
  if (m_img_blocks > m_dev_blocks) Fail(ERR_CONFIG, LM_HERE, "Image blks exceed device blks");
  if (m_usUBAStart >= m_dev_blocks) Fail(ERR_CONFIG, LM_HERE, "UBA area exceeds device size.");
  if (m_dev_blocks < rbaStart) Fail(ERR_CONFIG, LM_HERE, "RBA area exceeds device size.");
  m_walk_top = m_dev_blocks - 1;
  m_walk_lowest = m_usRBAStart;
  m_replace_below = m_usRBAStart;
  m_table_below = m_usRBAStart;
  m_count_below = firstTable;
  m_num_prog = m_last_user_blk + 2;
  Setup();
  for (uint32_t b = firstTable; b < m_dev_blocks; ++b) m_flashapi_p->BlockEnableSet(1, b, false);
  m_flashapi_p->BlockEnableCommit();
  m_flashapi_p->BlockEnableSet(1, m_bbt_blk[0], true);
  ose::dbgprintf("%d devices set enabled for BBT program\n", int(m_bbt_blk[0]));
  m_flashapi_p->BlockEnableSet(1, m_bbt_blk[1], true);
  ose::dbgprintf("%d devices set enabled for BBT duplicate program\n", int(m_bbt_blk[1]));
  m_flashapi_p->BlockEnableCommit();
}
