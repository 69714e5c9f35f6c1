// StdNand: program and verify of streamed windows on the page-buffer FPGA.
// The host's mass storage streams the window into the loader's page RAM
// (a ring of 0x4800 bytes); the sequencer programs or compares every page
// straight from there.  The CPU computes addresses, checks that the scheme
// delivers the image page unchanged, and handles pages the scheme builds
// per socket.
//
// Fill accounting, in bytes of the window: the loader has placed `fill`
// bytes (the host preloads the first 8192), the pages handled so far need
// `required`; page-RAM address = stream offset - window offset (mod 0x4800).
#include <algorithm>
#include <cstring>

#include "algorithm/StdNand.h"
#include "platform/LM_Phapi.h"
#include "platform/ose.h"

namespace {
constexpr int kPreload = 8192;
constexpr int kUnit = 512;
}  // namespace

int StdNand::VZ_Seek(uint64_t offset, int& fill, int& required, int& loads, uint32_t& bramAddr) {
  NANDHardwareAPI* hw = m_NandAPI_p;
  FlashProgAPI* h = Host();
  hw->SD_MassStorageWaitDone();
  uint64_t a = 0, pos = 0, c = 0;
  h->MassStorageCtrl(1, &a, &pos, &c);
  if (a != 1) Fail(ERR_ALGORITHM, __LINE__, "");
  if (pos != offset) {
    ose::dbgprintf("StdNand::PV_VZ: runnning Seek\n");
    uint64_t one = 1, to = offset, zero = 0;
    if (!h->MassStorageCtrl(3, &one, &to, &zero)) Fail(ERR_MS_SEEK, __LINE__, "");
  }
  fill = kPreload;
  required = 0;
  bramAddr = 0;
  loads = 0;
  if (hw->VZ_MassStorageGetCurrentBRAMBuffer() == 1) {
    fill += kPreload;
    required += kPreload;
    bramAddr += kPreload;
  }
  hw->SD_MassStorageWaitDone();
  hw->VZ_MassStorageSetAddrWrapMode(true);
  hw->VZ_MassStorageSetBRAMAddr(uint32_t(fill));
  return 1;
}

int StdNand::CreatePseudoImagePageInfo(ImagePageInfo& r, int b, int p) {
  std::memset(&r, 0, sizeof r);
  r.beg_data_p = static_cast<uint8_t*>(Host()->MemAlloc(m_PageBytes));
  if (r.beg_data_p == nullptr) Fail(ERR_ASSERT, __LINE__, "assert failed: impi.beg_data_p != NULL");
  std::memset(r.beg_data_p, 0xDE, m_PageBytes);
  const uint64_t off = (uint64_t(b) * m_PagesPerBlock + uint32_t(p)) * m_PageBytes;
  ose::dbgprintf("blk_idx = #%d page_idx = #%d i = 0x%X\n", b, p, unsigned(off));
  r.end_data_p = r.beg_data_p + m_PageBytes - 1;
  r.img_offset_lo = uint32_t(off & 0xFFFFFFFFu);
  r.img_offset_hi = uint32_t(off >> 32);
  r.start_sector = uint32_t(b);
  r.num_sectors = 1;
  r.b14 = 0;
  r.b15 = 1;
  r.h16 = 1;
  r.h18 = 1;
  r.b1A = 0;
  r.data_source = 1;
  r.ms_offset_lo = r.img_offset_lo;
  r.ms_offset_hi = r.img_offset_hi;
  return 1;
}

void StdNand::DestroyPseudoImagePageInfo(ImagePageInfo& r) {
  if (r.beg_data_p == nullptr) return;
  uint32_t head = 0, tail = 0;
  while (head < m_PageBytes && r.beg_data_p[head] == 0xDE) ++head;
  while (tail < m_PageBytes && r.beg_data_p[m_PageBytes - 1 - tail] == 0xDE) ++tail;
  uint8_t* buf = r.beg_data_p;
  r.beg_data_p = r.end_data_p = nullptr;
  if (head > 7) {
    Host()->MemFree(buf);
    Fail(ERR_ALGORITHM, __LINE__, "VZ not compatible with this BBM\n");
  }
  if (tail > 8) {
    Host()->MemFree(buf);
    Fail(ERR_ALGORITHM, __LINE__, "");
  }
  Host()->MemFree(buf);
}

