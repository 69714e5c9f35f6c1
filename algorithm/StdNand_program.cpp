// StdNand: Program and its path choice, the page hand-out of every path,
// free-page skipping, the check of the image's own bad-block marks and the
// scheme's pre-program blocks.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "algorithm/DevFlags.h"
#include "algorithm/NandCommands.h"
#include "algorithm/StdNand.h"
#include "platform/LM_Phapi.h"
#include "platform/ModuleLife.h"
#include "platform/ose.h"

namespace {
// Blocks below this mark had their free pages analysed; lives for the whole
// module.
uint32_t s_FreePagesAnalysedBelow = 0;
// With the mark back at 0, CheckBlockFreePages analyses blocks from the beginning again.
const ModuleLife s_analysed_life([] { s_FreePagesAnalysedBelow = 0; });
constexpr uint32_t kProgramFail = AlgorithmTypes::ALG_RESULT_PROGRAM_FAIL;
}  // namespace

// ---------------------------------------------------------------------------
// Entry

int StdNand::Program(ImagePageInfo& info) {
  SwitchToDie(0, nullptr);
  const bool first = (m_PowerUpFirstOpFlags & 0x1) != 0;
  // Runs before the reset and the image data, and only for the first Program after power-up.
  if (first && m_BlocksToMarkResult == 0) WriteNewBadBlocks();
  // ResetDevice leaves CE high, hence the CE(false) that follows.
  if (ResetDevice() != 0) return kProgramFail;
  CE(false);
  if (first) {
    uint32_t fill = 0;
    if (!SFGet("Fill bad block with zero", &fill)) fill = 0;
    // The scheme's request overrides the host setting. A setting other than 1 does not start the
    // fill.
    if (m_bb_mgr_p->FillBadBlocksWithZeros()) fill = 1;
    if (fill == 1) FillBadBlock();
    if (m_SchemeId == 88) MarkBadBlock();
    const int r = PreProgVeriBlocks();
    if (r != 0) return r;
  }
  int result;
  switch (ImagePath(info)) {
    case PATH_CPU:
      result = Program_Std(info);
      break;
    case PATH_PAGE_BUFFER:
      result = PV_VZ(info, AlgorithmTypes::DEV_OP_PROGRAM);
      break;
    default:
      result = Program_SM(info);
      break;
  }
  // OTP data follow only when the image pages went through; a failed result is passed on without
  // another reset.
  if (result == 0 && m_pOTPInfo != nullptr) result = ProgramOTP(info);
  if (result == 0 && ResetDevice() != 0) result = kProgramFail;
  // The early returns above leave the bit set, so a repeated Program runs the first-time steps
  // again.
  m_PowerUpFirstOpFlags = uint8_t(m_PowerUpFirstOpFlags & ~0x1);
  return result;
}

// Reports a socket once per caller-held mask. With outside DUTs 0x6, a page mask of 0x3 and
// nothing reported yet, DUT 1 (0x2) is reported; the next such page finds nothing new and returns
// true. A false result comes from ReportOutsideDevice and makes PageOutGet stop.
bool StdNand::ReportOutsidePage(DEV_OP_E op, const uint32_t* devBlock, uint8_t pageMask, uint32_t block,
                                uint8_t* reported) {
  const uint8_t outside = uint8_t(DutsOutsideDevice(devBlock) & pageMask & ~*reported);
  if (outside == 0) return true;
  *reported = uint8_t(*reported | outside);
  return ReportOutsideDevice(op, outside, block);
}

// The CPU path wins when the device flag demands it or no speed-up is installed. The page buffer
// needs both host support and data source 4; the sequencer takes the rest.
StdNand::ImagePathKind StdNand::ImagePath(const ImagePageInfo& info) {
  if ((m_parms_p->reserved4 & devflag::R4_CPU_ONLY) || !m_NandAPI_p->SpeedUpInstalled()) return PATH_CPU;
  if (IsSupported(AlgorithmTypes::ALG_SUPPORT_TACHYNE, nullptr) && info.data_source == 4)
    return PATH_PAGE_BUFFER;
  return PATH_SEQUENCER;
}

