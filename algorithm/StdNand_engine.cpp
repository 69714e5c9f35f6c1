// StdNand: the drivers of program, verify and blank check, the same on
// every FPGA path, and the CPU path's engine.  The sequencer's engine is in
// StdNand_sm.cpp, the page buffer's in StdNand_vz.cpp.
#include <cstdio>

#include "algorithm/DevFlags.h"
#include "algorithm/NandCommands.h"
#include "algorithm/StdNand.h"
#include "platform/LM_Phapi.h"
#include "platform/ose.h"

namespace {
// A budget at or above this value means no limit. ClearMembers starts m_ErrBitsAllowedPerChip at
// the same 0x0FFFFFFF, so a job that sets no budget passes the CPU path's checks.
constexpr uint32_t kUnlimited = 0x0FFFFFFF;
}  // namespace

int StdNand::PageEngine::FailCode() const {
  switch (op) {
    case AlgorithmTypes::DEV_OP_PROGRAM:
      return AlgorithmTypes::ALG_RESULT_PROGRAM_FAIL;
    case AlgorithmTypes::DEV_OP_BLANKCHECK:
      return AlgorithmTypes::ALG_RESULT_BLANK_FAIL;
    default:
      return AlgorithmTypes::ALG_RESULT_VERIFY_FAIL;
  }
}

// An abort outranks a failed reset: the host is asked after the reset, so when both happen the
// caller gets ALG_RESULT_ABORTED and not the fail code.
int StdNand::PageEngine::ResetForWindow(int fail) {
  const bool resetFailed = n.ResetDevice() != 0;
  n.CE(false);
  if (n.Host()->SysEvtChk() != 0) return AlgorithmTypes::ALG_RESULT_ABORTED;
  return resetFailed ? fail : 0;
}

// ---------------------------------------------------------------------------
// Drivers

uint32_t StdNand::ImageWindowEnd(const ImagePageInfo& info, const PageEngine& e, const int** currentOp) {
  uint64_t limit;
  *currentOp = nullptr;
  if (!e.LimitByCurrentOp()) {
    limit = m_bb_mgr_p->NumBlocksProgGet();
  } else {
    const int* cur = Host()->CurrentOpGet();
    *currentOp = cur;
    // Operation 13 may reach the blocks the scheme reads; every other operation, and a null
    // pointer, stays within the blocks it programs.
    limit = (cur != nullptr && *cur == 13) ? m_bb_mgr_p->NumBlocksReadGet() : m_bb_mgr_p->NumBlocksProgGet();
  }
  // The sum is made in 64 bits so that it cannot wrap before it is clipped. Start 1000 with 100
  // sectors and a limit of 1024 gives 1024, so the window covers blocks 1000 to 1023.
  const uint64_t want = uint64_t(info.start_sector) + info.num_sectors;
  return uint32_t(want < limit ? want : limit);
}

// Gives the page budget and the four per-DUT block counters their values for block b; bits used up
// in one block must not be charged to the next.
void StdNand::BlockBudgetsSet(uint32_t b) {
  PageBudgetSet(b);
  for (int i = 0; i < 4; ++i) m_ErrBitsLeftInBlock[i] = m_bb_mgr_p->TotallyErrorBitsAllowedInBlock(int(b));
}

// Shortens a verify by the spare words the devices write themselves, but never below the data
// area. With 2048 data words, 2112 words to check and 64 excluded, the spare part is not larger
// than 64, so 2048 is returned.
uint32_t StdNand::VerifyLength(uint32_t words, uint32_t excluded) const {
  if (excluded == 0 || words <= m_PageDataWords) return words;
  return words - m_PageDataWords > excluded ? words - excluded : m_PageDataWords;
}

