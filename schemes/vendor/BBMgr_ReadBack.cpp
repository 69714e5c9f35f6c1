#include "schemes/vendor/BBMgr_ReadBack.h"

#include "bbm/BadBlockMarkTable.h"
#include "platform/ose.h"

BB_SCHEME_CLASS("BBM_ReadBack", BBMgr_ReadBack, 140)

namespace {
const char* const kReadBad = "BBM RB: Read Bad Blocks";
const char* const kMove = "BBM RB: Move Read Blocks";
const char* const kFrom = "BBM RB: Read Chip Blocks From";
const char* const kTotal = "BBM RB: Total Read Blocks";
const char* const kStyle = "BBM RB: BB Mark Style";
const char* const kLocation = "BBM RB: BB Mark Location";

// The operator's notes, before and after the window is known.
const char* const kIntro[] = {
    "BBMgr_ReadBack::Initialize()\n",
    "\n!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n",
    "This BBM can only be used for 'Load Master' or 'Read Job'\n",
    "If you machine get dead while read or verify, Please ask Vantorix Algo Engineer\n",
    "wether the algo had handled the NULL return of data_p of PageDataGet() and PageDataGetRead() properly\n",
    "\nAnd, it's prefered to close the 'partial download' feature\n",
    "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n\n",
};
const char* const kReadBadNotes[] = {
    "As enabled to read the bad block, Please pay attention to the below settings:\n",
    "___1st, If it's a OneNand device, please disable the 'Spare Area' and 'Hardware ECC';\n",
    "___2nd, Verify may have errors because of the error-bits;\n\n",
};
}  // namespace

BBMgr_ReadBack::~BBMgr_ReadBack() {
  ose::dbgprintf("BBMgr_ReadBack: dtor\n");
  if (m_pSpecialBBmark != nullptr) m_flashapi_p->MemFree(m_pSpecialBBmark);
  m_pSpecialBBmark = nullptr;
}

void BBMgr_ReadBack::Initialize() {
  for (const char* line : kIntro) m_flashapi_p->EvtLogPost(line);
  BadBlockMgr::Initialize();
  m_bReadBadBlocks = false;
  m_bMoveReadBlocks = false;
  m_dwReadFrom = 0;
  m_dwReadCount = m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks;
  m_bDefaultBBMark = true;
  ReadParameters();

  m_flashapi_p->EvtLogPost("\nAccording the default settings and/or the special feature settings, \n");
  m_flashapi_p->EvtLogPost("This BBM will work as below information: \n");
  if (m_bReadBadBlocks)
    for (const char* line : kReadBadNotes) m_flashapi_p->EvtLogPost(line);
  const int first = int(m_dwReadFrom), last = int(m_dwReadFrom + m_dwReadCount) - 1;
  EvtLogPostf(
      "Only blocks #%dth ~ #%dth of the chip will be read and other location of the image file is "
      "meaningless\n",
      first, last);
  if (m_bMoveReadBlocks)
    EvtLogPostf("#%dth ~ #%dth blocks of the chip will located from 0th ~ #%dth blocks of the image file.\n",
                first, last, int(m_dwReadCount) - 1);
  else
    EvtLogPostf("#%dth ~ #%dth blocks of the chip will located at the same location of the image file.\n",
                first, last);
  m_flashapi_p->EvtLogPost(
      "\nPlease Note that this BBM may automatically adjust some parameters if you settings had been over "
      "range!\n");
}