StdNand::PageOutResult StdNand::PageOutGet(uint32_t b, uint32_t p, ImagePageInfo& info, DEV_OP_E op,
                                           const uint32_t* devBlock, uint8_t* reported, PageOut& out) {
  // The scheme chooses both the data mode and the buffers, and the DUT mask is derived from them,
  // so this call has to come first.
  m_bb_mgr_p->PageDataGet(b, p, out.mode, out.bufs, info);
  out.mask = CheckDutlife(out.mode, out.bufs);
  if (out.mask == 0) return PAGE_SKIP;
  // A mask of 0xFF stands for all four sockets and is narrowed to 0xF before the inactive ones are
  // removed.
  out.duts = uint8_t((out.mask == 0xFF ? 0xF : out.mask) & ActiveDuts());
  // A socket whose block lies outside the device gets nothing; when it was
  // to receive data it is reported failed.
  if (!ReportOutsidePage(op, devBlock, out.duts, b, reported)) return PAGE_STOP;
  // Example: mask 0xFF, four active sockets and DUT 1 outside give duts 0xF and inside 0xD, so the
  // mask becomes 0xD. Without an outside DUT the mask keeps its value, 0xFF included. duts itself
  // still contains the outside DUT.
  const uint8_t outside = DutsOutsideDevice(devBlock);
  const uint8_t inside = uint8_t(out.duts & ~outside & 0xF);
  if (inside == 0) return PAGE_SKIP;
  // The page goes to the sockets inside the device only: every path
  // switches the others off for it, so that no cycle reaches them.
  if ((out.duts & outside) != 0) out.mask = inside;
  return PAGE_GO;
}

// Looks at the page only if it is one of the block's mark pages, and stops looking once
// programming has completed. A scheme's own mark table comes before the built-in one for 16-bit
// small pages; with neither, the table stays null and the plain mark offset is checked.
void StdNand::CheckImageMarkPage(uint32_t b, uint32_t p, uint32_t words, const PageOut& out) {
  if (!m_bCheckBBMarkInDataFile || m_bProgStdCompleted) return;
  const int n = GetBBMarkPages(int(b));
  for (int j = 0; j < n; ++j) {
    if (uint32_t(GetRealBBMarkPage(int(b), j)) != p) continue;
    const uint16_t* table = nullptr;
    if (m_bb_mgr_p->HasSpecialBBmark())
      table = m_bb_mgr_p->GetSpecialBBmark();
    else if (IsBigSmallPage16())
      table = default_BBmark_16bitsmallpage;
    // The callee takes a plain array of pointers, so the pointers are copied; the page data are
    // shared.
    uint8_t* bufs[4] = {out.bufs[0], out.bufs[1], out.bufs[2], out.bufs[3]};
    CheckImageBadBlkmark(words, bufs, out.mode, b, p, table);
    return;
  }
}

// ---------------------------------------------------------------------------
// Free pages

bool StdNand::PageFreeBit(uint32_t block, uint32_t page) const {
  if (m_pPageFreeStatus == nullptr || block >= m_ImgBlocks || page >= m_PagesPerBlock) return false;
  // Bits run through the blocks page by page, lowest bit first. With 64 pages per block, block 2,
  // page 5 is bit 133, which is bit 5 of byte 16. PageFreeBitSet has to use the same formula.
  const uint32_t bit = block * m_PagesPerBlock + page;
  return (m_pPageFreeStatus[bit / 8] >> (bit % 8)) & 1;
}

// Out-of-range pages and a missing table are ignored. Such pages read back as not free and are
// therefore programmed.
void StdNand::PageFreeBitSet(uint32_t block, uint32_t page) {
  if (m_pPageFreeStatus == nullptr || block >= m_ImgBlocks || page >= m_PagesPerBlock) return;
  const uint32_t bit = block * m_PagesPerBlock + page;
  m_pPageFreeStatus[bit / 8] = uint8_t(m_pPageFreeStatus[bit / 8] | (1u << (bit % 8)));
}