// Walks the blocks of one image window and leaves the path-specific steps to the engine. The first
// nonzero result stops both loops, and WindowEnd still gets it together with the block number
// reached, so that it can finish or reset the devices.
int StdNand::RunImageWindow(ImagePageInfo& info, PageEngine& e) {
  FlashProgAPI* h = Host();
  const int* currentOp = nullptr;
  const uint32_t end = ImageWindowEnd(info, e, &currentOp);
  int result = e.WindowBegin(info, end, currentOp);
  // A negative answer means there is nothing to run: the window counts as good and WindowEnd is
  // not called. A positive one skips the loop but still goes through WindowEnd.
  if (result < 0) return 0;
  uint32_t b = info.start_sector;
  for (; b < end && result == 0; ++b) {
    if (e.AbortBeforeEnable() && h->SysEvtChk() != 0) {
      result = AlgorithmTypes::ALG_RESULT_ABORTED;
      break;
    }
    if (!h->BlockEnableGet(1, b + e.EnableBase())) {
      e.BlockDisabled(b);
      continue;
    }
    if (!e.AbortBeforeEnable() && h->SysEvtChk() != 0) {
      result = AlgorithmTypes::ALG_RESULT_ABORTED;
      break;
    }
    e.BlockPrologue(b);
    uint32_t phys[4] = {b, b, b, b}, devBlock[4], die[4];
    BlockNumTranslate(b, phys, devBlock, die);
    e.BeforeChipEcc();
    // SetChipECC visits every die itself when the mask changes and leaves the last one selected,
    // so it must come before the loop below, which selects the die for each pass.
    SetChipECC(e.BlockEcc(b));
    e.AfterChipEcc();
    for (uint32_t d = 0; d < DieCount() && result == 0; ++d) {
      if (!CheckDieExist(d, die) || !SwitchToDie(d, die)) continue;
      result = e.BlockResult(e.Block(info, b, devBlock));
    }
    if (DieCount() > 1) SetDutsState(0xFF);
  }
  return e.WindowEnd(info, end, b, result);
}

// Runs the pages of one block on the die already selected. Each page goes through PageOutGet,
// Stage, Collect and Start; BlockEnd gets the result even after a failure, so an engine can close
// what it has open.
int StdNand::RunImageBlock(ImagePageInfo& info, uint32_t b, uint32_t* devBlock, PageEngine& e) {
  const bool program = e.op == AlgorithmTypes::DEV_OP_PROGRAM;
  if (program) CheckBlockFreePages(info, b);
  const uint32_t count = e.BlockBegin(b);
  // With on-chip ECC the devices write their own spare bytes.
  const uint32_t excluded = !program && QueryExpOnChipECCState(int(b)) != 0 ? m_SpareWords : 0;
  uint8_t reported = 0;
  int result = 0;
  for (uint32_t p = 0; p < count && result == 0; ++p) {
    if (program && SkipPageAsFree(b, p)) continue;
    const uint32_t words = m_bb_mgr_p->NumWordsProgPerPageGet(b, p);
    PageOut po;
    const PageOutResult got = PageOutGet(b, p, info, e.op, devBlock, &reported, po);
    if (got == PAGE_STOP) {
      result = e.FailCode();
      break;
    }
    if (got == PAGE_SKIP) continue;
    if (program) CheckImageMarkPage(b, p, words, po);
    e.Stage(b, devBlock, p, po, words);
    // The page started before is collected on every socket before any is
    // switched off for this page.
    result = e.Collect(b, devBlock, p);
    if (result != 0) break;
    // A mask of 0xFF leaves the sockets as they are. When no socket is left for this page, all are
    // switched on again and the page is passed over without an error.
    if (po.mask != 0xFF && SetDutsState(po.mask) == 0) {
      SetDutsState(0xFF);
      continue;
    }
    // A program always sends the full word count; only a verify is shortened for on-chip ECC.
    result = e.Start(b, devBlock, p, po, program ? words : VerifyLength(words, excluded));
    e.PageDone();
    if (m_DutsOff != 0) SetDutsState(0xFF);
  }
  return e.BlockEnd(b, devBlock, result);
}

