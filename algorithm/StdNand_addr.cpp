// StdNand: block addressing, address cycles and the page-program
// primitives; socket selection per page and failure reports.
#include <cstdio>

#include "algorithm/DevFlags.h"
#include "algorithm/NandCommands.h"
#include "algorithm/StdNand.h"
#include "platform/LM_Phapi.h"
#include "platform/ose.h"

// ---------------------------------------------------------------------------
// Block translation

int StdNand::BlockNumTranslate(uint32_t block, uint32_t* phys, uint32_t* devBlock, uint32_t* die) {
  const bool inRange = m_bb_mgr_p != nullptr &&
                       (m_bb_mgr_p->NumBlocksProgGet() > block || m_bb_mgr_p->NumBlocksReadGet() > block);
  uint32_t values[4];
  for (int i = 0; i < 4; ++i) {
    values[i] = (phys != nullptr && !inRange) ? phys[i] : block;
    devBlock[i] = values[i];
    if (phys != nullptr) phys[i] = values[i];
    if (die != nullptr) die[i] = 0;
  }
  if (phys != nullptr && inRange) m_bb_mgr_p->BlockNumTranslate(block, values);
  const bool dieRelative = (m_parms_p->reserved4 & devflag::R4_DIE_RELATIVE_BLOCKS) != 0;
  for (int i = 0; i < 4; ++i) {
    if (phys != nullptr) phys[i] = values[i];
    devBlock[i] = values[i];
    if (m_DieInfo_p == nullptr) continue;
    for (uint32_t d = 0; d < DieCount(); ++d) {
      if (m_DieInfo_p[d].first_block <= values[i] && values[i] <= m_DieInfo_p[d].last_block) {
        if (die != nullptr) die[i] = d;
        devBlock[i] = dieRelative ? values[i] - m_DieInfo_p[d].first_block : values[i];
        break;
      }
    }
  }
  return 1;
}

uint8_t StdNand::DutsOutsideDevice(const uint32_t* block) {
  uint8_t m = 0;
  const uint32_t active = ActiveDuts();
  for (int i = 0; i < 4; ++i)
    if ((active & (1u << i)) && block[i] >= m_DevBlocks) m = uint8_t(m | (1u << i));
  return m;
}

bool StdNand::BlockSocketsInside(const uint32_t* devBlock) {
  const uint8_t outside = DutsOutsideDevice(devBlock);
  if (outside == 0) return true;
  const uint32_t keep = ActiveDuts() & ~uint32_t(outside);
  if (keep == 0) return false;
  return SetDutsState(keep) != 0;
}

bool StdNand::ReportOutsideDevice(DEV_OP_E op, uint8_t mask, uint32_t block) {
  if (mask == 0) return true;
  for (int d = 0; d < 4; ++d) {
    if (!(mask & (1u << d))) continue;
    char msg[100];
    std::snprintf(msg, sizeof msg, "Skt%d: block %u is mapped outside the device\n", 4 - d, unsigned(block));
    Host()->EvtLogPost(msg);
  }
  return MisCompare(op, mask, DeviceAddrCompute(block, 0), 0);
}

// ---------------------------------------------------------------------------
// Address cycles

int StdNand::AddrCycleCount() const {
  switch (m_AleStyle) {
    case 0:
      return 3;
    case 1:
    case 2:
    case 4:
      return 4;
    case 3:
    case 5:
    case 6:
    case 7:
      return 5;
    default:
      return 0;
  }
}

void StdNand::AddrCycles(uint32_t column, const uint32_t* devBlock, uint32_t page, bool rowOnly) {
  const int cycles = AddrCycleCount();
  if (cycles == 0) return;
  const bool oneColumn = m_AleStyle == 0 || m_AleStyle == 1;
  uint16_t bytes[6][4];
  for (int i = 0; i < 4; ++i) {
    const uint32_t row = devBlock[i] * m_PagesPerBlock + (page & 0xFFFF);
    int k = 0;
    bytes[k++][i] = uint16_t(column & 0xFF);
    if (!oneColumn) bytes[k++][i] = uint16_t((column >> 8) & 0xFF);
    bytes[k++][i] = uint16_t(row & 0xFF);
    bytes[k++][i] = uint16_t((row >> 8) & 0xFF);
    bytes[k++][i] = uint16_t((row >> 16) & 0xFF);
    if (!oneColumn) bytes[k++][i] = uint16_t((row >> 24) & 0xFF);
  }
  const int first = rowOnly ? (oneColumn ? 1 : 2) : 0;
  for (int c = first; c < cycles; ++c) {
    // With devflag::R2_MASK_IRQ_ADDR the controller masks interrupts around each
    // cycle; the simulated controller has none to mask.
    m_NandAPI_p->AddrWriteSet(bytes[c]);
  }
}

