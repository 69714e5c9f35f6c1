// StdNand: program, verify and blank check through the FPGA sequencer.  The
// sequencer transfers page n from one page buffer while the CPU prepares
// page n + 1 in the other; each page's result is collected one page late.
// Pages the scheme builds per socket go through the CPU, with the pins
// routed back to it.
#include <cstring>

#include "algorithm/NandCommands.h"
#include "algorithm/StdNand.h"
#include "platform/LM_Phapi.h"
#include "platform/ose.h"

namespace {
constexpr int kProgramFail = AlgorithmTypes::ALG_RESULT_PROGRAM_FAIL;
constexpr int kVerifyFail = AlgorithmTypes::ALG_RESULT_VERIFY_FAIL;
constexpr int kBlankFail = AlgorithmTypes::ALG_RESULT_BLANK_FAIL;
}  // namespace

// ---------------------------------------------------------------------------
// Program

int StdNand::PageProgramNow(uint32_t b, uint32_t* devBlock, uint32_t p, uint8_t* const* bufs,
                            uint32_t words) {
  if (BlkAddSet(nandcmd::PROGRAM, false, b, devBlock, p, m_parms_p->status_polls, false) != 0)
    return AlgorithmTypes::ALG_RESULT_FAILED;
  PageProgramSet(bufs, words);
  Cmd(nandcmd::PROGRAM_CONFIRM);
  Spin(10);
  BusyWait(int(m_parms_p->status_polls), AlgorithmTypes::DEV_OP_PROGRAM, int(DeviceAddrCompute(b, p)),
           true);
  return ProgStatusCheck();
}

int StdNand::Program_SM(ImagePageInfo& info) {
  FlashProgAPI* h = Host();
  const uint64_t want = uint64_t(info.start_sector) + info.num_sectors;
  const uint64_t limit = m_bb_mgr_p->NumBlocksProgGet();
  const uint32_t end = uint32_t(want < limit ? want : limit);
  ose::dbgprintf("StdNand::Program_SM() blk %d to %d (paging end block is %d)\n", int(info.start_sector),
                 int(end) - 1, int(want) - 1);
  if (info.start_sector >= end) return 0;

  int result = 0;
  const bool resetFailed = ResetDevice() != 0;
  CE(false);
  if (h->SysEvtChk() != 0)
    result = AlgorithmTypes::ALG_RESULT_ABORTED;
  else if (resetFailed)
    result = kProgramFail;
  (void)GangRead();  // one dummy read cycle
  m_NandAPI_p->SM_Clear();
  m_NandAPI_p->SM_SetInterleavedVerify(m_bVerifyAfterProg);
  CmpMaskSet(m_DefaultMarkMask);

  for (uint32_t b = info.start_sector; b < end && result == 0; ++b) {
    if (h->SysEvtChk() != 0) {
      result = AlgorithmTypes::ALG_RESULT_ABORTED;
      break;
    }
    if (!h->BlockEnableGet(1, b)) continue;
    uint32_t phys[4] = {b, b, b, b}, devBlock[4], die[4];
    BlockNumTranslate(b, phys, devBlock, die);
    m_NandAPI_p->SM_ResetSwitchMask();
    SetChipECC(QueryExpOnChipECCState(int(b)));
    for (uint32_t d = 0; d < DieCount() && result == 0; ++d) {
      if (CheckDieExist(d, die) && SwitchToDie(d, die) && ProgramBlock_SM(info, b, devBlock) != 0)
        result = kProgramFail;
    }
    if (DieCount() > 1) SetDutsState(0xFF);
  }
  m_NandAPI_p->SM_ResetSwitchMask();
  m_bSMProgPending = false;
  if (result == 0) result = ProgStatusCheck();
  if (ResetDevice() != 0) result = kProgramFail;
  return result;
}

uint8_t StdNand::SMProgramVerifyBudget(uint32_t b, uint32_t p, uint8_t r) {
  if (r == 0xFF) return r;  // the sequencer never finished
  // A socket that failed with no bit in error failed its program status:
  // no budget turns that into a pass.
  const uint32_t mainBytes = m_PageDataWords * (m_DataWidth / 8);
  const uint32_t spareBytes = m_SpareWords * (m_DataWidth / 8);
  const uint32_t status = m_NandAPI_p->GetBitErrStatus(nullptr, uint16_t(mainBytes), uint16_t(spareBytes));
  const bool table = m_NandAPI_p->m_BitErrTable_p != 0;
  uint8_t statusFailed = 0;
  for (int i = 0; i < 4; ++i) {
    const uint32_t e = table ? (status >> (8 * i)) & 0xFF : (status >> (4 * i)) & 0xF;
    if (((r >> i) & 1) && !((r >> (i + 4)) & 1) && e == 0) statusFailed = uint8_t(statusFailed | (1u << i));
  }
  return uint8_t(ProcessVerifyBitFail(b, p, r, nullptr) | statusFailed);
}

