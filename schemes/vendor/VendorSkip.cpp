#include "schemes/vendor/VendorSkip.h"

void VendorSkipBase::BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    phys[s] = SkipWalkSocket(s, logBlk, 0);
    if (phys[s] >= m_dev_blocks) Fail(ERR_INDEX, LM_HERE, nullptr);
  }
}

uint32_t VendorSkipBase::NumBlocksProgGet() {
  const uint32_t usable = m_dev_blocks - m_blk_bad_max;
  return m_img_blocks < usable ? m_img_blocks : usable;
}

void VendorSkipBase::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                 ImagePageInfo& info) {
  mode = DM_IMAGE_PAGE;
  BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
}

uint16_t* VendorSkipBase::MarkTableAlloc(uint32_t entries, int line, const char* file) {
  uint16_t* t = static_cast<uint16_t*>(
      HostAlloc(2 * entries, line, file, "No memory for the special bad block mark table"));
  for (uint32_t i = 0; i < entries; ++i) t[i] = SPECIAL_BBMARK_NONE;
  return t;
}

void VendorSkipBase::MarkTableFree(uint16_t*& table) {
  if (table) m_flashapi_p->MemFree(table);
  table = nullptr;
}
