// Scheme "QMP with Special BB Mark": the QMP partition map with a bad-block
// detection of its own.  The power-up scan reads a range of main-area bytes
// in a range of pages of every block; a block whose bytes there are not all
// erased is bad on that socket.
#pragma once
#include "schemes/partition/BBMgr_QualcommMPF.h"

class BBMgr_QMP_spBBM : public BBMgr_QualcommMPF {
 public:
  BBMgr_QMP_spBBM(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_QMP_spBBM() override;

  void Initialize() override;
  int BB_QueryStyle() override { return BBMARK_PAGECHECK; }
  int BB_InitialHandleBBMark() override;
  int BB_MarkQueryPage(int index, int blk, int& page, uint16_t* expected, uint16_t* mask) override;
  int BB_MarkAnalyzePageResult(int index, int blk, uint16_t* result) override;
  int BB_MarkGetNumPages(int /*blk*/) override { return m_wBBMNumPages; }
  bool BB_GetBadBlockInfo(uint8_t* blockMap) override;

  uint8_t* m_BBTable;         // per device block: bit s = bad on socket s
  uint16_t m_wBBMStartPage;   // first page checked in each block
  uint16_t m_wBBMNumPages;    // pages checked
  uint16_t m_wBBMMainOffset;  // first main-area unit checked (device words)
  uint16_t m_wBBMMainBytes;   // bytes checked

 private:
  void WidthCheck();
};
