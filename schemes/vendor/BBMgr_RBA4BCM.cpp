#include "schemes/vendor/BBMgr_RBA4BCM.h"

#include "platform/ose.h"

BB_SCHEME_CLASS("BCM Rererved Style", BBMgrRBA4BCM, 193)

void BBMgrRBA4BCM::Initialize() {
  m_usRBASize = 32 * (m_dev_blocks / 1024);
  m_usRBAStart = m_dev_blocks - m_usRBASize;
  m_usUBAStart = 0;
  m_last_user_blk = m_usRBAStart;
  const uint32_t area = m_mainarea_sz_bytes <= 2048 ? 32 : 16;
  EvtLogPostf("Device Total Blocks=%d, Reserved Area Blocks", int(m_dev_blocks));
  EvtLogPostf("User Block Start=%d", int(m_usUBAStart));
  if (m_img_blocks > m_dev_blocks) Fail(ERR_CONFIG, LM_HERE, "Image blks exceed device blks");
  if (m_usUBAStart >= m_dev_blocks) Fail(ERR_CONFIG, LM_HERE, "UBA area exceeds device size.");
  // The table area lies below the RBA.
  if (m_usRBAStart <= area) Fail(ERR_CONFIG, LM_HERE, "UBA start block is in RBA area.");
  m_bbt_blk[0] = m_usRBAStart - area;
  m_bbt_blk[1] = m_usRBAStart - 1;
  m_walk_top = m_dev_blocks - 1;
  m_walk_lowest = m_usRBAStart + 1;
  m_replace_below = m_bbt_blk[0] + 1;
  m_table_below = m_bbt_blk[0];
  m_num_prog = m_last_user_blk + 2;
  Setup();
  m_flashapi_p->BlockEnableSet(1, m_bbt_blk[0], true);
  m_flashapi_p->BlockEnableSet(1, m_bbt_blk[1], true);
  ose::dbgprintf("%d & %d devices set enabled for BBT program", int(m_bbt_blk[0]), int(m_bbt_blk[1]));
  m_flashapi_p->BlockEnableCommit();
  for (uint32_t b = m_usRBAStart; b < m_dev_blocks; ++b) m_flashapi_p->BlockEnableSet(1, b, false);
  // The rest of the table area takes no image data: the copies may move there.
  for (uint32_t b = m_bbt_blk[0] + 1; b < m_bbt_blk[1]; ++b) m_flashapi_p->BlockEnableSet(1, b, false);
  m_flashapi_p->BlockEnableCommit();
}