// Entries are two bytes, high byte first: page 0x0140 is stored as 0x01, 0x40. Without a table the
// result is 0xFFFF, which lies above the normal page numbers, so SkipPageAsFree skips nothing.
uint16_t StdNand::LastFreePage(uint32_t block) const {
  if (m_pBlockLastFreeSpaceBgnPage == nullptr || block >= m_ImgBlocks) return 0xFFFF;
  const uint8_t* e = m_pBlockLastFreeSpaceBgnPage + 2 * block;
  return uint16_t((uint16_t(e[0]) << 8) | e[1]);
}

void StdNand::LastFreePageSet(uint32_t block, uint16_t page) {
  if (m_pBlockLastFreeSpaceBgnPage == nullptr || block >= m_ImgBlocks) return;
  uint8_t* e = m_pBlockLastFreeSpaceBgnPage + 2 * block;
  e[0] = uint8_t(page >> 8);
  e[1] = uint8_t(page & 0xFF);
}

int StdNand::CheckBlockFreePages(ImagePageInfo& info, uint32_t b) {
  // A block analysed before keeps its bits.
  if (s_FreePagesAnalysedBelow > b) return 1;
  // The mark moves even when both skip options are off. Since it is a single limit, blocks are
  // expected in ascending order: after block 5, blocks 0 to 4 count as analysed.
  s_FreePagesAnalysedBelow = b + 1;
  if (!m_bSkipFreePages && !m_bSkipLastFreeSpace) return 1;
  const uint32_t bytesPerWord = m_DataWidth / 8;
  for (uint32_t p = 0; p < m_PagesPerBlock; ++p) {
    const uint32_t words = m_bb_mgr_p->NumWordsProgPerPageGet(b, p);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DM_IMAGE_PAGE;
    uint8_t* bufs[4] = {nullptr, nullptr, nullptr, nullptr};
    m_bb_mgr_p->PageDataGet(b, p, mode, bufs, info);
    // Only a page that comes from the image and has a buffer can be judged here. For other modes
    // the bit stays clear and the page is programmed.
    if (mode != BadBlockMgr::DM_IMAGE_PAGE || bufs[0] == nullptr) continue;
    const uint32_t n = words * bytesPerWord;
    // A page for which the scheme delivers no words passes the loop untouched and counts as free.
    bool free = true;
    for (uint32_t k = 0; k < n && free; ++k) free = bufs[0][k] == 0xFF;
    if (free) PageFreeBitSet(b, p);
  }
  if (m_bSkipLastFreeSpace) {
    // Walks back from the last page and moves the start down until a used page ends the run. With
    // 64 pages, of which 60 to 63 are free, the entry ends at 60. If the last page is used, the
    // entry is left as it was.
    for (uint32_t p = m_PagesPerBlock; p-- > 0;) {
      if (!PageFreeBit(b, p)) break;
      LastFreePageSet(b, uint16_t(p));
    }
  }
  return 1;
}

// Skipping single free pages has priority and already covers the free tail. With only the tail
// option set, free pages in the middle of a block are still programmed.
bool StdNand::SkipPageAsFree(uint32_t b, uint32_t p) {
  if (!m_bSkipFreePages && !m_bSkipLastFreeSpace) return false;
  if (m_bSkipFreePages) return PageFreeBit(b, p);
  return p >= LastFreePage(b);
}

// Judges one page from data the caller already has. The result is 1 in every case; the finding is
// left in the free-page bit, and the start of the free tail is not updated.
int StdNand::CheckPageFree(const uint8_t* data, uint32_t b, uint32_t p, uint16_t words) {
  if (!m_bSkipFreePages && !m_bSkipLastFreeSpace) return 1;
  if (data == nullptr) return 1;
  const uint32_t n = uint32_t(words) * (m_DataWidth / 8);
  for (uint32_t k = 0; k < n; ++k)
    if (data[k] != 0xFF) return 1;
  PageFreeBitSet(b, p);
  return 1;
}

// ---------------------------------------------------------------------------
// The image's own bad-block marks

