#include "schemes/vendor/BBMgr_CorbeliTelecom.h"

#include "bbm/codec/HammingCodes.h"

BB_SCHEME_CLASS("CORBELI", BBMgrCORBELI, 218)

namespace {
constexpr uint32_t kTableBlock = 1022;  // where the target reads its table on other sizes
}

void BBMgrCORBELI::Calculate_ECC(const uint8_t* data, uint8_t* ecc3) {
  ecc::hamming::AddressParity3(data, ecc3);
}

void BBMgrCORBELI::Initialize() {
  // Table block 1022 must lie on the device.
  if (m_dev_blocks < 1024) Fail(ERR_CONFIG, LM_HERE, "Device has fewer than 1024 blocks");
  m_usRBAStart = m_dev_blocks - 20 * (m_dev_blocks / 1024) - 2;
  m_bbt_blk[0] = m_dev_blocks - 2;
  m_bbt_blk[1] = m_dev_blocks - 1;
  m_usRBASize = m_dev_blocks - m_usRBAStart - 2;
  m_usUBAStart = 0;
  PostTotals();
  if (m_img_blocks > m_dev_blocks) Fail(ERR_CONFIG, LM_HERE, "Image blks exceed device blks");
  if (m_usUBAStart >= m_dev_blocks) Fail(ERR_CONFIG, LM_HERE, "UBA area exceeds device size.");
  if (m_usRBAStart == 0) Fail(ERR_CONFIG, LM_HERE, "UBA start block is in RBA area.");
  m_walk_top = m_dev_blocks - 3;
  m_walk_lowest = m_usRBAStart + 1;
  m_replace_below = m_usRBAStart + 1;
  m_table_below = m_dev_blocks - 2;
  m_num_prog = m_dev_blocks;
  Setup();
  m_flashapi_p->BlockEnableSet(1, m_bbt_blk[0], true);
  m_flashapi_p->BlockEnableSet(1, m_bbt_blk[1], true);
  m_flashapi_p->BlockEnableCommit();
  for (uint32_t b = m_usRBAStart; b < m_dev_blocks - 2; ++b) m_flashapi_p->BlockEnableSet(1, b, false);
  // Where the table copies are 1022 and 1023 but not the last two blocks,
  // only the copies go there.
  if (m_dev_blocks != 2048 && m_dev_blocks != 4096 && m_dev_blocks != 1024) {
    m_flashapi_p->BlockEnableSet(1, kTableBlock, false);
    m_flashapi_p->BlockEnableSet(1, kTableBlock + 1, false);
    EvtLogPostf("Blocks %d and %d hold the bad block table and are not programmed from the image",
                int(kTableBlock), int(kTableBlock + 1));
  }
  m_flashapi_p->BlockEnableCommit();
}
