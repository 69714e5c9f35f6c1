// StdNand: Verify, the CPU's page compares with the bit-error budgets per
// page, sector, block and chip, and Read into the host's window.
#include <cstdio>
#include <vector>

#include "algorithm/DevFlags.h"
#include "algorithm/NandCommands.h"
#include "algorithm/StdNand.h"
#include "platform/LM_Phapi.h"
#include "platform/ose.h"

namespace {
constexpr int kVerifyFail = AlgorithmTypes::ALG_RESULT_VERIFY_FAIL;
constexpr int kReadFail = AlgorithmTypes::ALG_RESULT_READ_FAIL;
// Block budgets are held as signed ints and compared after a cast to uint32_t, so a stored -1
// reads as this value: every count fits it, and the charge below is skipped.
constexpr uint32_t kNoBlockLimit = 0xFFFFFFFFu;

int BitCount(uint32_t v) {
  int n = 0;
  // Each pass clears the lowest set bit, so the loop runs once per set bit: 0x0B goes to 0x0A,
  // 0x08, 0 and gives 3.
  for (; v != 0; v &= v - 1) ++n;
  return n;
}
}  // namespace

// ---------------------------------------------------------------------------
// Entry

int StdNand::Verify(ImagePageInfo& info) {
  SwitchToDie(0, nullptr);
  int result;
  switch (ImagePath(info)) {
    case PATH_CPU:
      result = Verify_Std(info);
      break;
    case PATH_PAGE_BUFFER:
      result = PV_VZ(info, AlgorithmTypes::DEV_OP_VERIFY);
      break;
    default:
      result = Verify_SM(info);
      break;
  }
  // The one-time area and the closing reset are reached only while the result is still 0, so an
  // earlier failure or abort code is handed back unchanged, without the reset here.
  if (result == 0 && m_pOTPInfo != nullptr) result = VerifyOTP(info);
  if (result == 0 && ResetDevice() != 0) result = kVerifyFail;
  m_PowerUpFirstOpFlags = uint8_t(m_PowerUpFirstOpFlags & ~0x2);
  return result;
}

// Brings page p to the point where data can be clocked out, and returns 0 or 2. Callers test only
// for nonzero and substitute their own fail code.
int StdNand::PageReadStart(uint32_t b, uint32_t* devBlock, uint32_t p) {
  if (TwoCycleRead()) {
    // devflag::R4_MASK_IRQ_READ masks interrupts around the command and address on
    // the controller; the simulated controller has none to mask.
    if (BlkAddSet(nandcmd::READ, false, b, devBlock, p, m_read_timeout, false) != 0) return 2;
    Cmd(nandcmd::READ_CONFIRM);
    if (BusyWait(int(m_read_timeout), AlgorithmTypes::DEV_OP_ACCESS, int(DeviceAddrCompute(b, p)), true) != 0)
      return 2;
    // READ goes out again after the wait because a NAND device polled for status keeps putting out
    // status until it gets this command; without it the data loop could take status bytes for page
    // data.
    Cmd(nandcmd::READ);
    if (m_parms_p->reserved2 & devflag::R2_REPEAT_READ_CONFIRM) Cmd(nandcmd::READ_CONFIRM);
    Spin(10);
    return 0;
  }
  return BlkAddSet(nandcmd::READ, true, b, devBlock, p, m_read_timeout, false) != 0 ? 2 : 0;
}

// Entry 0 holds the job's limit and entry 1 the limit in force, which the compares and
// ProcessVerifyBitFail use. The smaller one wins: job 4 and scheme 1 give 1. It must be set for
// block b before that block's pages are compared.
void StdNand::PageBudgetSet(uint32_t b) {
  const uint32_t job = m_ErrBitsAllowedPerPage[0];
  const uint32_t scheme = uint32_t(m_bb_mgr_p->ErrorBitsAllowedPerPage(int(b)));
  m_ErrBitsAllowedPerPage[1] = job < scheme ? job : scheme;
}

// ---------------------------------------------------------------------------
// Page compares

