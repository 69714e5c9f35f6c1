// StdNand: the bad-block scan (the algorithm's own mark check, the scheme's
// page check and table read) and special bad-block-mark tables.
#include <cstdio>
#include <cstring>
#include <string>

#include "algorithm/DevFlags.h"
#include "algorithm/NandCommands.h"
#include "algorithm/StdNand.h"
#include "platform/LM_Phapi.h"
#include "platform/ModuleLife.h"
#include "platform/ose.h"

namespace {

// Mark pages of a block, worked out once for the life of the module.
bool s_markPagesKnown = false;
int s_markPageCount = 0;
int s_markPage[4] = {0, 0, 0, 0};
// Dropping the flag is enough: GetRealBBMarkPage then works out the count and the pages afresh.
const ModuleLife s_mark_pages_life([] { s_markPagesKnown = false; });

// Bits set in the compare mask are ignored, so a low-byte code masks out the high byte and the
// other way round. Word codes compare all 16 bits.
uint16_t MaskOfCode(uint16_t code) {
  switch (code) {
    case SPECIAL_BBMARK_LOW_AND:
    case SPECIAL_BBMARK_LOW_OR:
      return 0xFF00;
    case SPECIAL_BBMARK_HIGH_AND:
    case SPECIAL_BBMARK_HIGH_OR:
      return 0x00FF;
    default:
      return 0;
  }
}

// The codes 1 to 6 ask for a comparison; SpecialBBmarkCompare takes the odd ones as AND and the
// even ones as OR.
bool IsCompareCode(uint16_t code) { return code >= 1 && code <= 6; }

}  // namespace

// ---------------------------------------------------------------------------
// Mark pages

int StdNand::GetBBMarkPages(int blk) {
  // Called for its side effect: it fills the shared list that the count belongs to. The block
  // number has no influence on the result.
  GetRealBBMarkPage(blk, 0);
  return s_markPageCount;
}

int StdNand::GetRealBBMarkPage(int, int index) {
  if (!s_markPagesKnown) {
    const uint32_t r4 = m_parms_p->reserved4;
    // Without any mark-page flag, pages 0 and 1 carry the mark.
    if ((r4 & devflag::R4_MARK_PAGE_BITS) == 0) {
      s_markPageCount = 2;
      for (int i = 0; i < 4; ++i) s_markPage[i] = i;
    } else {
      struct Candidate {
        uint32_t bit;
        int page;
      };
      // The selected pages are packed to the front in this order. With SECOND and LAST set and 64
      // pages per block, the list starts with 1 and 63 and the count is 2. Slots beyond the count
      // keep their own index.
      const Candidate cands[4] = {{devflag::R4_MARK_PAGE_FIRST, 0},
                                  {devflag::R4_MARK_PAGE_SECOND, 1},
                                  {devflag::R4_MARK_PAGE_LAST_BUT_ONE, int(m_PagesPerBlock) - 2},
                                  {devflag::R4_MARK_PAGE_LAST, int(m_PagesPerBlock) - 1}};
      bool taken[4] = {false, false, false, false};
      s_markPageCount = 0;
      for (int i = 0; i < 4; ++i) {
        s_markPage[i] = i;
        if (r4 & cands[i].bit) ++s_markPageCount;
        // Starting at i is enough, because the candidate for slot i cannot stand before position i
        // in the table.
        for (int c = i; c < 4; ++c) {
          if ((r4 & cands[c].bit) && !taken[c]) {
            taken[c] = true;
            s_markPage[i] = cands[c].page;
            break;
          }
        }
      }
    }
    s_markPagesKnown = true;
  }
  // An index outside the list comes back unchanged, so callers should stay below the count from
  // GetBBMarkPages.
  if (index < 0 || index > 3) {
    ose::dbgprintf("GetRealBBMarkPage non right condition met!\n");
    return index;
  }
  return s_markPage[index];
}

// ---------------------------------------------------------------------------
// Bad-block maps

void StdNand::AddNewBadBlocksToTable(uint8_t* map) {
  // Adds bits without clearing any: a block already bad on DUT 0 (0x1) and listed for DUT 2
  // becomes 0x5. Inactive sockets and blocks beyond the device are left out.
  const uint32_t active = ActiveDuts();
  for (int d = 0; d < 4; ++d) {
    if (!(active & (1u << d)) || m_BlocksToMarkList[d] == nullptr) continue;
    for (int i = 0; i < m_BlocksToMarkCount[d]; ++i) {
      const uint32_t b = m_BlocksToMarkList[d][i];
      if (b < m_DevBlocks) map[b] = uint8_t(map[b] | (1u << d));
    }
  }
}