void StdNand::CheckImageBadBlkmark(uint32_t words, uint8_t** bufs, BadBlockMgr::DATA_MODE_E mode, uint32_t b,
                                   uint32_t p, const uint16_t* table) {
  // Without words beyond the data area there is no spare data, hence no mark to check.
  if (m_bProgStdCompleted || words <= m_PageDataWords) return;
  FlashProgAPI* h = Host();
  const uint32_t bytesPerWord = m_DataWidth / 8;
  // Only the spare data the scheme delivered are looked at.
  const uint32_t spareBytes = (words - m_PageDataWords) * bytesPerWord;
  // An image page is one buffer shared by the sockets, so one pass is enough. In the other modes
  // there may be one buffer per socket, and null ones are passed over.
  const int count = mode == BadBlockMgr::DM_IMAGE_PAGE ? 1 : 4;
  char msg[200];
  for (int idx = 0; idx < count; ++idx) {
    const uint8_t* buf = bufs[idx];
    if (buf == nullptr) continue;
    const uint8_t* spare = buf + m_PageDataWords * bytesPerWord;
    // Offsets past the delivered spare data give -1, which cannot be mistaken for a real byte
    // value.
    auto byteAt = [&](uint32_t off) -> int { return off < spareBytes ? spare[off] : -1; };
    if (table != nullptr) {
      enum { UNDECIDED, GOOD, BAD } d = UNDECIDED;
      bool orMet = false;
      uint32_t i = 0;
      const uint32_t units = spareBytes / (bytesPerWord == 0 ? 1 : bytesPerWord);
      // The units are read in table order until one decides. An AND code finding 0xFF settles the
      // mark as good, an OR code finding anything else settles it as bad; codes outside these six
      // just move on to the next unit.
      while (i < units && table[i] != SPECIAL_BBMARK_END && d == UNDECIDED) {
        const uint32_t off = i * bytesPerWord;
        const int hi = byteAt(off), second = byteAt(off + 1);
        const int low = m_DataWidth == 16 ? second : hi;
        const bool wordErased = hi == 0xFF && second == 0xFF;
        switch (table[i]) {
          case SPECIAL_BBMARK_WORD_AND:
            if (wordErased) d = GOOD;
            break;
          case SPECIAL_BBMARK_WORD_OR:
            orMet = true;
            if (!wordErased) d = BAD;
            break;
          case SPECIAL_BBMARK_LOW_AND:
            if (low == 0xFF) d = GOOD;
            break;
          case SPECIAL_BBMARK_HIGH_AND:
            if (hi == 0xFF) d = GOOD;
            break;
          case SPECIAL_BBMARK_LOW_OR:
            orMet = true;
            if (low != 0xFF) d = BAD;
            break;
          case SPECIAL_BBMARK_HIGH_OR:
            orMet = true;
            if (hi != 0xFF) d = BAD;
            break;
          default:
            break;
        }
        ++i;
      }
      // OR units that all read 0xFF leave the mark undecided but good. If there were only AND
      // units and none read 0xFF, it falls through to the error.
      if (d == UNDECIDED && orMet) d = GOOD;
      if (d == GOOD) continue;
      if (mode == BadBlockMgr::DM_IMAGE_PAGE)
        std::snprintf(msg, sizeof msg,
                      "Datafile has invalid bad block mark: blk=%d, page=%d BBmark != NULL i =  %d\n", int(b),
                      int(p), int(i));
      else
        std::snprintf(msg, sizeof msg,
                      "Datafile has invalid bad block mark: blk=%d, page=%d skt=%d BBmark != NULL i =  %d\n",
                      int(b), int(p), idx, int(i));
      h->EvtLogPost(msg);
      Fail(ERR_CONFIG, LM_HERE, msg);
    }
    bool ok = true;
    uint32_t adjusted = m_BadBlkmarkOffset;
    if (m_DataWidth == 8) {
      // A mark byte outside the delivered spare data counts as good, because the image says
      // nothing about it.
      ok = byteAt(adjusted) == 0xFF || byteAt(adjusted) < 0;
    } else if (m_DataWidth == 16 && m_bUse8BitBadBlockMarking) {
      // The word offset becomes a byte offset, and the option picks the second byte of the word:
      // offset 5 gives byte 10 or 11.
      adjusted = m_BadBlkmarkOffset * 2 + (h->OptionFlagGet(8) ? 1 : 0);
      ok = byteAt(adjusted) == 0xFF || byteAt(adjusted) < 0;
    } else if (m_DataWidth == 16) {
      const int hi = byteAt(adjusted), lo = byteAt(adjusted + 1);
      if (hi >= 0 && lo >= 0) {
        const uint16_t w = uint16_t((hi << 8) | lo);
        // Bits set in the mask are ignored, as in the FPGA's compare logic. A word of 0xFF00
        // passes with mask 0x00FF and fails with mask 0.
        ok = uint16_t(w | m_BBMarkCompMask) == 0xFFFF;
      }
    }
    if (ok) continue;
    std::snprintf(msg, sizeof msg, "Datafile has invalid bad block mark: blk=%d, page=%d\n", int(b), int(p));
    h->EvtLogPost(msg);
    std::snprintf(msg, sizeof msg,
                  "m_DataWidth = %d, m_bUse8BitBadBlockMarking = %d, adjustedBBMarkOffset = %d, "
                  "m_BadBlkmarkOffset = %d\n",
                  int(m_DataWidth), int(m_bUse8BitBadBlockMarking), int(adjusted), int(m_BadBlkmarkOffset));
    h->EvtLogPost(msg);
    Fail(ERR_CONFIG, LM_HERE, msg);
  }
}

