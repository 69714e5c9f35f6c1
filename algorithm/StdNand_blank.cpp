// StdNand: the blank check of every page the job may program: its path
// choice, the scheme's window and its per-block socket restriction.
#include <cstring>

#include "algorithm/DevFlags.h"
#include "algorithm/StdNand.h"
#include "platform/LM_Phapi.h"
#include "platform/ose.h"

namespace {
constexpr int kBlankFail = AlgorithmTypes::ALG_RESULT_BLANK_FAIL;
}  // namespace

int StdNand::BlankCheck() {
  SwitchToDie(0, nullptr);
  int result = ((m_parms_p->reserved4 & devflag::R4_CPU_ONLY) || !m_NandAPI_p->SpeedUpInstalled())
                   ? BlankCheck_Std()
                   : BlankCheck_SM();
  if (result != 0) return result;
  if (m_pOTPInfo != nullptr) {
    result = BlankCheckOTP();
    if (result != 0) return result;
  }
  if (ResetDevice() != 0) return kBlankFail;
  return AlgorithmTypes::ALG_RESULT_OK;
}

uint8_t* StdNand::BlankCheckWindowGet(ImagePageInfo& rec) {
  std::memset(&rec, 0, sizeof rec);
  // A scheme may restrict the check per block to the sockets it programs;
  // it is asked for page 0 of each block through a window that holds
  // exactly the two pages of its buffer.
  if (!m_bb_mgr_p->BBMDisturbBlankCheck()) return nullptr;
  uint8_t* pages = static_cast<uint8_t*>(Host()->MemAlloc(2 * m_PageBytes));
  if (pages == nullptr) Fail(ERR_CONFIG, LM_HERE, "No Enough Memory!");
  std::memset(pages, 0xFF, 2 * m_PageBytes);
  OwnBufferWindow(rec, pages, 2 * m_PageBytes);
  return pages;
}

void StdNand::OwnBufferWindow(ImagePageInfo& rec, uint8_t* buf, uint32_t bytes) {
  rec.beg_data_p = buf;
  rec.end_data_p = buf + bytes - 1;
  rec.num_sectors = 1;
  rec.b15 = 1;
  rec.h16 = 1;
  rec.h18 = 1;
  rec.data_source = 1;
  rec.ms_offset_hi = rec.ms_offset_lo = 0xFFFFFFFFu;
}

int StdNand::BlankCheckBlockSockets(uint32_t blk, ImagePageInfo& rec) {
  const uint64_t offset = uint64_t(blk) * m_PagesPerBlock * m_PageBytes;
  rec.img_offset_lo = uint32_t(offset & 0xFFFFFFFFu);
  rec.img_offset_hi = uint32_t(offset >> 32);
  rec.start_sector = blk;
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DM_IMAGE_PAGE;
  uint8_t* bufs[4] = {nullptr, nullptr, nullptr, nullptr};
  m_bb_mgr_p->PageDataGet(blk, 0, mode, bufs, rec);
  const uint8_t mask = CheckDutlife(mode, bufs);
  if (mask == 0) return -1;
  if (mask == 0xFF) return 0;
  if (SetDutsState(mask) == 0) {
    SetDutsState(0xFF);
    return -1;
  }
  return 1;
}