bool StdNand::IsBlockBad(uint32_t dut, uint32_t blk) {
  if (blk >= m_DevBlocks) ExcErrorMsg(ERR_ASSERT, __LINE__, LM_FILE, "assert failed: nBlockNum<m_DevBlocks");
  if (blk >= m_DevBlocks || dut > 3) return false;
  return (m_PrimaryBadBlockInfo_p[blk] >> dut) & 1;
}

// ---------------------------------------------------------------------------
// Special bad-block-mark tables

uint8_t StdNand::SpecialBBmarkCompare(const uint16_t* table) {
  FlashProgAPI* h = Host();
  // The mask register is put back at the end, while the data register is left at 0xFFFF instead of
  // its earlier value.
  const uint16_t savedMask = CmpMaskGet();
  bool specialFlag = false;
  uint32_t v = 0;
  if (SFGet("Bad Block Flag Type", &v) && v != 0) {
    uint32_t flag = 0;
    if (!SFGet("Special BB flag", &flag)) Fail(ERR_ALGORITHM, LM_HERE, "Cannot find Special BB mark");
    CmpDataSet(uint16_t(flag));
    specialFlag = true;
  }
  auto readUnit = [&](uint16_t mask) -> uint8_t {
    CmpMaskSet(mask);
    uint8_t r = uint8_t(GangRead() & 0xF);
    // With a special flag value a match means bad, so the mismatch bits are inverted. If only DUT
    // 0 reads the flag, the compare gives 0xE and the result is 0x1.
    if (specialFlag) r = uint8_t(~r & 0xF);
    return r;
  };
  auto activeMask = [&]() -> uint8_t {
    uint8_t m = 0;
    for (int d = 0; d < 4; ++d)
      if (h->SocketStateGet(4 - d) == 1) m = uint8_t(m | (1u << d));
    return m;
  };

  uint8_t result = 0;
  bool started = false;
  for (int i = 0; table[i] != SPECIAL_BBMARK_END; ++i) {
    const uint16_t code = table[i];
    if (!IsCompareCode(code)) {
      // The read moves the devices on to their next unit. Without it the following table codes
      // would be compared with the wrong column.
      readUnit(CmpMaskGet());  // the unit is read and ignored
      continue;
    }
    const uint8_t r = readUnit(MaskOfCode(code));
    const bool isAnd = (code & 1) != 0;
    // The first compared unit sets the start value, and the others are folded in strictly from
    // left to right. Readings of 0x3, then AND 0x1, then OR 0x4 give 0x3, 0x1 and 0x5.
    if (!started) {
      started = true;
      result = r;
    } else if (isAnd) {
      result = uint8_t(result & r);
    } else {
      result = uint8_t(result | r);
    }
    // The inversion above also sets bits for sockets that are off. They are removed here so that
    // they cannot keep an AND result from reaching zero.
    if (specialFlag) result = uint8_t(result & activeMask());
    // Ends the whole table, so units after this one, OR codes included, are not read.
    if (isAnd && result == 0) break;
  }
  CmpMaskSet(savedMask);
  CmpDataSet(0xFFFF);
  // Only sockets that take part can be bad.
  return uint8_t(result & ActiveDuts());
}

// ---------------------------------------------------------------------------
// The scan

void StdNand::EndScan() {
  CmpMaskSet(m_DefaultMarkMask);
  Host()->BBScanStateSet(true);
}