// Reads every enabled block the scheme may program. BlankBegin can end the check before the window
// buffer exists; after that every path, an abort included, passes BlankEnd and the release of the
// buffer.
int StdNand::RunBlankCheck(PageEngine& e) {
  FlashProgAPI* h = Host();
  int result = e.BlankBegin();
  if (result != 0) return result;
  ImagePageInfo rec;
  uint8_t* pages = BlankCheckWindowGet(rec);
  e.BlankPrepare(pages);
  const uint32_t blocks = m_bb_mgr_p->NumBlocksProgGet();
  const uint32_t n = e.BlankPages();
  for (uint32_t blk = 0; blk < blocks && result == 0; ++blk) {
    if (h->SysEvtChk() != 0) {
      result = AlgorithmTypes::ALG_RESULT_ABORTED;
      break;
    }
    if (!h->BlockEnableGet(1, blk + e.EnableBase())) continue;
    // Without a window buffer the scheme sets no restriction. Otherwise -1 passes over the block,
    // 0 keeps all sockets and 1 means some were switched off, which must be undone after the
    // block.
    const int sockets = pages != nullptr ? BlankCheckBlockSockets(blk, rec) : 0;
    if (sockets < 0) continue;
    const bool restricted = sockets > 0;
    uint32_t phys[4] = {blk, blk, blk, blk}, devBlock[4], die[4];
    BlockNumTranslate(blk, phys, devBlock, die);
    for (uint32_t d = 0; d < DieCount() && result == 0; ++d) {
      if (!CheckDieExist(d, die) || !SwitchToDie(d, die)) continue;
      // Sockets that have no place for the block sit it out; a block no
      // socket has a place for is not checked.
      if (!BlockSocketsInside(devBlock)) continue;
      for (uint32_t p = 0; p < n && result == 0; ++p) result = e.BlankPage(blk, devBlock, p);
    }
    if (restricted || m_DutsOff != 0 || DieCount() > 1) SetDutsState(0xFF);
  }
  result = e.BlankEnd(result);
  if (pages != nullptr) h->MemFree(pages);
  return result;
}

// ---------------------------------------------------------------------------
// The CPU path: every command, address and data cycle by the processor; a
// page's program status is collected just before the next page is
// addressed, and once more at the end of the window.

class StdNand::CpuEngine : public StdNand::PageEngine {
 public:
  using PageEngine::PageEngine;

  uint32_t EnableBase() const override { return n.m_BlockBase; }

  int WindowBegin(ImagePageInfo& info, uint32_t, const int*) override {
    if (op == AlgorithmTypes::DEV_OP_PROGRAM) {
      ose::dbgprintf("StdNand::Program() blk %d to %d (same as paging end block)\n", int(info.start_sector),
                     int(info.start_sector + info.num_sectors - 1));
      // The devices are reset before the first page, and the completed flag is cleared here so
      // that it cannot keep the value of an earlier window if this one fails.
      const int result = n.ResetDevice() != 0 ? FailCode() : 0;
      n.CE(false);
      n.m_bProgStdCompleted = false;
      return result;
    }
    ose::dbgprintf("StdNand::Verify() blk %d to %d (same as paging end block)\n", int(info.start_sector),
                   int(info.start_sector + info.num_sectors - 1));
    n.CE(false);
    // The CPU counts no bits per chip: only the FPGA does.
    if (n.m_ErrBitsAllowedPerChip > 0 && n.m_ErrBitsAllowedPerChip < kUnlimited) {
      ose::dbgprintf("Error bits allowed per chip needs to run with FPGA.\n");
      n.Fail(ERR_ALGORITHM, LM_HERE, "Error bits allowed per chip not supported on QVI");
    }
    return 0;
  }

  int WindowEnd(ImagePageInfo&, uint32_t, uint32_t, int result) override {
    if (op == AlgorithmTypes::DEV_OP_PROGRAM) {
      // The last page has no successor to collect its status, so it is read here, but only after a
      // good run. The reset follows in any case, and the completed flag is set only when both went
      // well.
      if (result == 0) result = n.ProgStatusCheck();
      if (n.ResetDevice() != 0) result = FailCode();
      if (result == 0) n.m_bProgStdCompleted = true;
      return result;
    }
    if (n.ResetDevice() != 0) result = FailCode();
    return result;
  }

  int Block(ImagePageInfo& info, uint32_t b, uint32_t* devBlock) override {
    return op == AlgorithmTypes::DEV_OP_PROGRAM ? n.ProgramBlock_Std(info, b, devBlock)
                                                : n.VerifyBlock_Std(info, b, devBlock);
  }

  uint32_t BlockBegin(uint32_t b) override {
    if (op == AlgorithmTypes::DEV_OP_VERIFY) {
      n.PageBudgetSet(b);
      // The CPU counts no bits per block either.
      if (uint32_t(n.m_bb_mgr_p->TotallyErrorBitsAllowedInBlock(int(b))) < kUnlimited) {
        ose::dbgprintf("TotallyErrorBitsAllowedInBlock needs to run with FPGA.\n");
        n.Fail(ERR_ALGORITHM, LM_HERE, "TotallyErrorBitsAllowedInBlock not supported on QVI");
      }
    }
    return n.m_PagesPerBlock;
  }

  int Collect(uint32_t b, uint32_t* devBlock, uint32_t p) override {
    // The status of the page programmed before; a verify has none pending.
    return op == AlgorithmTypes::DEV_OP_PROGRAM ? n.GetProgResult(b, devBlock, p) : 0;
  }

