// Skip placement shared by the vendor skip schemes (VYR file system, the
// navigation schemes): logical block n on the n-th good block of each
// socket from block 0, the image page handed out unchanged, and the special
// bad-block-mark tables some of them give the power-up scan.
//
// A member declares its name, its destructor line and, when it has one, how
// it builds its mark table (MarkTableAlloc, then the codes).
#pragma once
#include "bbm/BadBlockMarkTable.h"
#include "bbm/BadBlockMgr.h"

class VendorSkipBase : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;

  // The skip walk from block 0 on all four sockets, active or not; a block
  // at or beyond the device is error 40.
  void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) override;
  // min(image blocks, device blocks - maximum bad blocks).
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  // The image page, one pointer for every socket.
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;

 protected:
  // A special bad-block-mark table of `entries` 16-bit codes from the host,
  // every entry SPECIAL_BBMARK_NONE.  A host without the memory is error 553
  // (a scheme never answers HasSpecialBBmark with no table behind it).
  uint16_t* MarkTableAlloc(uint32_t entries, int line, const char* file);
  // Returns a table from MarkTableAlloc to the host (null is fine).
  void MarkTableFree(uint16_t*& table);
};