void BBMgr_ReadBack::ReadParameters() {
  uint32_t v = 0;
  if (m_flashapi_p->SFValueGet(kReadBad, &v)) m_bReadBadBlocks = v != 0;
  if (m_flashapi_p->SFValueGet(kMove, &v)) m_bMoveReadBlocks = v != 0;
  // Settings out of range are pulled back into it.
  if (m_flashapi_p->SFValueGet(kFrom, &v))
    m_dwReadFrom = v < (m_bMoveReadBlocks ? m_dev_blocks : m_dwReadCount) ? v : 0;
  if (m_flashapi_p->SFValueGet(kTotal, &v)) {
    const uint64_t end = uint64_t(m_dwReadFrom) + v;
    if (!m_bMoveReadBlocks) {
      m_dwReadCount = v == 0 || end > m_dwReadCount ? m_dwReadCount - m_dwReadFrom : v;
    } else {
      m_dwReadCount = v == 0 || v > m_img_blocks || end > m_dev_blocks ? m_dev_blocks - m_dwReadFrom : v;
      if (m_dwReadCount > m_img_blocks) m_dwReadCount = m_img_blocks;
    }
  } else if (!m_bMoveReadBlocks) {
    m_dwReadCount -= m_dwReadFrom;
  } else {
    m_dwReadCount = m_dev_blocks - m_dwReadFrom;
    if (m_dwReadCount > m_img_blocks) m_dwReadCount = m_img_blocks;
  }
  if (m_flashapi_p->SFValueGet(kStyle, &v)) {
    m_bDefaultBBMark = v == 0;
    if (v != 0) BuildMarkTable(v);
  }
}

void BBMgr_ReadBack::BuildMarkTable(uint32_t style) {
  uint32_t at = 0;
  if (!m_flashapi_p->SFValueGet(kLocation, &at))
    Fail(ERR_CONFIG, LM_HERE, "'BBM RB: BB Mark Location' missed");
  if (at >= m_spare_size) Fail(ERR_CONFIG, LM_HERE, "'BBM RB: BB Mark Location' has bad value");
  if (m_pSpecialBBmark == nullptr)
    m_pSpecialBBmark = static_cast<uint16_t*>(
        HostAlloc(2 * m_spare_size + 20, LM_HERE, "No memory for the bad block mark table"));
  for (uint32_t i = 0; i < at; ++i) m_pSpecialBBmark[i] = SPECIAL_BBMARK_NONE;
  m_pSpecialBBmark[at] = uint16_t(style);
  for (uint32_t i = at + 1; i <= m_spare_size; ++i) m_pSpecialBBmark[i] = SPECIAL_BBMARK_END;
  EvtLogPostf("BB mark located at #%dth of spare area, style is 0x%X\n", int(at), unsigned(style));
}

uint32_t BBMgr_ReadBack::NumBlocksProgGet() {
  if (m_bMoveReadBlocks) return m_dwReadCount;
  return m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks;
}

int BBMgr_ReadBack::BadOn(uint32_t c) const {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i)
      if (m_bad_blk_list[s][i].block == c) return s;
  return -1;
}

void BBMgr_ReadBack::BlockNumTranslate(uint32_t log, uint32_t phys[4]) {
  const uint32_t c = ChipBlock(log);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    phys[s] = c;
    if (m_bReadBadBlocks) continue;
    for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i)
      if (m_bad_blk_list[s][i].block == c) {
        phys[s] = 0;
        ose::dbgprintf("BlockNumTranslate Bad block at dut #%d, block #%d\n", s, int(c));
        break;
      }
  }
}

void BBMgr_ReadBack::PageDataGetRead(uint32_t blk, uint32_t page, uint8_t*& buf, ImagePageInfo& info) {
  BadBlockMgr::PageDataGetRead(blk, page, buf, info);
  if (!m_bMoveReadBlocks && (blk < m_dwReadFrom || blk - m_dwReadFrom >= m_dwReadCount)) {
    if (page == 0) ose::dbgprintf("PageDataGetRead Block #%d over range A\n", int(blk));
    buf = nullptr;
    return;
  }
  if (m_bMoveReadBlocks && blk >= m_dwReadCount) {
    if (page == 0) ose::dbgprintf("PageDataGetRead Block #%d over range B\n", int(blk));
    buf = nullptr;
    return;
  }
  if (m_bReadBadBlocks) return;
  const int s = BadOn(ChipBlock(blk));
  if (s < 0) return;
  if (page == 0) ose::dbgprintf("PageDataGetRead Bad block at dut #%d, block #%d\n", s, int(ChipBlock(blk)));
  buf = nullptr;
}

void BBMgr_ReadBack::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                 ImagePageInfo& info) {
  mode = DM_IMAGE_PAGE;
  uint8_t* p = nullptr;
  PageDataGetRead(blk, page, p, info);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) bufs[s] = p;
}
