#include "schemes/skip/BBMgr_Skip_MTK8636.h"

#include <cstring>
#include <new>

#include "platform/ose.h"

BB_SCHEME_CLASS("Skip MTK8636", BBMgr_Skip_MTK8636, 290)

BBMgr_Skip_MTK8636::BBMgr_Skip_MTK8636(BB_SCHEME_CTOR_PARAMS)
    : BBMgr_Skip(BB_SCHEME_CTOR_ARGS), m_BBTable(nullptr) {
  ose::dbgprintf("BBMgr_Skip_MTK8636: Ctor\n");
}

BBMgr_Skip_MTK8636::~BBMgr_Skip_MTK8636() {
  ose::dbgprintf("BBMgr_Skip_MTK8636: dtor\n");
  delete[] m_BBTable;
  m_BBTable = nullptr;
}

void BBMgr_Skip_MTK8636::Initialize() {
  BadBlockMgr::Initialize();
  if (m_BBTable == nullptr) {
    m_BBTable = new (std::nothrow) uint8_t[m_dev_blocks]();
    if (m_BBTable == nullptr) Fail(ERR_CONFIG, LM_HERE, "Not Enough Available Memory.");
  }
  ose::dbgprintf("BBMARKPOS1 = 0x%d\n", int(M()));
  ose::dbgprintf("BBMARKPOS2 = 0x%d\n", int(M() + 1));
  if (m_dev_word_size != 1) Fail(ERR_CONFIG, LM_HERE, "Current only support 8 bit device.");
  if (m_page_size != 2048 || m_spare_size != 64)
    Fail(ERR_CONFIG, LM_HERE, "Current only support 2048+64 8bit.");
}

int BBMgr_Skip_MTK8636::BB_InitialHandleBBMark() {
  if (m_BBTable) std::memset(m_BBTable, 0, m_dev_blocks);
  return 1;
}

// The scan's arrays hold one 16-bit unit per page word in the controller's
// order: written with BBUnitSet, read with BBUnitGet.
int BBMgr_Skip_MTK8636::BB_MarkQueryPage(int index, int, int& page, uint16_t* expected, uint16_t* mask) {
  page = index;
  BBUnitSet(expected, M(), kExpected);
  BBUnitSet(expected, M() + 1, kExpected);
  for (uint32_t k = 0; k < m_page_tot_size; ++k) BBUnitSet(mask, k, kIgnore);
  BBUnitSet(mask, M(), kCompareLow);
  BBUnitSet(mask, M() + 1, kCompareLow);
  return 1;
}

int BBMgr_Skip_MTK8636::BB_MarkAnalyzePageResult(int, int blk, uint16_t* result) {
  if (m_BBTable == nullptr || blk < 0 || uint32_t(blk) >= m_dev_blocks) Fail(ERR_INDEX, LM_HERE, nullptr);
  const uint32_t active = ::ActiveDUTMaskGet();
  const uint32_t bad =
      (active & ~uint32_t(BBUnitGet(result, M()))) | (active & ~uint32_t(BBUnitGet(result, M() + 1)));
  if ((bad & 0xF) != 0) m_BBTable[blk] = uint8_t(m_BBTable[blk] | (bad & 0xF));
  return 0;
}

bool BBMgr_Skip_MTK8636::BB_GetBadBlockInfo(uint8_t* blockMap) {
  if (m_BBTable == nullptr) return false;
  std::memcpy(blockMap, m_BBTable, m_dev_blocks);
  return true;
}
