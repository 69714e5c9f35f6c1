// Scheme "Skip BBT With 7ByteECC" (id 305): the image skipped over each
// socket's bad blocks, with two kinds of page patched per socket on the way
// (8-bit devices of 2048 + 64-byte pages, seen as sectors of 512 data and 16
// spare bytes):
//   - every page of logical blocks 0 and 1 (the boot block and its copy):
//     where logical blocks 1, 2 and 3 landed, at bytes 514..518;
//   - page 0 of logical blocks 2 and 3 (the bad-block list and its copy):
//     the socket's bad blocks (16-bit little-endian, 256 from byte 0 and 256
//     from byte 528) and the other copy's block at 514;
// each patched sector protected by the 7-byte BCH-4 code.  Programmed
// devices are read back through the boot page and the list (style
// BBMARK_TABLE); a fresh device among them stops the job.  A socket with
// more than 512 listed blocks, or whose lists would lie beyond block 255
// (the boot page holds its low byte), fails at power-up.
#pragma once
#include <cstdint>

#include "bbm/BBMgr_Skip.h"

class BBMgr_SkipWithBBT7ByteECC : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  ~BBMgr_SkipWithBBT7ByteECC() override;

  static constexpr uint32_t kListPlaces = 512;  // 256 entries from byte 0, 256 from byte 528
  static constexpr uint32_t kSecondRun = 528;
  static constexpr uint32_t kSecondEcc = 1041;

  void Initialize() override;
  void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) override {
    BlockNumTranslate_Skip(logBlk, phys, 0);
  }
  using BBMgr_Skip::BlockNumTranslate;
  uint32_t NumBlocksProgGet() override { return m_dev_blocks; }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;
  int BB_QueryStyle() override { return BBMARK_TABLE; }
  int BB_TableQueryPage(int i, int& blk, int& page) override;
  int BB_TableAnalyzeResult(int i, uint16_t** pages) override;
  int BB_TableGetNumPages() override { return 5; }
  bool BB_GetBadBlockInfo(uint8_t* info) override;

  // Own operations.
  // The 7 code bytes of len (at most 520) bytes; -1 for a longer run.
  static int ecc_caculator(const uint8_t* data, uint32_t len, uint8_t* ecc);
  bool CreateBootPage(uint32_t blk, uint32_t page, uint8_t* bufs[4]);
  bool CreateBBTablePage(uint32_t blk, uint32_t page, uint8_t* bufs[4]);
  bool BBT_PageAnalyzeResult(uint8_t** pages);
  // Page position of list entry k (0 .. 511).
  static constexpr uint32_t EntryAt(uint32_t k) { return k < 256 ? 2 * k : kSecondRun + 2 * (k - 256); }

  // ---- members ----
  bool m_bTableFound[MAX_SOCKET_NUM] = {false, false, false, false};
  uint8_t m_found_mask = 0;
  uint8_t* m_page_buf_p[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
  uint8_t* m_mark_info_p = nullptr;
  uint16_t m_table_blk[MAX_SOCKET_NUM] = {2, 2, 2, 2};
  uint8_t* m_readback_p[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};

 private:
  // Listed bad blocks 1 .. m_dev_blocks - 1 of socket s.
  uint32_t ListEntries(int s) const;
};