int StdNand::ReadPageForScheme(uint32_t blk, uint32_t* devBlock, int page, bool table) {
  // Both branches leave the devices ready to put out the page from its first word, which the
  // callers then read with GangRead. The table flag changes nothing but the text of the debug
  // message.
  if (TwoCycleRead()) {
    if (BlkAddSet(nandcmd::READ, false, blk, devBlock, uint32_t(page), m_read_timeout, false) != 0) {
      ose::dbgprintf(table ? "BBMARK_TABLE BlkAddSet(READ_MAIN_ARRAY, false, usBlkCnt, dieblocks, "
                             "checkpageindex, m_read_timeout) != 0\n"
                           : "BlkAddSet(READ_MAIN_ARRAY, false, usBlkCnt, dieblocks, "
                             "checkpageindex, m_read_timeout) != 0\n");
      return 1;
    }
    Cmd(nandcmd::READ_CONFIRM);
    if (BusyWait(int(m_read_timeout), AlgorithmTypes::DEV_OP_ACCESS,
                 int(DeviceAddrCompute(blk, uint32_t(page))), true) != 0) {
      ose::dbgprintf("BusyWait(m_read_timeout, READ, addr) != 0\n");
      return 1;
    }
    // The status poll switched the devices to status output; this command returns them to the page
    // data without a new address.
    Cmd(nandcmd::READ);
    Spin(10);
    return 0;
  }
  if (BlkAddSet(nandcmd::READ, true, blk, devBlock, uint32_t(page), m_read_timeout, false) != 0) {
    ose::dbgprintf(table ? "BlkAddSet(READ_MAIN_ARRAY, true, usBlkCnt, dieblocks, checkpage, "
                           "m_read_timeout) != 0\n"
                         : "BlkAddSet(READ_MAIN_ARRAY, true, usBlkCnt, dieblocks, "
                           "checkpageindex, m_read_timeout) != 0\n");
    return 1;
  }
  return 0;
}

bool StdNand::TableScan() {
  FlashProgAPI* h = Host();
  const uint32_t bytes = m_PageWords * 2;
  uint16_t* bufs[4] = {nullptr, nullptr, nullptr, nullptr};
  for (int d = 0; d < 4; ++d) {
    bufs[d] = static_cast<uint16_t*>(h->MemAlloc(bytes));
    if (bufs[d] == nullptr) {
      // Buffers already obtained are given back before Fail, and the current one is null.
      for (int k = 0; k < d; ++k) h->MemFree(bufs[k]);
      Fail(ERR_CONFIG, LM_HERE, "No enough memory allocated\n");
    }
    std::memset(bufs[d], 0xFF, bytes);
  }
  bus::addr_t ports[4];
  for (int d = 0; d < 4; ++d) ports[d] = h->RegAddrGet(fpga::REG_DUT_READ0 + uint32_t(d));

  const uint64_t limit = uint64_t(m_PagesPerBlock) * m_DevBlocks;
  // The scheme supplies the page count; the limit keeps the loop within the total number of pages
  // in the device.
  for (int index = 0; uint64_t(index) < limit && index < m_bb_mgr_p->BB_TableGetNumPages(); ++index) {
    int blk = 0, page = 0;
    m_bb_mgr_p->BB_TableQueryPage(index, blk, page);
    uint32_t devBlock[4], dies[4];
    BlockNumTranslate(uint32_t(blk), nullptr, devBlock, dies);
    SwitchToDie(dies[0], nullptr);
    if (!m_bSafetyIDCheckClosed) {
      char prefix[120];
      std::snprintf(
          prefix, sizeof prefix,
          "StdNand::BadBlockMemUpdate() BBMARK_TABLE : ID read failed at pageindex=%d on socket(s): ", index);
      if (!IDCheckNoDieSwitch(prefix)) break;
    }
    if (ReadPageForScheme(uint32_t(blk), devBlock, page, true) != 0) break;
    for (uint32_t k = 0; k < m_PageWords; ++k) {
      // One gang read clocks the selected devices together; the word each of them put out is then
      // taken from its own port, so the order of these two lines matters.
      GangRead();
      for (int d = 0; d < 4; ++d) BadBlockMgr::BBUnitSet(bufs[d], k, bus::read16(ports[d]));
    }
    // The die switch may have turned sockets off. The ones recorded in m_DutsOff are switched on
    // again before the scheme judges the page.
    if (m_DutsOff != 0) SetDutsState(0xFF);
    if (m_bb_mgr_p->BB_TableAnalyzeResult(index, bufs) == 0) break;
  }
  // Needed as well after the loop, because a break can leave before the call inside it.
  if (m_DutsOff != 0) SetDutsState(0xFF);
  for (int d = 0; d < 4; ++d) h->MemFree(bufs[d]);
  return true;
}

