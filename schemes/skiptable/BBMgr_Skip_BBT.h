// Scheme "Skip BBT" (id 247): the image skipped over each socket's bad
// blocks (logical block n on the n-th good block, at most U = m_dev_blocks -
// "BB: max allowed" blocks), logical block 0 replaced by the socket's
// translation table: the physical block of each of the U logical blocks as
// 16-bit numbers, most significant byte first, from page 0 on.  The table
// of a socket with n listed bad blocks ends after entry U - 1 - n; its last
// page is 0xFF behind it, and the block's pages after the table are 0xFF.
// Blocks from "Special partition end block" to the device's end are not
// programmed.
#pragma once
#include <cstdint>

#include "bbm/BBMgr_Skip.h"

class BBMgr_Skip_BBT : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  ~BBMgr_Skip_BBT() override;

  void Initialize() override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;

  // Entries per page (E), and the index of the table's last page (L): the
  // pages U + 1 entries need, less one.
  uint32_t EntriesPerPage() const { return m_mainarea_sz_bytes / 2; }
  uint32_t LastTablePage() const;
  // Builds table page p (p <= L) of socket s into m_map_page_p[s].
  void TablePageBuild(int s, uint32_t p);

  // ---- members ----
  uint16_t m_wSpecialPartEnd = 0;
  uint16_t* m_wBlockMap_p[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
  uint8_t* m_map_page_p[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
  uint32_t m_dwUserBlocks = 0;
  uint8_t* m_erased_page_p = nullptr;  // the block's pages after the table

 private:
  // Host memory set to 0xFF (pass LM_HERE).
  uint8_t* ErasedBuffer(uint32_t bytes, int line, const char* file);
};
