// Scheme "Samsung Windows CE style": the image's blocks up to the device's
// blocks less "BB: max allowed" - 2, a reserve above them, and the highest
// good block as the bad-block-information block (BBFI).  The image goes one
// page down: image page 0 is page 0 of the BBFI block, image page p + 1 is
// page p of block 0, and the last page of block n is image block n + 1's
// first page.  Pages 1 .. of the BBFI block hold each socket's table: a
// count, then one 16-bit entry per device block (0xFFFF good, else the
// reserve block replacing it, counted down from below the BBFI), each page
// ending in the image's first spare area with a 3-byte ECC of the page.
//
// BBFI buffer of a socket (P main and S spare 16-bit units per page; all
// values low byte first):
//   bytes 0-1                 the socket's count (m_bbfi_count)
//   entry j at 2 + 2 (j + qS) q = 0 for j < P - 1, else (j + 1) / P
//   behind each page's last entry: the spare template, make_ecc_512 of the
//   page's first 512 main bytes at spare bytes 8, 9, 10
//   everything else 0xFF
#pragma once
#include <vector>

#include "bbm/BadBlockMgr.h"

class BBMgr_SamMS : public BadBlockMgr {
 public:
  BBMgr_SamMS(BB_SCHEME_CTOR_PARAMS);
  void Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  // The image back as it was programmed, one page down (see the top).
  void PageDataGetRead(uint32_t blk, uint32_t page, uint8_t*& buf, ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;
  ~BBMgr_SamMS() override;

  // Block blk's entry in a BBFI buffer.
  uint16_t* GetPointerToBlockInBBFI(uint16_t* bbfi, uint32_t blk);

  struct Bbfi {
    uint32_t m_bbfi_block;  // physical BBFI block of the socket
    uint32_t m_bbfi_count;  // the socket's count
    uint16_t* m_bbfi_p;     // the socket's table, m_bbfi_size bytes
  } m_bbfi[4];
  uint8_t* m_first_page_p;  // image page 0, a whole page
  uint8_t* m_next_page_p;   // the next window's first page
  uint8_t* m_spare_tmpl_p;  // the spare area of image page 0
  uint32_t m_bbfi_size;     // every page of a block but the first
  uint32_t m_spare_bytes;

 private:
  // The logical block of the BBFI: m_dev_blocks - m_blk_bad_max - 1.
  uint32_t BbfiLogical() const { return m_dev_blocks - m_blk_bad_max - 1; }
  // 16-bit units of a page's main and spare area.
  uint32_t MainUnits() const { return m_mainarea_sz_bytes / 2; }
  uint32_t SpareUnits() const { return m_spare_sz_bytes / 2; }
  // Whether j's entry is the last of its page.
  bool LastOfPage(uint32_t j) const { return (j + 2) % MainUnits() == 0; }
  uint8_t* HostPage(uint32_t bytes, const char* what, int line, const char* file);
  // Copies image bytes [offset, offset + m_page_sz_bytes) into dst: 0xFF
  // past the image, error 553 when the host gives fewer inside it.
  void ImagePageCopy(uint64_t offset, uint8_t* dst);
  bool BuildSocket(int s, const std::vector<uint8_t>& bad);
  // The spare template with the code of the page's first 512 main bytes
  // (the main area just before `spare`).
  void PageSpare(uint8_t* spare);
  bool FailSocket(int s) const;
  // A page read whose image place lies after the window: read into
  // m_next_page_p and placed when the window holding it comes.
  uint64_t m_held_offset;
  bool m_held;
};
