// StdNand: program and verify of streamed windows on the page-buffer FPGA.
// The host's mass storage streams the window into the loader's page RAM
// (a ring of 0x4800 bytes); the sequencer programs or compares every page
// straight from there.  The CPU computes addresses, checks that the scheme
// delivers the image page unchanged, and handles pages the scheme builds
// per socket.
//
// Fill accounting, in bytes of the window: the loader has placed `m_fill`
// bytes (the host preloads the first 8192), the pages handled so far need
// `m_required`; page-RAM address = stream offset - window offset (mod 0x4800).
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
  if (a != 1) Fail(ERR_ALGORITHM, LM_HERE, "");
  if (pos != offset) {
    ose::dbgprintf("StdNand::PV_VZ: runnning Seek\n");
    uint64_t one = 1, to = offset, zero = 0;
    if (!h->MassStorageCtrl(3, &one, &to, &zero)) Fail(ERR_MS_SEEK, LM_HERE, "");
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
  if (r.beg_data_p == nullptr) Fail(ERR_ASSERT, LM_HERE, "assert failed: impi.beg_data_p != NULL");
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

// A page the scheme built from the one-page record's fill (the image data
// is not in the CPU's memory on this path) is refused: the record goes, and
// the job ends.
void StdNand::PseudoImagePageCheck(ImagePageInfo& r) {
  if (r.beg_data_p == nullptr) return;
  uint32_t head = 0, tail = 0;
  while (head < m_PageBytes && r.beg_data_p[head] == 0xDE) ++head;
  while (tail < m_PageBytes && r.beg_data_p[m_PageBytes - 1 - tail] == 0xDE) ++tail;
  if (head <= 7 && tail <= 8) return;
  Host()->MemFree(r.beg_data_p);
  r.beg_data_p = r.end_data_p = nullptr;
  if (head > 7) Fail(ERR_ALGORITHM, LM_HERE, "VZ not compatible with this BBM\n");
  Fail(ERR_ALGORITHM, LM_HERE, "");
}

void StdNand::DestroyPseudoImagePageInfo(ImagePageInfo& r) {
  if (r.beg_data_p == nullptr) return;
  PseudoImagePageCheck(r);
  Host()->MemFree(r.beg_data_p);
  r.beg_data_p = r.end_data_p = nullptr;
}

// ---------------------------------------------------------------------------
// The page buffer's engine.  Every page of the window passes through the
// loader's ring, whether it is programmed or not, so its page loop is its
// own: it keeps the loader ahead of the pages and the ring address in step
// with the stream.

class StdNand::PageBufferEngine : public StdNand::PageEngine {
 public:
  PageBufferEngine(StdNand& nand, DEV_OP_E op) : PageEngine(nand, op) {
    switch (op) {
      case AlgorithmTypes::DEV_OP_PROGRAM:
        m_failCode = AlgorithmTypes::ALG_RESULT_PROGRAM_FAIL;
        m_name = "Program";
        break;
      case AlgorithmTypes::DEV_OP_VERIFY:
        m_failCode = AlgorithmTypes::ALG_RESULT_VERIFY_FAIL;
        m_name = "Verify ";
        break;
      case AlgorithmTypes::DEV_OP_BLANKCHECK:
        m_failCode = AlgorithmTypes::ALG_RESULT_VERIFY_FAIL;
        m_name = "Blank  ";
        break;
      default:
        n.Fail(ERR_ASSERT, LM_HERE, "assert failed: false");
    }
  }

  bool LimitByCurrentOp() const override { return true; }
  bool AbortBeforeEnable() const override { return true; }

  int WindowBegin(ImagePageInfo& info, uint32_t end, const int*) override {
    m_want = uint64_t(info.start_sector) + info.num_sectors;
    ose::dbgprintf("StdNand::PV_VZ runs blk %d to %d (paging end block is %d)\n", int(info.start_sector),
                   int(end) - 1, int(m_want) - 1);
    m_offset = info.ms_offset();
    m_repositioned = m_offset != n.m_VZStreamPos;
    n.VZ_Seek(m_offset, m_fill, m_required, m_loads, m_bramAddr);
    m_base = m_required;

    const int result = ResetForWindow(m_failCode);
    if (info.start_sector < end)
      ose::dbgprintf("StdNand::%s_VZ() blk %d to %d\n", m_name, int(info.start_sector), int(end) - 1);
    n.m_NandAPI_p->SM_Clear();
    return result;
  }

  // A disabled block's bytes are in the stream all the same: they are
  // consumed so the following blocks get their own data.
  void BlockDisabled(uint32_t) override {
    for (uint32_t p = 0; p < n.m_PagesPerBlock; ++p) {
      NeedPage("assert failed: nNumPages_MS > 0");
      m_bramAddr += n.m_PageBytes;
    }
  }

  void BlockPrologue(uint32_t b) override {
    m_excluded = 0;
    if (op != AlgorithmTypes::DEV_OP_VERIFY) return;
    n.BlockBudgetsSet(b);
    if (n.m_bb_mgr_p->QueryExpOnChipECCState(int(b)) != 0) m_excluded = n.m_SpareWords;
  }

  uint8_t BlockEcc(uint32_t b) override {
    return uint8_t(n.m_bb_mgr_p->QueryExpOnChipECCState(int(b)) | (n.m_bHardwareECC ? 0x0F : 0));
  }

  int BlockResult(int r) const override { return r; }

  // The page loop is the engine's own: RunImageBlock's page steps are not
  // used on this path.
  int Block(ImagePageInfo& info, uint32_t b, uint32_t* devBlock) override;

  int WindowEnd(ImagePageInfo& info, uint32_t, uint32_t next, int result) override;

 private:
  // The loader has placed `m_fill` bytes; the pages handled need
  // `m_required`: it loads the 512-byte units that are missing.
  void LoadMore(const char* assertText) {
    if (m_required <= m_fill) return;
    const int units = (m_required - m_fill + kUnit - 1) / kUnit;
    if (units <= 0) n.Fail(ERR_ASSERT, LM_HERE, assertText);
    n.m_NandAPI_p->SD_MassStorageWaitDone();
    n.m_NandAPI_p->SD_MassStorageLoad(units);
    m_fill += units * kUnit;
    m_loads += units;
  }
  void NeedPage(const char* assertText) {
    m_required += int(n.m_PageBytes);
    LoadMore(assertText);
  }
  // The page's sockets, its hand-out checked against the stream: the scheme
  // must deliver the image page itself or build it per socket.  True when
  // the sockets with a buffer take the image page from the page RAM.
  bool PageHandOut(ImagePageInfo& info, uint32_t b, uint32_t p, BadBlockMgr::DATA_MODE_E& mode,
                   uint8_t** bufs, ImagePageInfo& pseudo);
  // The sequencer's result of the page started before; false ends the
  // operation (the host's answer to a failure).
  bool CollectPending(uint32_t b, const char* text);
  int PageStart(uint32_t b, uint32_t* devBlock, uint32_t p, bool fromRam, uint8_t* const* bufs, bool buffer);
  void DrainWindow(ImagePageInfo& info, uint32_t next);

  int m_failCode = 0;
  const char* m_name = "";
  uint64_t m_want = 0;
  uint64_t m_offset = 0;
  bool m_repositioned = false;
  int m_fill = 0, m_required = 0, m_loads = 0, m_base = 0;
  uint32_t m_bramAddr = 0;
  uint32_t m_excluded = 0;
  bool m_pending = false;
  uint32_t m_pendingPage = 0;
};

// A socket that receives no page (no buffer, or no longer in the job) needs
// nothing from the CPU: it sits the page out while the others take the
// image page from the page RAM.  Only a page the scheme builds per socket
// goes through the one-page record, and one built from the record's fill
// is refused before any socket is programmed.
bool StdNand::PageBufferEngine::PageHandOut(ImagePageInfo& info, uint32_t b, uint32_t p,
                                            BadBlockMgr::DATA_MODE_E& mode, uint8_t** bufs,
                                            ImagePageInfo& pseudo) {
  const uint32_t words = n.m_bb_mgr_p->NumWordsProgPerPageGet(b, p);
  if (words != n.m_PageWords) n.Fail(ERR_CONFIG, LM_HERE, "VZ des not support  partial page yet\n");
  n.m_bb_mgr_p->PageDataGet(b, p, mode, bufs, info);
  std::memset(&pseudo, 0, sizeof pseudo);
  const uint64_t at = (uint64_t(b) * n.m_PagesPerBlock + p) * n.m_PageBytes - info.img_offset();
  const uint8_t* const page = info.beg_data_p + at;
  if (mode == BadBlockMgr::DM_IMAGE_PAGE) {
    if (bufs[0] != nullptr && bufs[0] != page) {
      ose::dbgprintf("This special BBM might can't run with VZ\n");
      n.Fail(ERR_CONFIG, LM_HERE, "buf_p != data_pp[0]");
    }
    return true;
  }
  if (mode != BadBlockMgr::DM_SOCKET_BUFFERS) n.Fail(ERR_CONFIG, LM_HERE, "");
  const uint32_t active = n.ActiveDuts();
  bool own = false;
  for (int i = 0; i < 4; ++i)
    if ((active & (1u << i)) && bufs[i] != nullptr && bufs[i] != page) own = true;
  if (!own) return true;
  n.CreatePseudoImagePageInfo(pseudo, int(b), int(p));
  for (int i = 0; i < 4; ++i) bufs[i] = nullptr;
  n.m_bb_mgr_p->PageDataGet(b, p, mode, bufs, pseudo);
  n.PseudoImagePageCheck(pseudo);
  return false;
}

bool StdNand::PageBufferEngine::CollectPending(uint32_t b, const char* text) {
  if (!m_pending) return true;
  m_pending = false;
  uint8_t r = n.m_NandAPI_p->SM_VerData_GetResult();
  if (op == AlgorithmTypes::DEV_OP_VERIFY && r != 0)
    r = uint8_t(n.ProcessVerifyBitFail(b, m_pendingPage, r, nullptr));
  const uint8_t sockets = NANDHardwareAPI::ResultSockets(r);
  if (sockets == 0) return true;
  ose::dbgprintf(text, int(b), int(m_pendingPage));
  return n.Host()->SocketFailNotify(op, sockets, DeviceAddrCompute(b, m_pendingPage), 0);
}

// Starts page p on the sockets selected: the sequencer straight from the
// ring for an image page, the CPU for a page the scheme builds per socket.
int StdNand::PageBufferEngine::PageStart(uint32_t b, uint32_t* devBlock, uint32_t p, bool fromRam,
                                         uint8_t* const* bufs, bool buffer) {
  NANDHardwareAPI* hw = n.m_NandAPI_p;
  hw->SD_MassStorageWaitDone();
  int result = 0;
  if (fromRam) {
    n.m_LastProgBlock = b;
    n.m_LastProgPage = p;
    hw->VZ_StartOp(op, n.m_PageWords - m_excluded, m_bramAddr, true, m_repositioned, buffer);
    m_pending = true;
    m_pendingPage = p;
    if (n.m_DutsOff != 0) n.SetDutsState(0xFF);
    return result;
  }
  // A page the scheme builds per socket: the CPU does it, on the sockets
  // that have a buffer.
  hw->SM_ResetSwitchMask();
  if (op == AlgorithmTypes::DEV_OP_PROGRAM) {
    result = n.PageProgramNow(b, devBlock, p, bufs, n.m_PageWords);
  } else if (op == AlgorithmTypes::DEV_OP_VERIFY) {
    result = n.PageReadStart(b, devBlock, p) != 0 ? AlgorithmTypes::ALG_RESULT_FAILED
                                                  : n.PageVerifySet(b, p, bufs, n.m_PageWords - m_excluded);
  }
  if (n.m_DutsOff != 0) n.SetDutsState(0xFF);
  hw->SM_SetSwitchMask(2, 0);
  return result;
}

int StdNand::PageBufferEngine::Block(ImagePageInfo& info, uint32_t b, uint32_t* devBlock) {
  NANDHardwareAPI* hw = n.m_NandAPI_p;
  hw->SM_SetSwitchMask(2, 0);
  n.CmpMaskSet(n.m_DefaultMarkMask);
  NeedPage("assert failed: nNumPages_MS > 0");
  bool buffer = false;
  m_pending = false;
  uint8_t reported = 0;
  int result = 0;
  for (uint32_t p = 0; p < n.m_PagesPerBlock && result == 0; ++p) {
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DM_IMAGE_PAGE;
    uint8_t* bufs[4] = {nullptr, nullptr, nullptr, nullptr};
    ImagePageInfo pseudo;
    const bool fromRam = PageHandOut(info, b, p, mode, bufs, pseudo);
    // The sockets that receive the page: those the scheme gave data,
    // without the ones whose block lies outside the device (reported once
    // per block, as on the other paths).
    const uint8_t dutlife = n.CheckDutlife(mode, bufs);
    const uint8_t duts = uint8_t((dutlife == 0xFF ? 0xF : dutlife) & n.ActiveDuts());
    const bool goOn = dutlife == 0 || n.ReportOutsidePage(op, devBlock, duts, b, &reported);
    const uint8_t inside = uint8_t(duts & ~n.DutsOutsideDevice(devBlock) & 0xF);
    uint32_t record[5];
    n.GenerateDevAddr(devBlock, p, record);
    hw->SM_SetNandAddr(record, buffer);
    if (!CollectPending(b, "Prog/Verify fail @ blk %d, page %d\n")) result = m_failCode;
    if (result == 0 && !goOn) result = m_failCode;
    const bool some = inside != 0 && (inside == n.ActiveDuts() || n.SetDutsState(inside) != 0);
    if (result == 0 && some)
      result = PageStart(b, devBlock, p, fromRam, bufs, buffer);
    else if (n.m_DutsOff != 0)
      n.SetDutsState(0xFF);
    // The scheme's buffers for this page live in the one-page record: it
    // goes only now that they were used.
    if (pseudo.beg_data_p != nullptr) n.DestroyPseudoImagePageInfo(pseudo);
    if (p + 1 < n.m_PagesPerBlock) NeedPage("assert failed: nNumPages_MS > 0");
    m_bramAddr += n.m_PageBytes;
    buffer = !buffer;
  }
  if (result == 0 && !CollectPending(b, "Final Prog/Verify fail @ blk %d, page %d\n")) result = m_failCode;
  if (m_pending) (void)hw->SM_VerData_GetResult();  // the sequencer ends its page
  if (result == 0 && m_fill != m_required)
    n.Fail(ERR_ASSERT, LM_HERE, "assert failed: nFillLevel_MassStorage == nRequiredFillLevel_MS");
  hw->SM_ResetSwitchMask();
  return result;
}

// The rest of a repositioned window still passes through the page RAM,
// page by page, up to the window's end (a block left part way included):
// the stream must reach the window's end for the next window to follow on.
// The pages are copied out to a scratch page, never over the host's window.
void StdNand::PageBufferEngine::DrainWindow(ImagePageInfo& info, uint32_t next) {
  FlashProgAPI* h = n.Host();
  NANDHardwareAPI* hw = n.m_NandAPI_p;
  ose::dbgprintf("StdNand::%s_VZ() blk %d to %d - Calc CRC\n", m_name, int(next), int(m_want) - 1);
  const int64_t total =
      int64_t(m_base) + int64_t(m_want - info.start_sector) * n.m_PagesPerBlock * n.m_PageBytes;
  uint8_t* scratch = static_cast<uint8_t*>(h->MemAlloc(n.m_PageBytes));
  if (scratch == nullptr) n.Fail(ERR_ASSERT, LM_HERE, "assert failed: impi.beg_data_p != NULL");
  while (m_required < total) {
    m_required = int(std::min<int64_t>(m_required + int64_t(n.m_PageBytes), total));
    LoadMore("assert failed: nNumPages_MS>0");
    hw->SD_MassStorageWaitDone();
    hw->VZ_CopyBRAMBuffer(scratch, n.m_PageBytes, m_bramAddr, true);
    m_bramAddr += n.m_PageBytes;
  }
  h->MemFree(scratch);
  if (m_fill != m_required)
    n.Fail(ERR_ASSERT, LM_HERE, "assert failed: nFillLevel_MassStorage == nRequiredFillLevel_MS");
}

int StdNand::PageBufferEngine::WindowEnd(ImagePageInfo& info, uint32_t, uint32_t next, int result) {
  FlashProgAPI* h = n.Host();
  NANDHardwareAPI* hw = n.m_NandAPI_p;
  if (m_repositioned && next < m_want) DrainWindow(info, next);

  hw->SD_MassStorageWaitDone();
  hw->VZ_MassStorageSetAddrWrapMode(false);
  hw->SD_MassStorageSetNumPages(16);
  hw->SM_ResetSwitchMask();
  // The next window continues the stream where this one ends.
  n.m_VZStreamPos = m_offset + uint64_t(info.num_sectors) * n.m_PagesPerBlock * n.m_PageBytes;
  if (m_loads != 0) {
    uint64_t a = 0, reached = m_offset + uint64_t(m_loads) * kUnit, loaded = uint64_t(m_loads) * kUnit;
    h->MassStorageCtrl(2, &a, &reached, &loaded);
  }
  if (result == 0 && op == AlgorithmTypes::DEV_OP_PROGRAM) result = n.ProgStatusCheck();
  if (n.ResetDevice() != 0) result = m_failCode;
  return result;
}

int StdNand::PV_VZ(ImagePageInfo& info, DEV_OP_E op) {
  PageBufferEngine e(*this, op);
  return RunImageWindow(info, e);
}
