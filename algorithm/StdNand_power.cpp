// StdNand: power sequencing, resets, busy waits, dies and sockets.
#include <cstdio>
#include <cstring>

#include "algorithm/DevFlags.h"
#include "algorithm/NandCommands.h"
#include "algorithm/StdNand.h"
#include "platform/LM_Phapi.h"
#include "platform/ose.h"

namespace {
// Socket adapters on which pin 179 is left alone.
bool KeepsPin179(uint32_t adapter) { return adapter == 318 || adapter == 7742; }
// The pin is held at 0 before the supplies rise and again before they fall, and SetUpPostPowerUp
// raises it in between, so that the devices refuse program and erase cycles while VCC is ramping.
constexpr uint32_t kPinWriteProtect = 12;
constexpr uint32_t kPin179 = 179;
}  // namespace

// ---------------------------------------------------------------------------
// Device access helpers

void StdNand::CE(bool high) { m_NandAPI_p->PinSet(m_pinCE, high ? PIN_LEVEL_E(1) : PIN_LEVEL_E(0)); }

// Ends with CE low, so the devices are selected afterwards and the next command follows a fresh
// falling edge.
void StdNand::CEPulse() {
  CE(true);
  CE(false);
}

void StdNand::GangWrite(uint16_t v) { bus::write16(m_gang_addr0, v); }
// When comparing, the low four bits hold one mismatch flag per DUT, judged against the data and
// mask registers below. A bit set in the mask takes that data bit out of the comparison.
uint16_t StdNand::GangRead() { return bus::read16(m_gang_addr0); }
void StdNand::CmpDataSet(uint16_t v) { bus::write16(m_cmp_data_addr, v); }
void StdNand::CmpMaskSet(uint16_t v) { bus::write16(m_cmp_mask_addr, v); }
uint16_t StdNand::CmpMaskGet() { return bus::read16(m_cmp_mask_addr); }
uint16_t StdNand::CmpDataGet() { return bus::read16(m_cmp_data_addr); }

// CLE is high for this one write cycle. Left high, the address or data cycles that follow would be
// latched as commands.
void StdNand::Cmd(uint8_t c) {
  m_NandAPI_p->SetCLE(true);
  GangWrite(c);
  m_NandAPI_p->SetCLE(false);
}

void StdNand::Addr(uint8_t a) {
  m_NandAPI_p->SetALE(true);
  GangWrite(a);
  m_NandAPI_p->SetALE(false);
}

uint32_t StdNand::ActiveDuts() const { return ActiveDUTMaskGet() & 0xF; }

// Callers pair DUT bit d with socket 4 - d, so bit 0 is socket 4 and bit 3 is socket 1. Numbers
// above 4 become 0.
int StdNand::GetSocketEnumFromWord(uint16_t socket) { return socket <= 4 ? socket : 0; }

// ---------------------------------------------------------------------------
// Power-up

void StdNand::PowerUp() {
  ose::dbgprintf("StdNand::PowerUp()\n");
  SetUpPrePowerUp();
  FlashProgAPI* h = Host();
  if (m_parms_p->reserved4 & devflag::R4_VIH_BEFORE_VCC) {
    h->VihSet(m_parms_p->voltage_vih, false);
    h->VccSet(m_parms_p->voltage_vcc, false);
  } else {
    h->VccSet(m_parms_p->voltage_vcc, false);
    h->VihSet(m_parms_p->voltage_vih, false);
  }
  h->VppSet(m_parms_p->voltage_vpp, true);
  SetUpPostPowerUp();
}

void StdNand::SetUpPrePowerUp() {
  ose::dbgprintf("StdNand::SetUpPrePowerUp\n");
  FlashProgAPI* h = Host();
  // Arms the first-operation bits for this power cycle. Program tests bit 0 and clears it once it
  // has run through.
  m_PowerUpFirstOpFlags = 0xFF;
  // SetDutsState re-enables a DUT only when its bit is set here, so a stale bit could switch on a
  // socket that this power cycle did not turn off.
  m_DutsOff = 0;
  m_OnChipECCState = 0xF0;
  for (int d = 0; d < 4; ++d) {
    m_ErrBitsLeftInBlock[d] = -1;
    m_ErrBitsLeftInChip[d] = m_ErrBitsAllowedPerChip;
    for (int k = 0; k < 4; ++k) m_BitErrCount[d][k] = 0;
  }
  // Both maps hold one byte per device block, with bit d standing for DUT d. The primary map takes
  // the scan at power-up, the secondary one the scan at power-down.
  std::memset(m_PrimaryBadBlockInfo_p, 0, m_DevBlocks);
  std::memset(m_SecondaryBadBlockInfo_p, 0, m_DevBlocks);
  InitSequencerAndPins();
  if (h->IsPinAvailable(m_pinSE)) h->PinSet(m_pinSE, 0, 0, 0);
  h->PinSet(kPinWriteProtect, 0, 0, 0);
  if (!KeepsPin179(m_parms_p->adapter_id)) h->PinSet(kPin179, 0, 0, 0);
  CE(true);
}

