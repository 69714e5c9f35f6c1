#include "schemes/partition/BBMgr_QMP_spBBM.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/ose.h"

BB_SCHEME_CLASS("QMP with Special BB Mark", BBMgr_QMP_spBBM, 219)

BBMgr_QMP_spBBM::BBMgr_QMP_spBBM(BB_SCHEME_CTOR_PARAMS)
    : BBMgr_QualcommMPF(BB_SCHEME_CTOR_ARGS),
      m_BBTable(nullptr),
      m_wBBMStartPage(0),
      m_wBBMNumPages(2),
      m_wBBMMainOffset(0),
      m_wBBMMainBytes(uint16_t(m_dev_word_size)) {
  ose::dbgprintf("BBMgr_QMP_spBBM construct\n");
}

BBMgr_QMP_spBBM::~BBMgr_QMP_spBBM() {
  ose::dbgprintf("BBMgr_QMP_spBBM Destruct()\n");
  delete[] m_BBTable;
  m_BBTable = nullptr;
}

void BBMgr_QMP_spBBM::Initialize() {
  ose::dbgprintf("BBMgr_QMP_spBBM Initialize()\n");
  BBMgr_QualcommMPF::Initialize();
  if (m_BBTable == nullptr) {
    m_BBTable = new (std::nothrow) uint8_t[m_dev_blocks ? m_dev_blocks : 1]();
    if (m_BBTable == nullptr) Fail(ERR_CONFIG, LM_HERE, "Not Enough Available Memory., NULL == m_BBTable\n");
  }
  // Optional settings, each taken only inside its limit.
  uint32_t v = 0;
  if (m_flashapi_p->SFValueGet("BBM location Page within Block", &v) && v < m_pages_per_blk)
    m_wBBMStartPage = uint16_t(v);
  if (m_flashapi_p->SFValueGet("BBM location Pages", &v) && v <= m_pages_per_blk - m_wBBMStartPage)
    m_wBBMNumPages = uint16_t(v);
  if (m_flashapi_p->SFValueGet("BBM location in Main Area", &v) && v < m_mainarea_size)
    m_wBBMMainOffset = uint16_t(v);
  if (m_flashapi_p->SFValueGet("BBM bytes in Main Area", &v) &&
      v <= (m_mainarea_size - m_wBBMMainOffset) * m_dev_word_size)
    m_wBBMMainBytes = uint16_t(v);

  char line[160];
  m_flashapi_p->EvtLogPost("If use the BBM specified BBM detection, then:\n");
  std::snprintf(line, sizeof line,
                "BB location in Main Area: #%d(byte or word, depends on device, 0 based), takes #%d "
                "bytes\n",
                int(m_wBBMMainOffset), int(m_wBBMMainBytes));
  m_flashapi_p->EvtLogPost(line);
  std::snprintf(line, sizeof line, "In page #%d to #%d, (0 based) of each block\n", int(m_wBBMStartPage),
                int(m_wBBMStartPage) + int(m_wBBMNumPages) - 1);
  m_flashapi_p->EvtLogPost(line);
  m_flashapi_p->EvtLogPost("----------------------------------------------\n");
}

int BBMgr_QMP_spBBM::BB_InitialHandleBBMark() {
  if (m_BBTable) std::memset(m_BBTable, 0, m_dev_blocks);
  return 1;
}

void BBMgr_QMP_spBBM::WidthCheck() {
  if (m_dev_word_size != 1 && m_dev_word_size != 2)
    Fail(ERR_CONFIG, LM_HERE, "DEVICE WIDTH not supported!\n");
}

// The scan's buffers hold one 16-bit unit per transfer unit in the
// controller's order: written with BBUnitSet, read with BBUnitGet.
int BBMgr_QMP_spBBM::BB_MarkQueryPage(int index, int /*blk*/, int& page, uint16_t* expected, uint16_t* mask) {
  WidthCheck();
  page = int(m_wBBMStartPage) + index;
  for (uint32_t i = 0; i < m_page_size; ++i) {
    BBUnitSet(expected, i, 0xFFFF);
    BBUnitSet(mask, i, 0xFFFF);
  }
  if (m_dev_word_size == 1) {
    for (uint32_t i = 0; i < m_wBBMMainBytes; ++i) BBUnitSet(mask, m_wBBMMainOffset + i, 0xFF00);
  } else {
    for (uint32_t i = 0; i < m_wBBMMainBytes; i += 2)
      BBUnitSet(mask, m_wBBMMainOffset + i / 2, i + 1 < m_wBBMMainBytes ? 0x0000 : 0xFF00);
  }
  return 1;
}

int BBMgr_QMP_spBBM::BB_MarkAnalyzePageResult(int /*index*/, int blk, uint16_t* result) {
  WidthCheck();
  uint16_t r = 0;
  const uint32_t step = m_dev_word_size == 1 ? 1 : 2;
  for (uint32_t i = 0; i < m_wBBMMainBytes; i += step)
    r = uint16_t(r | BBUnitGet(result, m_wBBMMainOffset + i / step));
  r &= 0x0F;
  if (m_BBTable == nullptr || blk < 0 || uint32_t(blk) >= m_dev_blocks) Fail(ERR_INDEX, LM_HERE, nullptr);
  m_BBTable[blk] |= uint8_t(r);
  return r;
}

bool BBMgr_QMP_spBBM::BB_GetBadBlockInfo(uint8_t* blockMap) {
  if (m_BBTable == nullptr) return false;
  std::memcpy(blockMap, m_BBTable, m_dev_blocks);
  return true;
}