int StdNand::PageVerifyGang(uint32_t b, uint32_t p, const uint8_t* expected, uint32_t words) {
  // Compares one expected page with all sockets at once. A return of 0 means "go on", not "page
  // matched": a mismatch has by then been reported through MisCompare, and kVerifyFail comes back
  // only when that call returns false.
  FlashProgAPI* h = Host();
  CmpMaskSet(m_DefaultMarkMask);
  const uint32_t budget = m_ErrBitsAllowedPerPage[1];
  uint32_t records[4] = {0, 0, 0, 0};
  std::vector<uint16_t> wide;
  if (m_DataWidth == 16) {
    // Word j of the page is bytes 2j (high) and 2j + 1 (low).
    wide.resize(words);
    for (uint32_t j = 0; j < words; ++j)
      wide[j] = uint16_t((uint16_t(expected[2 * j]) << 8) | expected[2 * j + 1]);
  }
  uint16_t mask;
  if (budget != 0) {
    const int limit = int(budget);
    mask = m_DataWidth == 16 ? m_NandAPI_p->DataCompareBuff16(wide.data(), words, limit, records)
                             : m_NandAPI_p->DataCompareBuff8(expected, words, limit, records);
    int counts[4];
    // A record holds the bit-error count in its top 8 bits and a byte position in the lower 24:
    // 0x03000210 is 3 errors up to byte 528. Sockets outside the mask count as 0, so a stale or
    // empty record is not charged.
    for (int i = 0; i < 4; ++i) counts[i] = (mask >> i) & 1 ? int(records[i] >> 24) : 0;
    mask = ProcessVerifyBitFail(b, p, 0, counts);
  } else {
    // With a page budget of 0 any difference fails the page, so nothing is counted and the block
    // and chip budgets are not charged.
    mask = m_DataWidth == 16 ? m_NandAPI_p->DataCompareBuff16(wide.data(), words)
                             : m_NandAPI_p->DataCompareBuff8(expected, words);
  }
  mask = uint16_t(mask & 0xF);
  if (mask == 0) return 0;
  const bool goOn =
      MisCompare(AlgorithmTypes::DEV_OP_VERIFY, uint8_t(mask), DeviceAddrCompute(b, p), CmpDataGet());
  if (budget != 0) {
    for (int i = 0; i < 4; ++i) {
      if (!((mask >> i) & 1)) continue;
      char msg[160];
      std::snprintf(msg, sizeof msg,
                    "Dut#%d found ErrorBits#%d till byte#%d (in one page), block=#%d, page=#%d\n", i,
                    int(records[i] >> 24), int(records[i] & 0xFFFFFF), int(b), int(p));
      h->EvtLogPost(msg);
    }
  }
  return goOn ? 0 : kVerifyFail;
}