bool StdNand::PageCheckScan() {
  FlashProgAPI* h = Host();
  const uint32_t bytes = m_PageWords * 2;
  uint16_t* expected = static_cast<uint16_t*>(h->MemAlloc(bytes));
  if (expected == nullptr) Fail(ERR_CONFIG, LM_HERE, "NO enough memory for pcompdata\n");
  uint16_t* mask = static_cast<uint16_t*>(h->MemAlloc(bytes));
  if (mask == nullptr) {
    h->MemFree(expected);
    Fail(ERR_CONFIG, LM_HERE, "NO enough memory for pcompmask\n");
  }
  uint16_t* result = static_cast<uint16_t*>(h->MemAlloc(bytes));
  if (result == nullptr) {
    h->MemFree(expected);
    h->MemFree(mask);
    Fail(ERR_CONFIG, LM_HERE, "NO enough memory for pcompresult\n");
  }
  // If the scheme leaves these as they are, the page is compared with erased data and a zero mask,
  // meaning that all bits count.
  std::memset(expected, 0xFF, bytes);
  std::memset(mask, 0, bytes);
  std::memset(result, 0, bytes);

  bool go = true;
  for (uint32_t die = 0; die < DieCount() && go; ++die) {
    for (uint32_t blk = m_DieInfo_p[die].first_block; blk <= m_DieInfo_p[die].last_block && go; ++blk) {
      if (!m_bSafetyIDCheckClosed) {
        if (m_parms_p->reserved2 & devflag::R2_CE_PULSE_BEFORE_ID) CEPulse();
        char prefix[120];
        std::snprintf(
            prefix, sizeof prefix,
            "StdNand::BadBlockMemUpdate() BBMARK_PAGECHECK: ID read failed at blk=%d on socket(s): ",
            int(blk));
        if (!IDCheckNoDieSwitch(prefix)) {
          go = false;
          break;
        }
      }
      uint32_t devBlock[4];
      BlockNumTranslate(blk, nullptr, devBlock, nullptr);
      for (int j = 0; go && j < int(m_PagesPerBlock) && j < m_bb_mgr_p->BB_MarkGetNumPages(int(blk)); ++j) {
        int page = 0;
        m_bb_mgr_p->BB_MarkQueryPage(j, int(blk), page, expected, mask);
        if (ReadPageForScheme(blk, devBlock, page, false) != 0) {
          go = false;
          break;
        }
        for (uint32_t k = 0; k < m_PageWords; ++k) {
          // Mask and data have to be in the registers before the read, which compares while it
          // clocks the word in. The result unit gets the mismatch bits of the four DUTs, not the
          // data.
          CmpMaskSet(BadBlockMgr::BBUnitGet(mask, k));
          CmpDataSet(BadBlockMgr::BBUnitGet(expected, k));
          BadBlockMgr::BBUnitSet(result, k, uint16_t(GangRead() & 0xF));
        }
        const int a = m_bb_mgr_p->BB_MarkAnalyzePageResult(j, int(blk), result);
        // The low byte of the scheme's answer says that a mark was found, and bits 8 to 11 name
        // DUTs that end the scan. For 0x0201 a mark is noted, and the scan stops if DUT 1 is
        // active; 0x0001 lets it go on.
        if (a & 0xFF) m_bScanMarkFound = true;
        if (((uint32_t(a) >> 8) & 0xF) & ActiveDuts()) go = false;
      }
    }
  }
  h->MemFree(expected);
  h->MemFree(mask);
  h->MemFree(result);
  return true;
}

// The safety ID check before a block's marks are read: a device that no
// longer answers its ID would read as a block full of marks.  With
// devflag::R4_REPEAT_STATUS_AND_ID the block after a marked block is not
// checked.
bool StdNand::ScanIdCheck(uint32_t b, bool& prevMark) {
  if ((m_parms_p->reserved4 & devflag::R4_REPEAT_STATUS_AND_ID) && prevMark) {
    prevMark = false;
    return true;
  }
  if (m_bSafetyIDCheckClosed) return true;
  char prefix[120];
  std::snprintf(prefix, sizeof prefix,
                "StdNand::BadBlockMemUpdate(): ID read failed at blk=%d on socket(s): ", int(b));
  return IDCheckNoDieSwitch(prefix);
}