void StdNand::SetUpPostPowerUp() {
  ose::dbgprintf("StdNand::SetUpPostPowerUp\n");
  FlashProgAPI* h = Host();
  Spin(10000);
  SwitchToDie(0, nullptr);
  h->PinSet(kPinWriteProtect, 1, 0, 0);
  if (!KeepsPin179(m_parms_p->adapter_id)) h->PinSet(kPin179, 0, 0, 0);
  CE(true);
  h->DeviceReadySet(true);
  ose::delay(10);

  if (ResetDevice() != 0) Fail(ERR_CONFIG, LM_HERE, "Unknown error calling ResetDie");

  if (!m_bSafetyIDCheckClosed) {
    m_IDFailMask = 0;
    IDCheckLoop(256);
    {
      // A socket that failed a safety check must not go on as if it had
      // passed, even when the host let it stay in the job.
      const uint8_t stillOn = uint8_t(m_IDFailMask & ActiveDuts());
      // These sockets go off without a bit in m_DutsOff, so a later SetDutsState, for instance in
      // a die switch, does not bring them back.
      for (int d = 0; d < 4; ++d) {
        if (!(stillOn & (1u << d))) continue;
        char msg[96];
        std::snprintf(msg, sizeof msg, "Skt%d failed the safety ID check and is switched off\n", 4 - d);
        h->EvtLogPost(msg);
        h->SocketStateSet(4, GetSocketEnumFromWord(uint16_t(4 - d)));
      }
    }
  }

  m_bb_mgr_p->ResetVariantBeforeBBScan();
  if (BadBlockMemUpdate(m_PrimaryBadBlockInfo_p) != 0)
    Fail(ERR_CONFIG, LM_HERE, "Unknown error calling BadBlockMemUpdate");

  for (int d = 0; d < 4; ++d) {
    // A DUT that gets no list keeps a null pointer, which AddNewBadBlocksToTable skips.
    m_BlocksToMarkCount[d] = 0;
    m_BlocksToMarkList[d] = nullptr;
  }
  std::memset(m_MarkPage_p, 0xFF, m_PageBytes);
  m_MarkPagesToWrite = 0;
  m_BlocksToMarkResult = m_bb_mgr_p->GetBlocksToMarkBad(m_BlocksToMarkCount, m_BlocksToMarkList, m_MarkPage_p,
                                                        &m_MarkPagesToWrite);
  if (m_BlocksToMarkResult != 2) {
    // PowerDown releases the copy, so powering up again without it stops here instead of losing
    // the earlier allocation.
    if (m_PowerUpMapCopy_p != nullptr) Fail(ERR_CONFIG, LM_HERE, "Memory Leak Detected");
    m_PowerUpMapCopy_p = new uint8_t[m_DevBlocks];
    // Keeps the map as scanned, because the next step merges in blocks that may not carry a mark
    // on the device yet.
    std::memcpy(m_PowerUpMapCopy_p, m_PrimaryBadBlockInfo_p, m_DevBlocks);
    AddNewBadBlocksToTable(m_PrimaryBadBlockInfo_p);
  }

  m_bb_mgr_p->NewDevicesNotify();
  for (uint32_t b = 0; b < m_DevBlocks; ++b) {
    if (m_PrimaryBadBlockInfo_p[b] == 0) continue;
    if (m_bb_mgr_p->ReportBadBlock(m_PrimaryBadBlockInfo_p[b], b) != 0) {
      Fail(ERR_CONFIG, LM_HERE, "Unknown error calling ReportBadBlock");
    }
  }
  m_bb_mgr_p->ReportBackBadBlock(m_PrimaryBadBlockInfo_p);
  m_bb_mgr_p->PostBadBlockInfo();
  if (m_bb_mgr_p->BadBlocksReadNotify())
    Fail(ERR_CONFIG, LM_HERE, "unexpected number or position of bad blocks see eventlog");

  if (ResetDevice() != 0) Fail(ERR_CONFIG, LM_HERE, "Unknown error calling ResetDie");
  PreProgVeriBlocksFlagRestore();
}

