// Scheme "Skip MTK8636": the skip layout of "Skip Bad Blocks", with the bad
// blocks decided by the scheme when the algorithm scans page by page
// ("bad block detection" set): pages 0 and 1 of every block are read and a
// socket whose main-area byte 1024 or 1025 holds 0x00 on either page counts
// the block bad.  8-bit devices with pages of 2048 + 64 bytes only.
#pragma once
#include "bbm/BBMgr_Skip.h"

class BBMgr_Skip_MTK8636 : public BBMgr_Skip {
 public:
  static constexpr int kCheckedPages = 2;
  // The two checked compare-array entries are M = main words / 2 and M + 1;
  // each expects 0x0000 in its low byte (the high byte is not compared).
  static constexpr uint16_t kExpected = 0x0000;
  static constexpr uint16_t kCompareLow = 0xFF00;
  static constexpr uint16_t kIgnore = 0xFFFF;

  BBMgr_Skip_MTK8636(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_Skip_MTK8636() override;

  void Initialize() override;
  int BB_QueryStyle() override { return BBMARK_PAGECHECK; }
  // Clears the table; true.
  int BB_InitialHandleBBMark() override;
  // page = index; expected 0x0000 under mask 0xFF00 at M and M + 1, every
  // other entry masked out.
  int BB_MarkQueryPage(int index, int blk, int& page, uint16_t* expected, uint16_t* mask) override;
  // Active sockets whose result bit is clear at M or M + 1 get the block's
  // bit; answers 0, so the scan goes on.
  int BB_MarkAnalyzePageResult(int index, int blk, uint16_t* result) override;
  int BB_MarkGetNumPages(int) override { return kCheckedPages; }
  // The table as the scan's map; true.
  bool BB_GetBadBlockInfo(uint8_t* blockMap) override;

  uint8_t* m_BBTable;  // per device block, bit s = bad on socket s; heap, owned

 private:
  uint32_t M() const { return m_mainarea_sz_bytes / 2; }
};