int StdNand::BlkAddSet(uint8_t cmd, bool confirm, uint32_t block, uint32_t* devBlock, uint32_t page,
                       uint32_t busyPolls, bool rowOnly) {
  if (AddrCycleCount() == 0) return 0;
  const int address = int(DeviceAddrCompute(block, page));
  if (BusyWait(int(busyPolls), AlgorithmTypes::DEV_OP_ACCESS, address, true) != 0) return 1;
  // No block outside the device is ever addressed: its row would fold onto
  // another block.  Such sockets sit this step out.
  const uint8_t outside = DutsOutsideDevice(devBlock);
  if (outside != 0) {
    ose::dbgprintf("StdNand::BlkAddSet(): block %u outside the device on DUT mask 0x%X\n", unsigned(block),
                   unsigned(outside));
    if (SetDutsState(~uint32_t(outside) & ActiveDuts() & 0xF) == 0) return 1;
  }
  if ((m_bResetBeforeProg && cmd == 0x80) || (m_bResetBeforeRead && (cmd == 0x00 || cmd == 0x30))) {
    CEPulse();
    Cmd(nandcmd::RESET);
    if (BusyWait(int(m_ResetPolls), AlgorithmTypes::DEV_OP_ACCESS, address, true) != 0) return 1;
  }
  if (cmd == 0x80) {
    m_LastProgBlock = block;
    m_LastProgPage = page;
  }
  Cmd(cmd);
  if (m_parms_p->reserved2 & devflag::R2_CE_PULSE_AFTER_CMD) CEPulse();
  AddrCycles(0, devBlock, page, rowOnly);
  if (confirm) {
    if (BusyWait(int(busyPolls), AlgorithmTypes::DEV_OP_ACCESS, address, true) != 0) return 1;
    Cmd(cmd);
  }
  return 0;
}

int StdNand::BlkAddSet(uint8_t cmd, bool confirm, uint32_t block, uint32_t page, uint32_t busyPolls,
                       bool rowOnly) {
  uint32_t phys[4] = {block, block, block, block};
  uint32_t devBlock[4];
  BlockNumTranslate(block, phys, devBlock, nullptr);
  return BlkAddSet(cmd, confirm, block, devBlock, page, busyPolls, rowOnly);
}

void StdNand::GenerateDevAddr(const uint32_t* devBlock, uint32_t page, uint32_t* record) {
  if (m_AleStyle > 7) return;
  const int firstRow = (m_AleStyle == 0 || m_AleStyle == 1) ? 1 : 2;
  for (int w = 0; w < 5; ++w) record[w] = 0;
  for (int i = 0; i < 4; ++i) {
    const uint32_t row = page + devBlock[i] * m_PagesPerBlock;
    for (int k = 0; k < 3; ++k) record[firstRow + k] |= ((row >> (8 * k)) & 0xFF) << (8 * i);
  }
}

// ---------------------------------------------------------------------------
// Page data

void StdNand::PageProgramGang(const uint8_t* data, uint32_t words) {
  if (m_DataWidth == 16) {
    // Word j of the page is bytes 2j (high) and 2j + 1 (low).
    for (uint32_t j = 0; j < words; ++j) GangWrite(uint16_t((uint16_t(data[2 * j]) << 8) | data[2 * j + 1]));
    return;
  }
  // devflag::R2_MASK_IRQ_DATA masks interrupts here on the controller.
  m_NandAPI_p->DataWriteBuff8(const_cast<uint8_t*>(data), words);
}

void StdNand::PageProgramSet(uint8_t* const* data, uint32_t words) {
  for (uint32_t j = 0; j < words; ++j) {
    for (int i = 0; i < 4; ++i) {
      uint16_t v = m_DataWidth == 16 ? 0xFFFF : 0xFF;
      if (data[i] != nullptr)
        v = m_DataWidth == 16 ? uint16_t((uint16_t(data[i][2 * j]) << 8) | data[i][2 * j + 1]) : data[i][j];
      bus::write16(m_DutDrivePort[i], v);
    }
    const uint16_t saved = bus::read16(m_DutOverridePort);
    bus::write16(m_DutOverridePort, 0xFFFF);
    GangWrite(0);
    bus::write16(m_DutOverridePort, saved);
    for (int i = 0; i < 4; ++i) bus::write16(m_DutDrivePort[i], 0);
  }
}

int StdNand::PageProgramDut(int dut, uint32_t block, uint32_t* devBlock, uint32_t page, const uint8_t* data,
                            uint32_t words) {
  FlashProgAPI* h = Host();
  bool wasOn[4];
  CE(true);
  DisableAllDutsExcept(dut, wasOn);
  CEPulse();
  int result = 0;
  if (BlkAddSet(nandcmd::PROGRAM, false, block, devBlock, page, m_parms_p->status_polls, false) != 0) {
    result = 2;
  } else if (h->SysEvtChk() != 0) {
    result = 1;
  } else {
    PageProgramGang(data, words);
    Cmd(nandcmd::PROGRAM_CONFIRM);
    Spin(10);
    BusyWait(int(m_parms_p->status_polls), AlgorithmTypes::DEV_OP_PROGRAM,
             int(DeviceAddrCompute(block, page)), false);
  }
  EnableDutsExcept(dut, wasOn);
  CEPulse();
  return result;
}