int StdNand::PV_VZ(ImagePageInfo& info, DEV_OP_E op) {
  FlashProgAPI* h = Host();
  NANDHardwareAPI* hw = m_NandAPI_p;
  int failCode;
  const char* name;
  switch (op) {
    case AlgorithmTypes::DEV_OP_PROGRAM: failCode = AlgorithmTypes::ALG_RESULT_PROGRAM_FAIL; name = "Program"; break;
    case AlgorithmTypes::DEV_OP_VERIFY: failCode = AlgorithmTypes::ALG_RESULT_VERIFY_FAIL; name = "Verify "; break;
    case AlgorithmTypes::DEV_OP_BLANKCHECK: failCode = AlgorithmTypes::ALG_RESULT_VERIFY_FAIL; name = "Blank  "; break;
    default: Fail(ERR_ASSERT, __LINE__, "assert failed: false");
  }
  const int* cur = h->CurrentOpGet();
  const uint64_t limit = (cur != nullptr && *cur == 13) ? m_bb_mgr_p->NumBlocksReadGet()
                                                        : m_bb_mgr_p->NumBlocksProgGet();
  const uint64_t want = uint64_t(info.start_sector) + info.num_sectors;
  const uint32_t end = uint32_t(want < limit ? want : limit);
  ose::dbgprintf("StdNand::PV_VZ runs blk %d to %d (paging end block is %d)\n", int(info.start_sector),
                 int(end) - 1, int(want) - 1);

  const uint64_t offset = info.ms_offset();
  const bool repositioned = offset != m_VZStreamPos;
  int fill = 0, required = 0, loads = 0;
  uint32_t bramAddr = 0;
  VZ_Seek(offset, fill, required, loads, bramAddr);
  const int base = required;

  const int pageBytes = int(m_PageBytes);
  auto loadMore = [&](const char* assertText) {
    if (required <= fill) return;
    const int n = (required - fill + kUnit - 1) / kUnit;
    if (n <= 0) Fail(ERR_ASSERT, __LINE__, assertText);
    hw->SD_MassStorageWaitDone();
    hw->SD_MassStorageLoad(n);
    fill += n * kUnit;
    loads += n;
  };
  auto needPage = [&](const char* assertText) {
    required += pageBytes;
    loadMore(assertText);
  };

  int result = 0;
  const bool resetFailed = ResetDevice() != 0;
  CE(false);
  // An abort request is an abort, not a program failure.
  if (h->SysEvtChk() != 0)
    result = AlgorithmTypes::ALG_RESULT_ABORTED;
  else if (resetFailed)
    result = failCode;
  if (info.start_sector < end)
    ose::dbgprintf("StdNand::%s_VZ() blk %d to %d\n", name, int(info.start_sector), int(end) - 1);
  hw->SM_Clear();

  uint32_t b = info.start_sector;
  for (; b < end && result == 0; ++b) {
    if (h->SysEvtChk() != 0) {
      result = AlgorithmTypes::ALG_RESULT_ABORTED;
      break;
    }
    if (!h->BlockEnableGet(1, b)) {
      // The block's bytes are in the stream all the same: consume them so
      // the following blocks get their own data.
      for (uint32_t p = 0; p < m_PagesPerBlock; ++p) {
        needPage("assert failed: nNumPages_MS > 0");
        bramAddr += uint32_t(pageBytes);
      }
      continue;
    }
    uint32_t excluded = 0;
    if (op == AlgorithmTypes::DEV_OP_VERIFY) {
      PageBudgetSet(b);
      for (int i = 0; i < 4; ++i) m_ErrBitsLeftInBlock[i] = m_bb_mgr_p->TotallyErrorBitsAllowedInBlock(int(b));
      if (m_bb_mgr_p->QueryExpOnChipECCState(int(b)) != 0) excluded = m_SpareWords;
    }
    uint32_t phys[4] = {b, b, b, b}, devBlock[4], die[4];
    BlockNumTranslate(b, phys, devBlock, die);
    SetChipECC(uint8_t(m_bb_mgr_p->QueryExpOnChipECCState(int(b)) | (m_bHardwareECC ? 0x0F : 0)));
    for (uint32_t d = 0; d < DieCount() && result == 0; ++d) {
      if (!CheckDieExist(d, die) || !SwitchToDie(d, die)) continue;
      hw->SM_SetSwitchMask(2, 0);
      CmpMaskSet(m_DefaultMarkMask);
      needPage("assert failed: nNumPages_MS > 0");
      bool buffer = false;
      bool pending = false;
      uint32_t pendingPage = 0;
      uint8_t reported = 0;
      // The sequencer's result of the page started before; false ends the
      // operation (the host's answer to a failure).
      auto collect = [&](const char* text) -> bool {
        if (!pending) return true;
        pending = false;
        uint8_t r = hw->SM_VerData_GetResult();
        if (op == AlgorithmTypes::DEV_OP_VERIFY && r != 0) r = uint8_t(ProcessVerifyBitFail(b, pendingPage, r, nullptr));
        const uint8_t sockets = NANDHardwareAPI::ResultSockets(r);
        if (sockets == 0) return true;
        ose::dbgprintf(text, int(b), int(pendingPage));
        return h->SocketFailNotify(op, sockets, DeviceAddrCompute(b, pendingPage), 0);
      };
      for (uint32_t p = 0; p < m_PagesPerBlock && result == 0; ++p) {
        const uint32_t words = m_bb_mgr_p->NumWordsProgPerPageGet(b, p);
        if (words != m_PageWords) Fail(ERR_CONFIG, __LINE__, "VZ des not support  partial page yet\n");
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DM_IMAGE_PAGE;
        uint8_t* bufs[4] = {nullptr, nullptr, nullptr, nullptr};
        m_bb_mgr_p->PageDataGet(b, p, mode, bufs, info);
        ImagePageInfo pseudo;
        std::memset(&pseudo, 0, sizeof pseudo);
        if (mode == BadBlockMgr::DM_IMAGE_PAGE) {
          const uint64_t at = (uint64_t(b) * m_PagesPerBlock + p) * m_PageBytes - info.img_offset();
          if (bufs[0] != info.beg_data_p + at) {
            ose::dbgprintf("This special BBM might can't run with VZ\n");
            Fail(ERR_CONFIG, __LINE__, "buf_p != data_pp[0]");
          }
        } else if (mode == BadBlockMgr::DM_SOCKET_BUFFERS) {
          CreatePseudoImagePageInfo(pseudo, int(b), int(p));
          for (auto& q : bufs) q = nullptr;
          m_bb_mgr_p->PageDataGet(b, p, mode, bufs, pseudo);
        } else {
          Fail(ERR_CONFIG, __LINE__, "");
        }
        // The sockets that receive the page: those the scheme gave data,
        // without the ones whose block lies outside the device (reported
        // once per block, as on the other paths).
        const uint8_t dutlife = CheckDutlife(mode, bufs);
        const uint8_t duts = uint8_t((dutlife == 0xFF ? 0xF : dutlife) & ActiveDuts());
        const bool goOn = dutlife == 0 || ReportOutsidePage(op, devBlock, duts, b, &reported);
        const uint8_t inside = uint8_t(duts & ~DutsOutsideDevice(devBlock) & 0xF);
        uint32_t record[5];
        GenerateDevAddr(devBlock, p, record);
        hw->SM_SetNandAddr(record, buffer);
        if (!collect("Prog/Verify fail @ blk %d, page %d\n")) result = failCode;
        if (result == 0 && !goOn) result = failCode;
        const bool some = inside != 0 && (inside == ActiveDuts() || SetDutsState(inside) != 0);
        if (result == 0 && some) {
          hw->SD_MassStorageWaitDone();
          if (mode == BadBlockMgr::DM_IMAGE_PAGE) {
            m_LastProgBlock = b;
            m_LastProgPage = p;
            hw->VZ_StartOp(op, m_PageWords - excluded, bramAddr, true, repositioned, buffer);
            pending = true;
            pendingPage = p;
            if (m_DutsOff != 0) SetDutsState(0xFF);
          } else {
            // A page the scheme builds per socket: the CPU does it, on the
            // sockets that have a buffer.
            hw->SM_ResetSwitchMask();
            if (op == AlgorithmTypes::DEV_OP_PROGRAM) {
              result = PageProgramNow(b, devBlock, p, bufs, m_PageWords);
            } else if (op == AlgorithmTypes::DEV_OP_VERIFY) {
              result = PageReadStart(b, devBlock, p) != 0 ? AlgorithmTypes::ALG_RESULT_FAILED
                                                          : PageVerifySet(b, p, bufs, m_PageWords - excluded);
            }
            if (m_DutsOff != 0) SetDutsState(0xFF);
            hw->SM_SetSwitchMask(2, 0);
          }
        } else if (m_DutsOff != 0) {
          SetDutsState(0xFF);
        }
        // The scheme's buffers for this page live in the one-page record:
        // it goes only now that they were used.
        if (pseudo.beg_data_p != nullptr) DestroyPseudoImagePageInfo(pseudo);
        if (p + 1 < m_PagesPerBlock) needPage("assert failed: nNumPages_MS > 0");
        bramAddr += uint32_t(pageBytes);
        buffer = !buffer;
      }
      if (result == 0 && !collect("Final Prog/Verify fail @ blk %d, page %d\n")) result = failCode;
      if (pending) (void)hw->SM_VerData_GetResult();  // the sequencer ends its page
      if (result == 0 && fill != required)
        Fail(ERR_ASSERT, __LINE__, "assert failed: nFillLevel_MassStorage == nRequiredFillLevel_MS");
      hw->SM_ResetSwitchMask();
    }
  }

  if (repositioned && b < want) {
    // The rest of the window still passes through the page RAM, page by
    // page, up to the window's end (a block left part way included).  The
    // pages are copied out to a scratch page, never over the host's window.
    ose::dbgprintf("StdNand::%s_VZ() blk %d to %d - Calc CRC\n", name, int(b), int(want) - 1);
    const int64_t total = int64_t(base) + int64_t(want - info.start_sector) * m_PagesPerBlock * m_PageBytes;
    uint8_t* scratch = static_cast<uint8_t*>(h->MemAlloc(m_PageBytes));
    if (scratch == nullptr) Fail(ERR_ASSERT, __LINE__, "assert failed: impi.beg_data_p != NULL");
    while (required < total) {
      required = int(std::min<int64_t>(required + pageBytes, total));
      loadMore("assert failed: nNumPages_MS>0");
      hw->SD_MassStorageWaitDone();
      hw->VZ_CopyBRAMBuffer(scratch, m_PageBytes, bramAddr, true);
      bramAddr += uint32_t(pageBytes);
    }
    h->MemFree(scratch);
    if (fill != required)
      Fail(ERR_ASSERT, __LINE__, "assert failed: nFillLevel_MassStorage == nRequiredFillLevel_MS");
  }

  hw->SD_MassStorageWaitDone();
  hw->VZ_MassStorageSetAddrWrapMode(false);
  hw->SD_MassStorageSetNumPages(16);
  hw->SM_ResetSwitchMask();
  // The next window continues the stream where this one ends.
  m_VZStreamPos = offset + uint64_t(info.num_sectors) * m_PagesPerBlock * m_PageBytes;
  if (loads != 0) {
    uint64_t a = 0, reached = offset + uint64_t(loads) * kUnit, loaded = uint64_t(loads) * kUnit;
    h->MassStorageCtrl(2, &a, &reached, &loaded);
  }
  if (result == 0 && op == AlgorithmTypes::DEV_OP_PROGRAM) result = ProgStatusCheck();
  if (ResetDevice() != 0) result = failCode;
  return result;
}