// Compares a page whose contents differ per socket, word by word: each socket's expected word is
// driven on its own port and one gang read tells which sockets differ. As in PageVerifyGang, 0
// means "go on", even after reported failures.
int StdNand::PageVerifySet(uint32_t b, uint32_t p, uint8_t* const* expected, uint32_t words) {
  FlashProgAPI* h = Host();
  CmpMaskSet(m_DefaultMarkMask);
  const uint32_t budget = m_ErrBitsAllowedPerPage[1];
  const bus::addr_t cfg = m_NandAPI_p->m_NandCfg_p;
  const uint16_t valueMask = m_DataWidth == 16 ? 0xFFFF : 0x00FF;
  // Sockets compared: active ones the scheme gave a buffer.
  uint8_t use = 0;
  for (int i = 0; i < 4; ++i)
    if (expected[i] != nullptr) use = uint8_t(use | (1u << i));
  use = uint8_t(use & ActiveDuts());
  int counts[4] = {0, 0, 0, 0};
  uint32_t failWord[4] = {0, 0, 0, 0};
  bool failSeen[4] = {false, false, false, false};
  for (uint32_t j = 0; j < words; ++j) {
    uint16_t expect[4];
    for (int i = 0; i < 4; ++i) {
      // Sockets left out of the compare are driven with all ones; their result bits are dropped by
      // the mask with use.
      expect[i] = valueMask;
      if ((use >> i) & 1)
        expect[i] = m_DataWidth == 16 ? uint16_t((uint16_t(expected[i][2 * j]) << 8) | expected[i][2 * j + 1])
                                      : expected[i][j];
      bus::write16(m_DutDrivePort[i], expect[i]);
    }
    // The compare mode is switched on for this one gang read and the saved configuration is put
    // back at once, so later port accesses run under the caller's settings.
    const uint16_t saved = bus::read16(cfg);
    bus::write16(cfg, uint16_t(saved | fpga::NAND_CFG_COMPARE_OWN_DRIVE));
    const uint8_t m = uint8_t(GangRead() & use);
    bus::write16(cfg, saved);
    for (int i = 0; i < 4; ++i) bus::write16(m_DutDrivePort[i], 0);
    if (m == 0) continue;
    for (int i = 0; i < 4; ++i) {
      // Once a socket is over its page budget its counting stops. With budget 2, words with 2 and
      // then 3 wrong bits give 5, and the rest of the page is ignored; the count is then a lower
      // bound, but still enough to fail the page.
      if (!((m >> i) & 1) || uint32_t(counts[i]) > budget) continue;
      counts[i] += BitCount((bus::read16(m_DutDataPort[i]) ^ expect[i]) & valueMask);
      // The word at which the socket went over its page budget (or its last
      // differing word while within it).
      if (!failSeen[i] || uint32_t(counts[i]) <= budget) failWord[i] = j;
      if (uint32_t(counts[i]) > budget) failSeen[i] = true;
    }
  }
  // The page's counts are charged once.
  const uint16_t r = ProcessVerifyBitFail(b, p, 0, counts);
  for (int i = 0; i < 4; ++i) {
    if (!((r >> i) & 1)) continue;
    if (budget != 0) {
      char msg[160];
      std::snprintf(msg, sizeof msg,
                    "Dut#%d found ErrorBits#%d till byte#%d (in one page), block=#%d, page =#%d\n", i,
                    counts[i], int(failWord[i]), int(b), int(p));
      h->EvtLogPost(msg);
    }
    // Failing sockets are reported one by one, since each has its own failing word; when
    // MisCompare returns false, the remaining sockets go unreported.
    if (!MisCompare(AlgorithmTypes::DEV_OP_VERIFY, uint8_t(1u << i), DeviceAddrCompute(b, p) + failWord[i],
                    0))
      return kVerifyFail;
  }
  return 0;
}