int StdNand::ProgramBlock_SM(ImagePageInfo& info, uint32_t b, uint32_t* devBlock) {
  NANDHardwareAPI* hw = m_NandAPI_p;
  CheckBlockFreePages(info, b);
  if (m_bVerifyAfterProg) {
    // The sequencer reads every page back: the verify budgets of the block.
    PageBudgetSet(b);
    for (int i = 0; i < 4; ++i) m_ErrBitsLeftInBlock[i] = m_bb_mgr_p->TotallyErrorBitsAllowedInBlock(int(b));
  }
  hw->SM_SetSwitchMask(2, 1);
  bool buffer = false;
  bool pending = false;  // a sequencer page runs whose result is not collected
  uint32_t pendingPage = 0;
  uint8_t reported = 0;
  int result = 0;
  for (uint32_t p = 0; p < m_PagesPerBlock && result == 0; ++p) {
    if (SkipPageAsFree(b, p)) continue;
    const uint32_t words = m_bb_mgr_p->NumWordsProgPerPageGet(b, p);
    PageOut po;
    const PageOutResult got = PageOutGet(b, p, info, AlgorithmTypes::DEV_OP_PROGRAM, devBlock, &reported, po);
    if (got == PAGE_STOP) {
      result = kProgramFail;
      break;
    }
    if (got == PAGE_SKIP) continue;
    BadBlockMgr::DATA_MODE_E& mode = po.mode;
    uint8_t** const bufs = po.bufs;
    const uint8_t mask = po.mask;
    CheckImageMarkPage(b, p, words, po);

    uint32_t record[5];
    GenerateDevAddr(devBlock, p, record);
    hw->SM_SetNandAddr(record, buffer);
    if (mode == BadBlockMgr::DM_IMAGE_PAGE) hw->CopyData2BRAM(bufs[0], buffer, words * m_DataWidth / 8);
    // The page started before is collected on every socket before any is
    // switched off for this page.
    if (pending) {
      pending = false;
      result = GetProgResult(b, devBlock, pendingPage);
      if (result != 0) break;
    }
    if (mask != 0xFF && SetDutsState(mask) == 0) {
      SetDutsState(0xFF);
      continue;
    }
    if (mode == BadBlockMgr::DM_IMAGE_PAGE) {
      m_LastProgBlock = b;
      m_LastProgPage = p;
      // Interleaved verify compares under the compare mask: the status
      // checks in between set it for themselves.
      CmpMaskSet(m_DefaultMarkMask);
      hw->SM_DataWriteBuff8(words, buffer);
      m_bSMProgPending = true;
      pending = true;
      pendingPage = p;
    } else {
      // The CPU programs the page; its status is checked here, apart from
      // the sequencer's results.
      hw->SM_ResetSwitchMask();
      result = PageProgramNow(b, devBlock, p, bufs, words);
      hw->SM_SetSwitchMask(2, 1);
    }
    buffer = !buffer;
    if (m_DutsOff != 0) SetDutsState(0xFF);
  }
  if (pending && result == 0) result = GetProgResult(b, devBlock, pendingPage);
  hw->SM_ResetSwitchMask();
  return result;
}

// ---------------------------------------------------------------------------
// Verify