// ---------------------------------------------------------------------------
// Pre-program blocks

void StdNand::BlockImageRange(uint32_t block, uint64_t* first, uint64_t* bytes) const {
  const uint64_t blockBytes = uint64_t(m_PageBytes) * m_PagesPerBlock;
  // The sector table's last entry is inclusive, hence the + 1: first 0x1000 and last 0x1FFF make
  // 0x1000.
  if (m_sects_p != nullptr && block < m_parms_p->sector_count) {
    *first = m_sects_p[block].first;
    *bytes = uint64_t(m_sects_p[block].last) - m_sects_p[block].first + 1;
    return;
  }
  // Without a sector table the blocks lie back to back.
  *first = uint64_t(block) * blockBytes;
  *bytes = blockBytes;
}

int StdNand::PreProgVeriBlocks() {
  if (m_bb_mgr_p->GetNumBlocksPreProg() == 0) return 0;
  ose::dbgprintf("STDNAND::PreProgVeriBlocks()\n");
  FlashProgAPI* h = Host();
  SwitchToDie(0, nullptr);

  const char* sizeText = h->DevParmStrGet(18);
  char* endp = nullptr;
  unsigned long long maxBytes = 0;
  // strtoull would also take leading blanks or a sign, so the first character must be a digit.
  // Trailing blanks and line ends are allowed; other text after the number is an error.
  bool numeric = sizeText != nullptr && *sizeText >= '0' && *sizeText <= '9';
  if (numeric) {
    maxBytes = std::strtoull(sizeText, &endp, 10);
    while (endp != nullptr && (*endp == ' ' || *endp == '\n' || *endp == '\r' || *endp == '\t')) ++endp;
    numeric = endp != nullptr && *endp == '\0';
  }
  if (!numeric)
    Fail(ERR_ALGORITHM, LM_HERE,
         "PreProgVeriBlocks: maximum user-data size (device text 18) is not a decimal number");

  const uint32_t blockBytes = m_PageBytes * m_PagesPerBlock;
  uint8_t* buffer = static_cast<uint8_t*>(h->MemAlloc(blockBytes));
  if (buffer == nullptr) Fail(ERR_CONFIG, LM_HERE, "No Enough Memory!");
  ImagePageInfo rec;
  std::memset(&rec, 0, sizeof rec);
  OwnBufferWindow(rec, buffer, blockBytes);

  int result = 0;
  for (uint32_t i = 0; i < m_bb_mgr_p->GetNumBlocksPreProg() && result == 0; ++i) {
    uint32_t phys[4] = {0, 0, 0, 0};
    const uint32_t L = m_bb_mgr_p->GetPreProgBlock(i, phys);
    char msg[100];
    std::snprintf(msg, sizeof msg, "PreProgVeriBlocks() LogicBlock %d, ImageSize 0x%X", int(L),
                  unsigned(maxBytes));
    h->EvtLogPost(msg);
    // The host's program list decides for every pre-program block.
    if (!h->BlockEnableGet(1, L)) continue;
    uint64_t first = 0, bytes = 0;
    BlockImageRange(L, &first, &bytes);
    // A block that ends beyond the user data, or beyond 32 bits, is programmed and verified as
    // 0xFF. It also stays enabled in the host's list, because only blocks loaded from the image
    // are disabled below.
    if (first + bytes > maxBytes || first + bytes > 0x100000000ull) {
      std::memset(buffer, 0xFF, blockBytes);
    } else {
      uint64_t offset;
      if (m_DataWidth % 8 != 0) {
        ose::dbgprintf("STDNAND::PreProgVeriBlocks() (m_DataWidth %% 0x08) != 0x00, maybe cause problem\n");
        offset = first / 8 * m_DataWidth;
      } else {
        offset = first * m_DataWidth / 8;
      }
      uint8_t* dst = buffer;
      if (h->ImageBufGet(uint32_t(offset), &dst, blockBytes) < blockBytes) {
        h->MemFree(buffer);
        Fail(ERR_ALGORITHM, LM_HERE, "ImageBufGet Failed");
      }
      // The regular windows do not program this block again.
      h->BlockEnableSet(1, L, false);
      h->BlockEnableCommit();
      // Remembers the edit so that PreProgVeriBlocksFlagRestore can undo it at the next power-up.
      if (m_PreProgRecord_p != nullptr) m_PreProgRecord_p[i] = 1;
    }
    if (h->SysEvtChk() != 0) {
      // Leaves by break so that the buffer is still freed below.
      result = AlgorithmTypes::ALG_RESULT_ABORTED;
      break;
    }
    rec.start_sector = L;
    const uint64_t imgOffset = uint64_t(blockBytes) * L;
    rec.img_offset_lo = uint32_t(imgOffset & 0xFFFFFFFFu);
    rec.img_offset_hi = uint32_t(imgOffset >> 32);
    uint32_t devBlock[4], die[4];
    // The scheme supplies a physical block for each DUT, so these four numbers are passed for
    // translation along with an all-ones block number.
    BlockNumTranslate(0xFFFFFFFFu, phys, devBlock, die);
    SetChipECC(QueryExpOnChipECCState(int(L)));
    for (uint32_t d = 0; d < DieCount() && result == 0; ++d) {
      // Dies on which no DUT has its block are passed over, and so is a die whose switch leaves no
      // socket on.
      if (!CheckDieExist(d, die) || !SwitchToDie(d, die)) continue;
      // The block's last page is done before it is read back.
      if (ProgramBlock_Std(rec, L, devBlock) != 0 || ProgStatusCheck() != 0)
        result = kProgramFail;
      else if (VerifyBlock_Std(rec, L, devBlock) != 0)
        result = AlgorithmTypes::ALG_RESULT_VERIFY_FAIL;
    }
    // Switching dies may have turned off DUTs whose block is on another die; they must be back on
    // before the next block.
    if (DieCount() > 1) SetDutsState(0xFF);
  }
  h->MemFree(buffer);
  if (result != 0) return result;
  // A last status check before the reset, so that a program failure still pending is not lost.
  result = ProgStatusCheck();
  if (result != 0) return result;
  SwitchToDie(0, nullptr);
  if (ResetDevice() != 0) return kProgramFail;
  CE(false);
  return 0;
}

// Gives the host's program list back the pre-program blocks this object
// disabled in it.
void StdNand::PreProgVeriBlocksFlagRestore() {
  if (m_PreProgRecord_p == nullptr || m_bb_mgr_p == nullptr) return;
  const uint32_t n = m_bb_mgr_p->GetNumBlocksPreProg();
  bool edited = false;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t phys[4] = {0, 0, 0, 0};
    const uint32_t l = m_bb_mgr_p->GetPreProgBlock(i, phys);
    // The record is cleared together with the flag, so a block is handed back once per edit. The
    // host list is committed a single time, and only if something changed.
    if (l < m_ImgBlocks && m_PreProgRecord_p[i] != 0) {
      Host()->BlockEnableSet(1, l, true);
      m_PreProgRecord_p[i] = 0;
      edited = true;
    }
  }
  if (edited) Host()->BlockEnableCommit();
}