// Decides which sockets fail page p and charges their errors to the block and chip budgets, so it
// must run just once per page compare. CPU compares pass counts, and the incoming mask is then
// ignored. With null counts, mask is the sequencer's result and the error numbers are fetched from
// the hardware. Example: mask 0x01 with 3 errors, budgets page 4, block 10, chip 100: bit 0 is
// cleared, and 7 and 97 remain.
uint16_t StdNand::ProcessVerifyBitFail(uint32_t b, uint32_t p, uint16_t mask, const int* counts) {
  FlashProgAPI* h = Host();
  uint8_t sectorCounts[NANDHardwareAPI::MAX_SECTORS][4] = {};
  const bool table = m_NandAPI_p->m_BitErrTable_p != 0;
  const uint32_t mainBytes = m_PageDataWords * (m_DataWidth / 8);
  const uint32_t spareBytes = m_SpareWords * (m_DataWidth / 8);
  uint32_t e[4] = {0, 0, 0, 0};
  bool examine[4] = {false, false, false, false};
  if (counts != nullptr) {
    mask = 0;
    for (int i = 0; i < 4; ++i) {
      examine[i] = counts[i] > 0;
      e[i] = examine[i] ? uint32_t(counts[i]) : 0;
    }
  } else {
    const uint32_t status =
        m_NandAPI_p->GetBitErrStatus(sectorCounts, uint16_t(mainBytes), uint16_t(spareBytes));
    // With no bit errors on record there is nothing to weigh against a budget, so the sequencer's
    // failures stand as they came.
    if (status == 0) return mask;
    for (int i = 0; i < 4; ++i) {
      // A socket whose upper flag (bit i + 4) is set is not examined, so budgets cannot clear its
      // failure: 0x11 keeps bit 0 set.
      examine[i] = ((mask >> i) & 1) && !((mask >> (i + 4)) & 1);
      // The status packs one byte per socket when the error table is present, otherwise one
      // nibble, which limits the count to 15.
      e[i] = table ? (status >> (8 * i)) & 0xFF : (status >> (4 * i)) & 0xF;
    }
  }
  const uint32_t budget = m_ErrBitsAllowedPerPage[1];
  char msg[200];
  for (int i = 0; i < 4; ++i) {
    if (!examine[i]) continue;
    // Messages number the sockets in reverse: index 0 is printed as Skt4, index 3 as Skt1.
    const int skt = 4 - i;
    const uint32_t leftBlock = uint32_t(m_ErrBitsLeftInBlock[i]);
    const uint32_t leftChip = m_ErrBitsLeftInChip[i];
    // All three limits are tested against the values left before this page, and a count equal to
    // what is left still passes.
    const bool pageOk = e[i] <= budget, blockOk = e[i] <= leftBlock, chipOk = e[i] <= leftChip;
    if (pageOk && blockOk && chipOk) {
      ose::dbgprintf("Verify blk %d page %d - pass Skt%d (%d bit-errors)\n", int(b), int(p), skt, int(e[i]));
      mask = uint16_t(mask & ~(1u << i));
    } else {
      mask = uint16_t(mask | (1u << i));
      if (!pageOk) {
        std::snprintf(msg, sizeof msg,
                      "Verify blk %d page %d - fail Skt%d (%d bit-errors) - PageErrorBitsAllowed %d\n",
                      int(b), int(p), skt, int(e[i]), int(m_ErrBitsAllowedPerPage[0]));
        h->EvtLogPost(msg);
      }
      if (!blockOk) {
        std::snprintf(msg, sizeof msg,
                      "Verify blk %d page %d - fail Skt%d (%d bit-errors) - "
                      "m_pdwErrorBitsAllowLeftInBlock left #%d\n",
                      int(b), int(p), skt, int(e[i]), int(leftBlock));
        h->EvtLogPost(msg);
      }
      if (!chipOk) {
        std::snprintf(msg, sizeof msg,
                      "Verify blk %d page %d - fail Skt%d (%d bit-errors) - "
                      "m_pErrorBitsAllowLeftPerChip left #%d\n",
                      int(b), int(p), skt, int(e[i]), int(leftChip));
        h->EvtLogPost(msg);
      }
    }
    // Charge the page's errors once; "no limit" stays no limit and a
    // budget never wraps below zero.
    if (leftBlock != kNoBlockLimit) {
      if (leftBlock < e[i]) {
        std::snprintf(msg, sizeof msg,
                      "Verify blk %d page %d - fail Skt%d (%d bit-errors, only %d bit-errors left "
                      "allowed in this block)\n",
                      int(b), int(p), skt, int(e[i]), int(leftBlock));
        h->EvtLogPost(msg);
        // An overdrawn block budget stops at 0, so any further bit error in this block fails its
        // page too.
        m_ErrBitsLeftInBlock[i] = 0;
      } else {
        m_ErrBitsLeftInBlock[i] = int(leftBlock - e[i]);
      }
    }
    m_ErrBitsLeftInChip[i] = leftChip > e[i] ? leftChip - e[i] : 0;
    // Tallies pages by error count, for 1 to 4 errors only; the range test also keeps the index
    // within 0 to 3.
    if (e[i] >= 1 && e[i] <= 4) ++m_BitErrCount[i][e[i] - 1];
  }
  // This check comes after the budgets because it can fail a socket they have just passed: with 1
  // error allowed per sector, 2 errors in one sector fail a page whose budget is 4. For CPU counts
  // the sector table stays zero, so nothing trips here.
  if (table && m_NandAPI_p->m_ucErrBitsPerSector != 0 && mainBytes >= 512) {
    const uint32_t perSector = m_NandAPI_p->m_ucErrBitsPerSector;
    uint32_t sectors = mainBytes / 512;
    // Keeps the loop inside sectorCounts, which has MAX_SECTORS rows.
    if (sectors > uint32_t(NANDHardwareAPI::MAX_SECTORS)) sectors = NANDHardwareAPI::MAX_SECTORS;
    for (int i = 0; i < 4; ++i) {
      for (uint32_t s = 0; s < sectors; ++s) {
        if (sectorCounts[s][i] <= perSector) continue;
        mask = uint16_t(mask | (1u << i));
        std::snprintf(msg, sizeof msg,
                      "Verify blk %d page %d sector %d - fail Skt%d (%d bit-errors)- "
                      "ErrBitsAllowedPerSector %d\n",
                      int(b), int(p), int(s), 4 - i, int(sectorCounts[s][i]), int(perSector));
        h->EvtLogPost(msg);
        break;
      }
    }
  }
  return mask;
}