int StdNand::Verify_SM(ImagePageInfo& info) {
  FlashProgAPI* h = Host();
  const int* op = h->CurrentOpGet();
  const uint64_t limit = (op != nullptr && *op == 13) ? m_bb_mgr_p->NumBlocksReadGet()
                                                      : m_bb_mgr_p->NumBlocksProgGet();
  const uint64_t want = uint64_t(info.start_sector) + info.num_sectors;
  const uint32_t end = uint32_t(want < limit ? want : limit);
  ose::dbgprintf("StdNand::Verify_SM() blk %d to %d (paging end block is %d)\n", int(info.start_sector),
                 int(end) - 1, int(want) - 1);
  if (m_VerifyDivisor != 1)
    ose::dbgprintf("StdNand::Verify_SM() - Verifying %d device pages per device block\n",
                   int(m_PagesPerBlock / m_VerifyDivisor));
  if (info.start_sector >= end) return 0;
  if (m_bVerifyAfterProg && op != nullptr && *op == 10) {
    ose::dbgprintf("%s - Skip separate Verify\n", "Verify After Programming");
    return 0;
  }

  int result = ResetDevice() != 0 ? kVerifyFail : 0;
  if (h->SysEvtChk() != 0) result = AlgorithmTypes::ALG_RESULT_ABORTED;
  CE(false);
  m_NandAPI_p->SM_Clear();
  m_NandAPI_p->SM_SetSwitchMask(2, 1);
  CmpMaskSet(m_DefaultMarkMask);
  for (uint32_t b = info.start_sector; b < end && result == 0; ++b) {
    if (!h->BlockEnableGet(1, b)) continue;
    if (h->SysEvtChk() != 0) {
      result = AlgorithmTypes::ALG_RESULT_ABORTED;
      break;
    }
    uint32_t phys[4] = {b, b, b, b}, devBlock[4], die[4];
    BlockNumTranslate(b, phys, devBlock, die);
    m_NandAPI_p->SM_ResetSwitchMask();
    SetChipECC(QueryExpOnChipECCState(int(b)));
    m_NandAPI_p->SM_SetSwitchMask(2, 1);
    for (uint32_t d = 0; d < DieCount() && result == 0; ++d) {
      if (CheckDieExist(d, die) && SwitchToDie(d, die) && VerifyBlock_SM(info, b, devBlock) != 0)
        result = kVerifyFail;
    }
    if (DieCount() > 1) SetDutsState(0xFF);
  }
  m_NandAPI_p->SM_ResetSwitchMask();
  if (ResetDevice() != 0) result = kVerifyFail;
  return result;
}

// A sequencer compare result of page p: charged against the budgets and
// reported; false when the host stops the operation.
bool StdNand::SMVerifyResult(uint32_t b, uint32_t p, uint8_t r) {
  if (r == 0) return true;
  const uint16_t t = ProcessVerifyBitFail(b, p, r, nullptr);
  const uint8_t sockets = NANDHardwareAPI::ResultSockets(uint8_t(t));
  if (sockets == 0) return true;
  ose::dbgprintf("Verify fail, blk %d, page %d\n", int(b), int(p));
  return MisCompare(AlgorithmTypes::DEV_OP_VERIFY, sockets, DeviceAddrCompute(b, p), CmpDataGet());
}

int StdNand::VerifyBlock_SM(ImagePageInfo& info, uint32_t b, uint32_t* devBlock) {
  NANDHardwareAPI* hw = m_NandAPI_p;
  PageBudgetSet(b);
  for (int i = 0; i < 4; ++i) m_ErrBitsLeftInBlock[i] = m_bb_mgr_p->TotallyErrorBitsAllowedInBlock(int(b));
  const uint32_t count = m_PagesPerBlock / (m_VerifyDivisor == 0 ? 1 : m_VerifyDivisor);
  const uint32_t excluded = QueryExpOnChipECCState(int(b)) != 0 ? m_SpareWords : 0;
  bool buffer = false;
  bool pending = false;
  uint32_t pendingPage = 0;
  uint8_t reported = 0;
  int result = 0;
  for (uint32_t p = 0; p < count && result == 0; ++p) {
    const uint32_t words = m_bb_mgr_p->NumWordsProgPerPageGet(b, p);
    PageOut po;
    const PageOutResult got = PageOutGet(b, p, info, AlgorithmTypes::DEV_OP_VERIFY, devBlock, &reported, po);
    if (got == PAGE_STOP) {
      result = kVerifyFail;
      break;
    }
    if (got == PAGE_SKIP) continue;
    BadBlockMgr::DATA_MODE_E& mode = po.mode;
    uint8_t** const bufs = po.bufs;
    const uint8_t mask = po.mask;
    uint32_t len = words;
    if (excluded != 0 && words > m_PageDataWords)
      len = words - m_PageDataWords > excluded ? words - excluded : m_PageDataWords;

    uint32_t record[5];
    GenerateDevAddr(devBlock, p, record);
    hw->SM_SetNandAddr(record, buffer);
    if (mode == BadBlockMgr::DM_IMAGE_PAGE) hw->CopyData2BRAM(bufs[0], buffer, words * m_DataWidth / 8);
    if (pending) {
      pending = false;
      const bool goOn = SMVerifyResult(b, pendingPage, hw->SM_VerData_GetResult());
      if (!goOn) {
        result = kVerifyFail;
        break;
      }
    }
    if (mask != 0xFF && SetDutsState(mask) == 0) {
      SetDutsState(0xFF);
      continue;
    }
    if (mode == BadBlockMgr::DM_IMAGE_PAGE) {
      CmpMaskSet(m_DefaultMarkMask);
      hw->SM_DataCompareBuff8(len, buffer, true);
      pending = true;
      pendingPage = p;
    } else {
      hw->SM_ResetSwitchMask();
      result = PageReadStart(b, devBlock, p) != 0 ? AlgorithmTypes::ALG_RESULT_FAILED
                                                  : PageVerifySet(b, p, bufs, len);
      hw->SM_SetSwitchMask(2, 1);
    }
    buffer = !buffer;
    if (m_DutsOff != 0) SetDutsState(0xFF);
  }
  if (pending && result == 0 && !SMVerifyResult(b, pendingPage, hw->SM_VerData_GetResult()))
    result = kVerifyFail;
  return result;
}

