// StdNand: the sequencer's page engine for program, verify and blank check.
// The sequencer transfers page n from one page buffer while the CPU prepares
// page n + 1 in the other; each page's result is collected one page late.
// Pages the scheme builds per socket go through the CPU, with the pins
// routed back to it.
#include <cstring>

#include "algorithm/NandCommands.h"
#include "algorithm/StdNand.h"
#include "platform/LM_Phapi.h"
#include "platform/ose.h"

// ---------------------------------------------------------------------------
// Pages the CPU moves on the accelerated paths, and sequencer results

int StdNand::PageProgramNow(uint32_t b, uint32_t* devBlock, uint32_t p, uint8_t* const* bufs,
                            uint32_t words) {
  if (BlkAddSet(nandcmd::PROGRAM, false, b, devBlock, p, m_parms_p->status_polls, false) != 0)
    return AlgorithmTypes::ALG_RESULT_FAILED;
  PageProgramSet(bufs, words);
  Cmd(nandcmd::PROGRAM_CONFIRM);
  Spin(10);
  BusyWait(int(m_parms_p->status_polls), AlgorithmTypes::DEV_OP_PROGRAM, int(DeviceAddrCompute(b, p)), true);
  return ProgStatusCheck();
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

// ---------------------------------------------------------------------------
// The sequencer's engine: the pins are routed to the sequencer for the
// pages and back to the CPU around every CPU access (pages built per
// socket, the on-chip ECC switch, status checks).  Page n + 1 is staged in
// the other page buffer and address set while page n runs.

class StdNand::SequencerEngine : public StdNand::PageEngine {
 public:
  using PageEngine::PageEngine;

  int WindowBegin(ImagePageInfo& info, uint32_t end, const int* cur) override {
    FlashProgAPI* h = n.Host();
    NANDHardwareAPI* hw = n.m_NandAPI_p;
    if (op == AlgorithmTypes::DEV_OP_PROGRAM) {
      ose::dbgprintf("StdNand::Program_SM() blk %d to %d (paging end block is %d)\n", int(info.start_sector),
                     int(end) - 1, int(info.start_sector + info.num_sectors) - 1);
      if (info.start_sector >= end) return -1;
      const int result = ResetForWindow(FailCode());
      (void)n.GangRead();  // one dummy read cycle
      hw->SM_Clear();
      hw->SM_SetInterleavedVerify(n.m_bVerifyAfterProg);
      n.CmpMaskSet(n.m_DefaultMarkMask);
      return result;
    }
    ose::dbgprintf("StdNand::Verify_SM() blk %d to %d (paging end block is %d)\n", int(info.start_sector),
                   int(end) - 1, int(info.start_sector + info.num_sectors) - 1);
    if (n.m_VerifyDivisor != 1)
      ose::dbgprintf("StdNand::Verify_SM() - Verifying %d device pages per device block\n",
                     int(n.m_PagesPerBlock / n.m_VerifyDivisor));
    if (info.start_sector >= end) return -1;
    // The sequencer read every page back while it programmed them.
    if (n.m_bVerifyAfterProg && cur != nullptr && *cur == 10) {
      ose::dbgprintf("%s - Skip separate Verify\n", "Verify After Programming");
      return -1;
    }
    int result = n.ResetDevice() != 0 ? FailCode() : 0;
    if (h->SysEvtChk() != 0) result = AlgorithmTypes::ALG_RESULT_ABORTED;
    n.CE(false);
    hw->SM_Clear();
    hw->SM_SetSwitchMask(2, 1);
    n.CmpMaskSet(n.m_DefaultMarkMask);
    return result;
  }

  int WindowEnd(ImagePageInfo&, uint32_t, uint32_t, int result) override {
    n.m_NandAPI_p->SM_ResetSwitchMask();
    if (op == AlgorithmTypes::DEV_OP_PROGRAM) {
      n.m_bSMProgPending = false;
      if (result == 0) result = n.ProgStatusCheck();
    }
    if (n.ResetDevice() != 0) result = FailCode();
    return result;
  }

  void BeforeChipEcc() override { n.m_NandAPI_p->SM_ResetSwitchMask(); }
  void AfterChipEcc() override {
    if (op == AlgorithmTypes::DEV_OP_VERIFY) n.m_NandAPI_p->SM_SetSwitchMask(2, 1);
  }

  int Block(ImagePageInfo& info, uint32_t b, uint32_t* devBlock) override {
    return op == AlgorithmTypes::DEV_OP_PROGRAM ? n.ProgramBlock_SM(info, b, devBlock)
                                                : n.VerifyBlock_SM(info, b, devBlock);
  }

  uint32_t BlockBegin(uint32_t b) override {
    if (op == AlgorithmTypes::DEV_OP_PROGRAM) {
      // With interleaved verify the sequencer reads every page back: the
      // verify budgets of the block.
      if (n.m_bVerifyAfterProg) n.BlockBudgetsSet(b);
      n.m_NandAPI_p->SM_SetSwitchMask(2, 1);
      return n.m_PagesPerBlock;
    }
    n.BlockBudgetsSet(b);
    return n.m_PagesPerBlock / (n.m_VerifyDivisor == 0 ? 1 : n.m_VerifyDivisor);
  }

  void Stage(uint32_t, uint32_t* devBlock, uint32_t p, const PageOut& po, uint32_t words) override {
    uint32_t record[5];
    n.GenerateDevAddr(devBlock, p, record);
    n.m_NandAPI_p->SM_SetNandAddr(record, m_buffer);
    if (po.mode == BadBlockMgr::DM_IMAGE_PAGE)
      n.m_NandAPI_p->CopyData2BRAM(po.bufs[0], m_buffer, words * n.m_DataWidth / 8);
  }

  int Collect(uint32_t b, uint32_t* devBlock, uint32_t) override {
    if (!m_pending) return 0;
    m_pending = false;
    if (op == AlgorithmTypes::DEV_OP_PROGRAM) return n.GetProgResult(b, devBlock, m_pendingPage);
    return n.SMVerifyResult(b, m_pendingPage, n.m_NandAPI_p->SM_VerData_GetResult()) ? 0 : FailCode();
  }

  int Start(uint32_t b, uint32_t* devBlock, uint32_t p, const PageOut& po, uint32_t len) override {
    NANDHardwareAPI* hw = n.m_NandAPI_p;
    if (po.mode == BadBlockMgr::DM_IMAGE_PAGE) {
      // The compares run under the compare mask: the status checks in
      // between set it for themselves.
      if (op == AlgorithmTypes::DEV_OP_PROGRAM) {
        n.m_LastProgBlock = b;
        n.m_LastProgPage = p;
        n.CmpMaskSet(n.m_DefaultMarkMask);
        hw->SM_DataWriteBuff8(len, m_buffer);
        n.m_bSMProgPending = true;
      } else {
        n.CmpMaskSet(n.m_DefaultMarkMask);
        hw->SM_DataCompareBuff8(len, m_buffer, true);
      }
      m_pending = true;
      m_pendingPage = p;
      return 0;
    }
    // A page built per socket: the CPU moves it, its result apart from the
    // sequencer's.
    hw->SM_ResetSwitchMask();
    int result;
    if (op == AlgorithmTypes::DEV_OP_PROGRAM)
      result = n.PageProgramNow(b, devBlock, p, po.bufs, len);
    else
      result = n.PageReadStart(b, devBlock, p) != 0 ? AlgorithmTypes::ALG_RESULT_FAILED
                                                    : n.PageVerifySet(b, p, po.bufs, len);
    hw->SM_SetSwitchMask(2, 1);
    return result;
  }

  void PageDone() override { m_buffer = !m_buffer; }

  int BlockEnd(uint32_t b, uint32_t* devBlock, int result) override {
    if (op == AlgorithmTypes::DEV_OP_PROGRAM) {
      if (m_pending && result == 0) result = n.GetProgResult(b, devBlock, m_pendingPage);
      n.m_NandAPI_p->SM_ResetSwitchMask();
      return result;
    }
    if (m_pending && result == 0 &&
        !n.SMVerifyResult(b, m_pendingPage, n.m_NandAPI_p->SM_VerData_GetResult()))
      result = FailCode();
    return result;
  }

  // Blank check: an erased page in page buffer 0, every page compared with it.
  int BlankBegin() override {
    ose::dbgprintf("StdNand::BlankCheck_SM()\n");
    if (BlankPages() < n.m_PagesPerBlock)
      ose::dbgprintf("StdNand::BlankCheck_SM() - Checking %d device pages per device block\n",
                     int(BlankPages()));
    const bool resetFailed = n.ResetDevice() != 0;
    if (n.Host()->SysEvtChk() != 0) return AlgorithmTypes::ALG_RESULT_ABORTED;
    return resetFailed ? FailCode() : 0;
  }

  void BlankPrepare(uint8_t* pages) override {
    FlashProgAPI* h = n.Host();
    NANDHardwareAPI* hw = n.m_NandAPI_p;
    uint8_t* erased = static_cast<uint8_t*>(h->MemAlloc(n.m_PageBytes));
    if (erased == nullptr) {
      if (pages != nullptr) h->MemFree(pages);
      n.Fail(ERR_CONFIG, LM_HERE, "No Enough Memory!");
    }
    std::memset(erased, 0xFF, n.m_PageBytes);
    n.CE(false);
    hw->SM_Clear();
    hw->SM_SetSwitchMask(2, 1);
    n.CmpMaskSet(n.m_DefaultMarkMask);
    hw->CopyData2BRAM(erased, false, n.m_PageBytes);
    h->MemFree(erased);
    n.CE(false);
    hw->SM_Clear();
    hw->SM_SetSwitchMask(2, 1);
  }

  uint32_t BlankPages() const override {
    return n.m_PagesPerBlock / (n.m_VerifyDivisor == 0 ? 1 : n.m_VerifyDivisor);
  }

  int BlankPage(uint32_t blk, uint32_t* devBlock, uint32_t p) override {
    NANDHardwareAPI* hw = n.m_NandAPI_p;
    uint32_t record[5];
    n.GenerateDevAddr(devBlock, p, record);
    hw->SM_SetNandAddr(record, false);
    hw->SM_DataCompareBuff8(n.m_PageWords, false, true);
    const uint8_t sockets = NANDHardwareAPI::ResultSockets(hw->SM_VerData_GetResult());
    if (sockets == 0) return 0;
    ose::dbgprintf("BlankCheck fail, blk %d, page %d\n", int(blk), int(p));
    return n.MisCompare(AlgorithmTypes::DEV_OP_BLANKCHECK, sockets, DeviceAddrCompute(blk, p), 0xFFFF)
               ? 0
               : FailCode();
  }

  int BlankEnd(int result) override {
    n.m_NandAPI_p->SM_ResetSwitchMask();
    if (n.ResetDevice() != 0 && result == 0) result = FailCode();
    return result;
  }

 private:
  bool m_buffer = false;   // page buffer and address set of the next page
  bool m_pending = false;  // a sequencer page runs whose result is not collected
  uint32_t m_pendingPage = 0;
};

int StdNand::Program_SM(ImagePageInfo& info) {
  SequencerEngine e(*this, AlgorithmTypes::DEV_OP_PROGRAM);
  return RunImageWindow(info, e);
}

int StdNand::ProgramBlock_SM(ImagePageInfo& info, uint32_t b, uint32_t* devBlock) {
  SequencerEngine e(*this, AlgorithmTypes::DEV_OP_PROGRAM);
  return RunImageBlock(info, b, devBlock, e);
}

int StdNand::Verify_SM(ImagePageInfo& info) {
  SequencerEngine e(*this, AlgorithmTypes::DEV_OP_VERIFY);
  return RunImageWindow(info, e);
}

int StdNand::VerifyBlock_SM(ImagePageInfo& info, uint32_t b, uint32_t* devBlock) {
  SequencerEngine e(*this, AlgorithmTypes::DEV_OP_VERIFY);
  return RunImageBlock(info, b, devBlock, e);
}

int StdNand::BlankCheck_SM() {
  SequencerEngine e(*this, AlgorithmTypes::DEV_OP_BLANKCHECK);
  return RunBlankCheck(e);
}