// ---------------------------------------------------------------------------
// Read

int StdNand::Read(ImagePageInfo& info) {
  FlashProgAPI* h = Host();
  // The sum is formed in 64 bits so that a large start plus count cannot wrap; the range is then
  // cut to the blocks the scheme reads. Start 4000 with 200 blocks and a limit of 4096 ends at
  // 4096.
  const uint64_t want = uint64_t(info.start_sector) + info.num_sectors;
  const uint64_t limit = m_bb_mgr_p->NumBlocksReadGet();
  const uint32_t end = uint32_t(want < limit ? want : limit);
  ose::dbgprintf("StdNand::Read()  blk %d to %d (paging end block is %d)\n", int(info.start_sector),
                 int(end) - 1, int(info.start_sector + info.num_sectors - 1));
  m_bReadSincePowerUp = true;
  SwitchToDie(0, nullptr);
  CE(false);
  const bus::addr_t port = m_NandAPI_p->m_SingleSktData_p;
  int result = 0;
  for (uint32_t b = info.start_sector; b < end && result == 0; ++b) {
    if (h->SysEvtChk() != 0) {
      result = AlgorithmTypes::ALG_RESULT_ABORTED;
      break;
    }
    uint32_t phys[4] = {b, b, b, b}, devBlock[4], die[4];
    BlockNumTranslate(b, phys, devBlock, die);
    // The devices' on-chip ECC as Program and Verify set it for this block.
    SetChipECC(QueryExpOnChipECCState(int(b)));
    for (uint32_t d = 0; d < DieCount() && result == 0; ++d) {
      if (!CheckDieExist(d, die) || !SwitchToDie(d, die)) continue;
      // Sockets that have no place for the block sit it out; a block no
      // socket has a place for is not read.
      if (!BlockSocketsInside(devBlock)) continue;
      for (uint32_t p = 0; p < m_PagesPerBlock && result == 0; ++p) {
        uint8_t* buf = nullptr;
        const uint32_t words = m_bb_mgr_p->NumWordsReadPerPageGet(b, p);
        m_bb_mgr_p->PageDataGetRead(b, p, buf, info);
        // A page for which the scheme hands out no buffer is skipped without touching the device.
        if (buf == nullptr) continue;
        // Mode 1 is set for the command and address, mode 2 for the data taken from the
        // single-socket port; the switch has to be repeated for each page.
        h->SktModeSet(1);
        if (PageReadStart(b, devBlock, p) != 0) {
          result = kReadFail;
        } else {
          h->SktModeSet(2);
          if (m_DataWidth == 16) {
            for (uint32_t k = 0; k < words; ++k) {
              const uint16_t v = bus::read16(port);
              // High byte first, the same order in which the compares build their expected words,
              // so 0x1234 is stored as 0x12, 0x34.
              buf[2 * k] = uint8_t(v >> 8);
              buf[2 * k + 1] = uint8_t(v & 0xFF);
            }
          } else {
            for (uint32_t k = 0; k < words; ++k) buf[k] = uint8_t(bus::read16(port) & 0xFF);
          }
        }
      }
    }
    // Undoes the socket and die selection of this block, also after a failed page, so the next
    // block does not start with sockets still switched off.
    if (m_DutsOff != 0 || DieCount() > 1) SetDutsState(0xFF);
  }
  if (result == 0 && m_pOTPInfo != nullptr) result = ReadOTP(info);
  h->SktModeSet(1);
  // The reset runs whatever happened before, and its failure replaces any earlier result, an abort
  // included.
  if (ResetDevice() != 0) result = kReadFail;
  h->SktModeSet(2);
  // The scheme is told of new image data only when every step, the final reset included,
  // succeeded.
  if (result == 0) m_bb_mgr_p->NewImageDataNotify();
  return result;
}