  int Start(uint32_t b, uint32_t* devBlock, uint32_t p, const PageOut& po, uint32_t len) override {
    if (op == AlgorithmTypes::DEV_OP_PROGRAM) {
      if (n.BlkAddSet(nandcmd::PROGRAM, false, b, devBlock, p, n.m_parms_p->status_polls, false) != 0)
        return AlgorithmTypes::ALG_RESULT_FAILED;
      // An image page is the same for all sockets and goes out in one gang write; in the other
      // modes each DUT has its own buffer.
      if (po.mode == BadBlockMgr::DM_IMAGE_PAGE)
        n.PageProgramGang(po.bufs[0], len);
      else
        n.PageProgramSet(po.bufs, len);
      n.Cmd(nandcmd::PROGRAM_CONFIRM);
      Spin(10);
      // Status is normally left for the next page's Collect or for WindowEnd; with this flag it is
      // read at once.
      if (n.m_parms_p->reserved2 & devflag::R2_STATUS_EVERY_PAGE) return n.GetProgResult(b, devBlock, p);
      return 0;
    }
    if (n.PageReadStart(b, devBlock, p) != 0) return AlgorithmTypes::ALG_RESULT_FAILED;
    return po.mode == BadBlockMgr::DM_IMAGE_PAGE ? n.PageVerifyGang(b, p, po.bufs[0], len)
                                                 : n.PageVerifySet(b, p, po.bufs, len);
  }

  int BlockEnd(uint32_t, uint32_t*, int result) override {
    if (op == AlgorithmTypes::DEV_OP_VERIFY &&
        (n.m_parms_p->reserved3 & devflag::R3_RESET_AFTER_VERIFY_BLOCK) && n.ResetDie() != 0)
      result = FailCode();
    return result;
  }

  int BlankBegin() override {
    ose::dbgprintf("StdNand::BlankCheck_Std()\n");
    n.SwitchToDie(0, nullptr);
    n.CE(false);
    return 0;
  }

  int BlankEnd(int result) override {
    if (n.ResetDevice() != 0 && result == 0) result = AlgorithmTypes::ALG_RESULT_READ_FAIL;
    return result;
  }

  int BlankPage(uint32_t blk, uint32_t* devBlock, uint32_t p) override {
    if (n.PageReadStart(blk, devBlock, p) != 0) return FailCode();
    n.CmpMaskSet(n.m_DefaultMarkMask);
    n.CmpDataSet(0xFFFF);
    // Each read returns one bit per DUT whose word is not 0xFFFF under the mask. MisCompare
    // decides whether the check may go on; false ends the page with the fail code.
    for (uint32_t w = 0; w < n.m_PageWords; ++w) {
      const uint8_t m = uint8_t(n.GangRead() & 0xF);
      if (m == 0) continue;
      if (!n.MisCompare(AlgorithmTypes::DEV_OP_BLANKCHECK, m, DeviceAddrCompute(blk, p) + w, 0xFFFF))
        return FailCode();
    }
    return 0;
  }
};

int StdNand::Program_Std(ImagePageInfo& info) {
  CpuEngine e(*this, AlgorithmTypes::DEV_OP_PROGRAM);
  return RunImageWindow(info, e);
}

// Called back by CpuEngine::Block for each block. A new engine can be made here because CpuEngine
// has no fields of its own: everything that lasts between blocks is kept in StdNand.
int StdNand::ProgramBlock_Std(ImagePageInfo& info, uint32_t b, uint32_t* devBlock) {
  CpuEngine e(*this, AlgorithmTypes::DEV_OP_PROGRAM);
  return RunImageBlock(info, b, devBlock, e);
}

int StdNand::Verify_Std(ImagePageInfo& info) {
  CpuEngine e(*this, AlgorithmTypes::DEV_OP_VERIFY);
  return RunImageWindow(info, e);
}

int StdNand::VerifyBlock_Std(ImagePageInfo& info, uint32_t b, uint32_t* devBlock) {
  CpuEngine e(*this, AlgorithmTypes::DEV_OP_VERIFY);
  return RunImageBlock(info, b, devBlock, e);
}

int StdNand::BlankCheck_Std() {
  CpuEngine e(*this, AlgorithmTypes::DEV_OP_BLANKCHECK);
  return RunBlankCheck(e);
}