// ---------------------------------------------------------------------------
// Program status

int StdNand::GetProgResult(uint32_t block, uint32_t* devBlock, uint32_t page) {
  (void)devBlock;
  const uint16_t cmpData = uint16_t(m_ReadyBit | nandcmd::STATUS_NOT_PROTECTED);
  CmpDataSet(cmpData);
  CmpMaskSet(uint16_t(~(m_ReadyBit | nandcmd::STATUS_NOT_PROTECTED | nandcmd::STATUS_FAIL)));
  uint8_t mask = 0;
  // The sequencer's result belongs to the page the sequencer programmed;
  // a page the CPU programmed has its status in the devices (the result
  // register may still hold an earlier sequencer operation's result).
  const bool sequencerPage =
      m_bSMProgPending && !(m_parms_p->reserved4 & devflag::R4_CPU_ONLY) && m_NandAPI_p->SpeedUpInstalled();
  m_bSMProgPending = false;
  if (!sequencerPage) {
    Spin(m_uSdelayBusyPoll * 10);
    Cmd(nandcmd::READ_STATUS);
    for (uint32_t i = 0; i < m_parms_p->status_polls; ++i) {
      mask = uint8_t(GangRead() & 0xF);
      if (mask == 0) return 0;
      if (m_parms_p->reserved4 & devflag::R4_REPEAT_STATUS_AND_ID) Cmd(nandcmd::READ_STATUS);
      Spin(10);
    }
  } else {
    // Failed and timed-out sockets alike, as a socket mask.
    uint8_t r = m_NandAPI_p->SM_ProgData_GetResult();
    if (r != 0 && m_bVerifyAfterProg) r = SMProgramVerifyBudget(m_LastProgBlock, m_LastProgPage, r);
    mask = NANDHardwareAPI::ResultSockets(r);
    if (mask == 0) return 0;
  }
  // The status belongs to the page programmed last; report that page.
  const uint32_t failBlock = m_LastProgBlock;
  const uint32_t failPage = m_LastProgPage;
  (void)block;
  (void)page;
  ose::dbgprintf("Program fail, log_blk %d, page %d\n", int(failBlock), int(failPage));
  return MisCompare(AlgorithmTypes::DEV_OP_PROGRAM, mask, DeviceAddrCompute(failBlock, failPage),
                    CmpDataGet())
             ? 0
             : AlgorithmTypes::ALG_RESULT_PROGRAM_FAIL;
}

int StdNand::ProgStatusCheck() {
  Cmd(nandcmd::READ_STATUS);
  const uint16_t cmpData = uint16_t(m_ReadyBit | nandcmd::STATUS_NOT_PROTECTED);
  CmpDataSet(cmpData);
  CmpMaskSet(uint16_t(~(m_ReadyBit | nandcmd::STATUS_NOT_PROTECTED | nandcmd::STATUS_FAIL)));
  uint8_t mask = 0;
  for (uint32_t i = 0; i < m_parms_p->status_polls; ++i) {
    mask = uint8_t(GangRead() & 0xF);
    if (mask == 0) return 0;
    if (m_parms_p->reserved4 & devflag::R4_REPEAT_STATUS_AND_ID) Cmd(nandcmd::READ_STATUS);
    Spin(10);
  }
  return MisCompare(AlgorithmTypes::DEV_OP_PROGRAM, uint8_t(mask & 0xFF),
                    DeviceAddrCompute(m_LastProgBlock, m_LastProgPage), CmpDataGet())
             ? 0
             : AlgorithmTypes::ALG_RESULT_PROGRAM_FAIL;
}

// ---------------------------------------------------------------------------
// Sockets of a page, per-DUT registers, failure reports

uint8_t StdNand::CheckDutlife(BadBlockMgr::DATA_MODE_E mode, uint8_t** bufs) {
  if (mode == BadBlockMgr::DM_IMAGE_PAGE) return bufs[0] != nullptr ? 0xFF : 0;
  int present = 0;
  uint8_t without = 0;
  for (int i = 0; i < 4; ++i) {
    if (bufs[i] != nullptr)
      ++present;
    else
      without = uint8_t(without | (1u << i));
  }
  if (present == 4) return 0xFF;
  if (present == 0) return 0;
  const uint8_t active = uint8_t(ActiveDuts());
  const uint8_t m = uint8_t(active & ~without);
  return m == active ? 0xFF : m;
}

void StdNand::GetDutsValue(uint16_t values[4]) {
  for (int i = 0; i < 4; ++i) values[i] = bus::read16(m_DutDataPort[i]);
}

bool StdNand::MisCompare(DEV_OP_E op, uint8_t mask, uint32_t address, uint16_t value) {
  if (mask == 0) return m_DutsOff != 0;
  theLM_Phapi.SocketFailStatusSet(op, mask, address);
  // The host's answer stands: a failed socket is never turned into success.
  return Host()->SocketFailNotify(op, mask, address, value);
}