// ---------------------------------------------------------------------------
// Blank check

int StdNand::BlankCheck_SM() {
  ose::dbgprintf("StdNand::BlankCheck_SM()\n");
  FlashProgAPI* h = Host();
  NANDHardwareAPI* hw = m_NandAPI_p;
  const uint32_t n = m_PagesPerBlock / (m_VerifyDivisor == 0 ? 1 : m_VerifyDivisor);
  if (n < m_PagesPerBlock)
    ose::dbgprintf("StdNand::BlankCheck_SM() - Checking %d device pages per device block\n", int(n));
  const bool resetFailed = ResetDevice() != 0;
  if (h->SysEvtChk() != 0) return AlgorithmTypes::ALG_RESULT_ABORTED;
  if (resetFailed) return kBlankFail;

  ImagePageInfo rec;
  uint8_t* pages = BlankCheckWindowGet(rec);
  // An erased page in page buffer 0: every page is compared against it.
  uint8_t* erased = static_cast<uint8_t*>(h->MemAlloc(m_PageBytes));
  if (erased == nullptr) {
    if (pages != nullptr) h->MemFree(pages);
    Fail(ERR_CONFIG, __LINE__, "No Enough Memory!");
  }
  std::memset(erased, 0xFF, m_PageBytes);
  CE(false);
  hw->SM_Clear();
  hw->SM_SetSwitchMask(2, 1);
  CmpMaskSet(m_DefaultMarkMask);
  hw->CopyData2BRAM(erased, false, m_PageBytes);
  h->MemFree(erased);
  CE(false);
  hw->SM_Clear();
  hw->SM_SetSwitchMask(2, 1);

  const uint32_t blocks = m_bb_mgr_p->NumBlocksProgGet();
  int result = 0;
  for (uint32_t blk = 0; blk < blocks && result == 0; ++blk) {
    if (h->SysEvtChk() != 0) {
      result = AlgorithmTypes::ALG_RESULT_ABORTED;
      break;
    }
    if (!h->BlockEnableGet(1, blk)) continue;
    const int sockets = pages != nullptr ? BlankCheckBlockSockets(blk, rec) : 0;
    if (sockets < 0) continue;
    const bool restricted = sockets > 0;
    uint32_t phys[4] = {blk, blk, blk, blk}, devBlock[4], die[4];
    BlockNumTranslate(blk, phys, devBlock, die);
    for (uint32_t d = 0; d < DieCount() && result == 0; ++d) {
      if (!CheckDieExist(d, die) || !SwitchToDie(d, die)) continue;
      // Sockets that have no place for the block sit it out.
      if (!BlockSocketsInside(devBlock)) continue;
      for (uint32_t p = 0; p < n && result == 0; ++p) {
        uint32_t record[5];
        GenerateDevAddr(devBlock, p, record);
        hw->SM_SetNandAddr(record, false);
        hw->SM_DataCompareBuff8(m_PageWords, false, true);
        const uint8_t sockets = NANDHardwareAPI::ResultSockets(hw->SM_VerData_GetResult());
        if (sockets == 0) continue;
        ose::dbgprintf("BlankCheck fail, blk %d, page %d\n", int(blk), int(p));
        if (!MisCompare(AlgorithmTypes::DEV_OP_BLANKCHECK, sockets, DeviceAddrCompute(blk, p), 0xFFFF))
          result = kBlankFail;
      }
    }
    if (restricted || m_DutsOff != 0 || DieCount() > 1) SetDutsState(0xFF);
  }
  hw->SM_ResetSwitchMask();
  if (ResetDevice() != 0 && result == 0) result = kBlankFail;
  if (pages != nullptr) h->MemFree(pages);
  return result;
}