// ---------------------------------------------------------------------------
// Power-down

void StdNand::PowerDown() {
  ose::dbgprintf("StdNand::PowerDown()\n");
  FlashProgAPI* h = Host();
  uint32_t v = 0;
  if (SFGet("Debug Messages in Eventlog", &v) && v != 0) {
    for (int d = 0; d < 4; ++d) {
      char msg[96];
      std::snprintf(msg, sizeof msg, "BitErrors Skt%d-> 1:%03d 2:%03d 3:%03d 4:%03d\n", 4 - d,
                    int(m_BitErrCount[d][0]), int(m_BitErrCount[d][1]), int(m_BitErrCount[d][2]),
                    int(m_BitErrCount[d][3]));
      h->EvtLogPost(msg);
    }
  }
  SwitchToDie(0, nullptr);
  ResetDevice();

  uint8_t changed = 0;
  // The second scan is skipped when a system event is pending, and the two maps are then not
  // compared.
  if (m_bCheckBBMarkInDataFile && h->SysEvtChk() == 0) {
    if (BadBlockMemUpdate(m_SecondaryBadBlockInfo_p) == 0) {
      // The primary map already contains the blocks to be marked. Merging them here too keeps them
      // from showing up as differences below; with result 2 nothing was merged at power-up.
      if (m_BlocksToMarkResult == 1 || (m_BlocksToMarkResult != 2 && m_bReadSincePowerUp))
        AddNewBadBlocksToTable(m_SecondaryBadBlockInfo_p);
      m_bReadSincePowerUp = false;
      const uint8_t active = uint8_t(ActiveDuts());
      for (uint32_t b = 0; b < m_DevBlocks; ++b) {
        // Only sockets still active count. With 0x3 before, 0x1 now and 0xF active, the difference
        // is 0x2, so DUT 1 is reported.
        const uint8_t diff = uint8_t((m_PrimaryBadBlockInfo_p[b] ^ m_SecondaryBadBlockInfo_p[b]) & active);
        if (diff == 0) continue;
        char msg[120];
        std::snprintf(msg, sizeof msg, "Inconsistent Bad Block Info: Block %d was 0x%X, now it's 0x%X\n",
                      int(b), unsigned(m_PrimaryBadBlockInfo_p[b]), unsigned(m_SecondaryBadBlockInfo_p[b]));
        h->EvtLogPost(msg);
        changed |= diff;
      }
    }
  }
  if (changed != 0) MisCompare(AlgorithmTypes::DEV_OP_ACCESS, changed, 0, 0);

  std::memset(m_PrimaryBadBlockInfo_p, 0, m_DevBlocks);
  std::memset(m_SecondaryBadBlockInfo_p, 0, m_DevBlocks);
  // The pointer must be null again, since SetUpPostPowerUp treats a leftover copy as an error.
  delete[] m_PowerUpMapCopy_p;
  m_PowerUpMapCopy_p = nullptr;
  std::memset(m_MarkPage_p, 0xFF, m_PageBytes);
  m_bb_mgr_p->CleanUpGetBlocksToMarkBad(m_BlocksToMarkCount, m_BlocksToMarkList);

  // Deselect and write-protect the devices while they still have power; once VCC falls, stray
  // levels on the bus could otherwise be taken as commands.
  CE(true);
  h->PinSet(kPinWriteProtect, 0, 0, 0);
  Spin(1000);
  h->DeviceReadySet(false);
  h->VccSet(0, false);
  h->VppSet(0, false);
  h->VihSet(0, true);
  if (m_NandAPI_p->SpeedUpInstalled()) m_NandAPI_p->VZ_Reset();
}

// ---------------------------------------------------------------------------
// Resets and busy waits

int StdNand::ResetDevice() {
  bool failed = false;
  // Stops at the first die that fails. Either way die 0 is selected again and CE ends high, so a
  // caller that goes on with bus cycles has to pull CE low itself, as Program does.
  for (uint32_t d = 0; d < DieCount() && !failed; ++d) {
    SwitchToDie(d, nullptr);
    failed = ResetDie() != 0;
  }
  SwitchToDie(0, nullptr);
  CE(true);
  return failed ? 1 : 0;
}

int StdNand::ResetDie() {
  CEPulse();
  Cmd(nandcmd::RESET);
  if (BusyWait(int(m_ResetPolls), AlgorithmTypes::DEV_OP_ACCESS, 0, true) != 0) return 1;
  uint32_t devBlock[4] = {0, 0, 0, 0};
  // The status poll leaves the device putting out status, so a read of block 0, page 0 brings it
  // back to data output.
  int result = BlkAddSet(nandcmd::READ, true, 0, devBlock, 0, m_read_timeout, false) != 0 ? 1 : 0;
  CE(true);
  return result;
}