// Reads the mark unit of page p of block b into the devices' data output:
// 0, -2 when the reset the device flags ask for failed, 1 when the devices
// did not become ready.
int StdNand::ScanMarkRead(uint32_t b, const uint32_t* devBlock, uint32_t p, bool useSpecial) {
  // A special table describes the spare area from its first unit, so it starts at column 0 instead
  // of the mark offset.
  uint32_t column = useSpecial ? 0 : m_BadBlkmarkOffset;
  // With 2048 data words and offset 5 the column is 2053. The one-cycle devices need no such
  // addition, since READ_SPARE already addresses the spare area.
  if (TwoCycleRead()) column += m_PageDataWords;  // the spare area follows the data
  if (m_parms_p->reserved3 & devflag::R3_RESET_BEFORE_MARK_READ) {
    CEPulse();
    Cmd(nandcmd::RESET);
    // DefaultScan ends the scan on a negative value, whereas 1 costs only the remaining mark pages
    // of this block.
    if (BusyWait(int(m_ResetPolls), AlgorithmTypes::DEV_OP_ACCESS, 0, true) != 0) return -2;
  }
  if (TwoCycleRead()) {
    Cmd(nandcmd::READ);
    AddrCycles(column, devBlock, p, false);
    Cmd(nandcmd::READ_CONFIRM);
  } else {
    Cmd(nandcmd::READ_SPARE);
    AddrCycles(column, devBlock, p, false);
  }
  if (BusyWait(int(m_read_timeout), AlgorithmTypes::DEV_OP_ACCESS, int(DeviceAddrCompute(b, p)), true) != 0)
    return 1;
  Spin(10);
  // The status poll left read mode: back to the data.
  if (TwoCycleRead()) {
    Cmd(nandcmd::READ);
    if (m_parms_p->reserved2 & devflag::R2_REPEAT_READ_CONFIRM) Cmd(nandcmd::READ_CONFIRM);
  } else {
    Cmd(nandcmd::READ_SPARE);
  }
  return 0;
}

// The DUTs whose mark on the page just read says bad, through the FPGA's
// compare logic (a special table compares several units).
uint8_t StdNand::ScanMarkCompare(uint32_t b, uint32_t p, const uint16_t* special) {
  const bool zeroIsBad = (m_parms_p->reserved4 & devflag::R4_MARK_ZERO_IS_BAD) != 0;
  // The status polls and the special tables share these registers, so the caller's mask is kept
  // and restored.
  const uint16_t savedMask = CmpMaskGet();
  CmpMaskSet(m_BBMarkCompMask);
  CmpDataSet(zeroIsBad ? 0x0000 : 0xFFFF);
  uint8_t bad = 0;
  if (special != nullptr) {
    bad = SpecialBBmarkCompare(special);
  } else if (IsBigSmallPage16()) {
    bad = SpecialBBmarkCompare(default_BBmark_16bitsmallpage);
  } else {
    bad = uint8_t(GangRead() & 0xF);
  }
  // Compared with 0x0000, the mismatching DUTs are the good ones.
  if (zeroIsBad) bad = uint8_t(ActiveDuts() & ~bad & 0xF);
  CmpMaskSet(savedMask);
  for (int d = 0; d < 4; ++d) {
    if (!(bad & (1u << d))) continue;
    // Only for the debug message: it shows marks that are neither good nor a plain zero, and
    // leaves the result alone.
    uint16_t val = bus::read16(m_DutDataPort[d]);
    if (m_DataWidth == 8) val &= 0xFF;
    if (val != 0)
      ose::dbgprintf("StdNand::BadBlockMemUpdate(): read 0x%X on blk %d, page %d on DUT%d\n", unsigned(val),
                     int(b), int(p), d + 1);
  }
  return bad;
}

// "Fill00 to Initial BB": the mark pages of a factory bad block are
// programmed with zeros on the DUTs where it is bad.
void StdNand::ScanZeroFill(uint32_t b, uint8_t bad, const uint8_t* zeroPage) {
  const int pages = GetBBMarkPages(int(b));
  // The DUTs are programmed one by one, because a block can be bad on one socket and good on the
  // next.
  for (int d = 0; d < 4; ++d) {
    if (!(bad & (1u << d))) continue;
    for (int i = 0; i < pages; ++i) {
      uint32_t blocks[4] = {b, b, b, b};
      PageProgramDut(d, b, blocks, uint32_t(GetRealBBMarkPage(int(b), i)), zeroPage, m_PageWords);
    }
  }
}