int StdNand::BusyWait(int polls, DEV_OP_E op, int address, bool report) {
  // A poll count of zero or less means no wait at all and counts as success.
  if (polls <= 0) return 0;
  CmpDataSet(m_ReadyBit);
  // Only the ready bit takes part in the comparison. With a ready bit of 0x40 the mask is 0xFFBF,
  // and a DUT reports a mismatch as long as its bit 6 is low.
  CmpMaskSet(uint16_t(~m_ReadyBit));
  Cmd(nandcmd::READ_STATUS);
  uint8_t busy = 0;
  for (int i = 0; i < polls; ++i) {
    busy = uint8_t(GangRead() & 0xF);
    if (busy == 0) return 0;
    if (m_parms_p->reserved4 & devflag::R4_REPEAT_STATUS_AND_ID) Cmd(nandcmd::READ_STATUS);
    Spin(10);
  }
  // After a timeout the result is 1 only if reporting was asked for and MisCompare returned false;
  // otherwise the caller sees 0 and carries on.
  if (report && !MisCompare(op, busy, uint32_t(address), 0)) return 1;
  return 0;
}

// ---------------------------------------------------------------------------
// Dies and sockets

int StdNand::SwitchToDie(uint32_t die, uint32_t* dieOfDut) {
  if (DieCount() < 2 || m_DieInfo_p == nullptr) return 1;
  // CE() drives the pin in m_pinCE, so the old die must be deselected before that field changes,
  // or two dies would share the bus.
  CE(true);
  uint32_t mask = 0;
  if (dieOfDut == nullptr) {
    mask = 0xF;
  } else {
    for (int d = 0; d < 4; ++d)
      if (dieOfDut[d] == die) mask |= 1u << d;
  }
  // With no socket left on, the old CE pin and device ID stay in place and CE remains high.
  if (SetDutsState(mask) == 0) return 0;
  m_pinCE = m_DieInfo_p[die].ce_pin;
  CE(false);
  m_parms_p->device_id = m_DieInfo_p[die].device_id;
  return 1;
}

bool StdNand::CheckDieExist(uint32_t die, uint32_t* dieOfDut) {
  if (DieCount() < 2 || dieOfDut == nullptr) return true;
  for (int d = 0; d < 4; ++d)
    if (dieOfDut[d] == die) return true;
  return false;
}

int StdNand::SetDutsState(uint32_t dutMask) {
  FlashProgAPI* h = Host();
  if (m_parms_p->reserved3 & devflag::R3_IDLE_DATA_BEFORE_SWITCH) GangWrite(0xFF);
  const uint32_t active = ActiveDuts();
  int count = 0;
  for (int d = 0; d < 4; ++d)
    if (active & (1u << d)) ++count;
  for (int d = 0; d < 4; ++d) {
    const uint32_t bit = 1u << d;
    const int socket = GetSocketEnumFromWord(uint16_t(4 - d));
    // A DUT is switched on only if this method switched it off before. Sockets turned off
    // elsewhere stay off, even when the mask asks for them.
    if ((dutMask & bit) && !(active & bit) && (m_DutsOff & bit)) {
      h->SocketStateSet(1, socket);
      m_DutsOff = uint8_t(m_DutsOff & ~bit);
      ++count;
      if (m_bLegacyPinAdapter) CE(false);
    } else if (!(dutMask & bit) && (active & bit)) {
      h->SocketStateSet(4, socket);
      m_DutsOff = uint8_t(m_DutsOff | bit);
      --count;
      if (m_bLegacyPinAdapter) CEPulse();
    }
  }
  return count > 0 ? 1 : 0;
}

// Leaves m_DutsOff alone, so wasOn is the only record of what was switched off here; the caller
// must hand the same array to EnableDutsExcept.
void StdNand::DisableAllDutsExcept(int dut, bool wasOn[4]) {
  FlashProgAPI* h = Host();
  for (int d = 0; d < 4; ++d) {
    wasOn[d] = false;
    if (d == dut) continue;
    if (h->SocketStateGet(4 - d) == 1) {
      h->SocketStateSet(4, 4 - d);
      wasOn[d] = true;
    }
  }
}

void StdNand::EnableDutsExcept(int dut, bool wasOn[4]) {
  FlashProgAPI* h = Host();
  for (int d = 0; d < 4; ++d)
    if (d != dut && wasOn[d]) h->SocketStateSet(1, 4 - d);
}