// A negative result means the scan was broken off and the rest of the map is not filled. With 1
// the scan ran through, but at least one block could not be read completely; 0 means it went
// through.
int StdNand::DefaultScan(uint8_t* map) {
  const bool useSpecial = m_bb_mgr_p->HasSpecialBBmark();
  const uint16_t* special = useSpecial ? m_bb_mgr_p->GetSpecialBBmark() : nullptr;
  uint8_t* zeroPage = nullptr;
  if (m_bFillInitialBB) {
    zeroPage = static_cast<uint8_t*>(HostAlloc(m_PageBytes, LM_HERE, "zero page"));
    std::memset(zeroPage, 0, m_PageBytes);
  }

  CE(false);
  int finalResult = 0;
  bool prevMark = false;
  for (uint32_t die = 0; die < DieCount(); ++die) {
    SwitchToDie(die, nullptr);
    for (uint32_t b = m_DieInfo_p[die].first_block; b <= m_DieInfo_p[die].last_block; ++b) {
      if (!ScanIdCheck(b, prevMark)) {
        HostFree(zeroPage);
        return -1;
      }
      uint32_t devBlock[4];
      BlockNumTranslate(b, nullptr, devBlock, nullptr);
      uint8_t blockResult = 0;
      const int pages = GetBBMarkPages(int(b));
      for (int i = 0; i < pages; ++i) {
        const uint32_t p = uint32_t(GetRealBBMarkPage(int(b), i));
        const int r = ScanMarkRead(b, devBlock, p, useSpecial);
        if (r < 0) {
          HostFree(zeroPage);
          return r;
        }
        if (r != 0) {
          // A device that never became ready: the rest of the block's pages
          // are not read, the scan goes on and fails at its end.
          finalResult = 1;
          break;
        }
        // One bad mark on any of the mark pages is enough to make the block bad for that DUT.
        blockResult = uint8_t(blockResult | ScanMarkCompare(b, p, useSpecial ? special : nullptr));
      }
      prevMark = blockResult != 0;
      if (m_bFillInitialBB && blockResult != 0) ScanZeroFill(b, blockResult, zeroPage);
      // The entry is written after a timeout too, with whatever the pages read before it showed.
      map[b] = blockResult;
    }
    // Brings back the sockets switched off for this die before the next one is selected.
    SetDutsState(0xFF);
  }
  HostFree(zeroPage);
  return finalResult;
}

int StdNand::BadBlockMemUpdate(uint8_t* map) {
  FlashProgAPI* h = Host();
  const uint32_t savedOffset = m_BadBlkmarkOffset;
  h->OptionFlagGet(8);
  h->BBScanStateSet(false);
  Spin(5000);
  std::memset(map, 0, m_DevBlocks);

  // Every exit below ends the scan state.
  struct ScanGuard {
    StdNand* self;
    uint32_t offset;
    // Runs on each return below and also while an exception from Fail unwinds, so the mark offset,
    // the compare mask and the host's scan state are put back on those paths.
    ~ScanGuard() {
      self->m_BadBlkmarkOffset = offset;
      self->EndScan();
    }
  } guard{this, savedOffset};

  if (ResetDevice() != 0) return 1;
  SetChipECC(0);
  m_bb_mgr_p->BB_InitialHandleBBMark();
  m_bScanMarkFound = false;

  // With detection at 0 the scheme's own styles are skipped and the default mark check runs
  // straight away.
  if (m_BBDetection != 0) {
    CE(false);
    switch (m_BBMarkStyle) {
      case BadBlockMgr::BBMARK_TABLE:
        TableScan();
        break;
      case BadBlockMgr::BBMARK_PAGECHECK:
        PageCheckScan();
        break;
      default:
        break;
    }
    if (m_BBMarkStyle != BadBlockMgr::BBMARK_DEFAULT) {
      // The scans above can end because their ID check failed, so the map is not asked for when no
      // socket is left.
      if (ActiveDuts() == 0) {
        ose::dbgprintf("No active sockets left!\n");
        return 1;
      }
      if (m_bb_mgr_p->BB_GetBadBlockInfo(map)) {
        ose::dbgprintf("m_bb_mgr_p->BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE\n");
        return ResetDevice() != 0 ? 1 : 0;
      }
      // Detection 1 insists on the scheme's style and reports the active sockets as failed. Other
      // values fall back to the default check, after a reset to get the devices out of the
      // broken-off read.
      if (m_BBDetection == 1) {
        h->EvtLogPost("BB mark style As error met\n");
        MisCompare(AlgorithmTypes::DEV_OP_BBSCAN, uint8_t(ActiveDuts()), 0, 0);
        return 1;
      }
      h->EvtLogPost("Use BBMARK_DEFAULT BB mark style As error met\n");
      if (ResetDevice() != 0) return 1;
    }
  }

  const int r = DefaultScan(map);
  if (r < 0) return 1;
  // The reset comes before the scan result is looked at, so the devices are reset after an
  // incomplete scan as well.
  const bool resetFailed = ResetDevice() != 0;
  return (resetFailed || r != 0) ? 1 : 0;
}
