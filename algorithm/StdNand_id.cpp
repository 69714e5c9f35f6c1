// StdNand: ID check of the devices in all sockets.
#include <string>

#include "algorithm/DevFlags.h"
#include "algorithm/NandCommands.h"
#include "algorithm/StdNand.h"
#include "platform/LM_Phapi.h"
#include "platform/ose.h"

// Reads the ID bytes in device order on the selected die, so the compares must keep this order:
// manufacturer, device, then the extra IDs. A prefix marks a loop test, which leaves out the extra
// IDs and logs the failing sockets.
bool StdNand::IDCheckNoDieSwitch(const char* prefix) {
  CE(false);
  if (m_parms_p->reserved4 & devflag::R4_REPEAT_STATUS_AND_ID) {
    Cmd(nandcmd::READ_ID);
    Addr(0x00);
  }
  Cmd(nandcmd::READ_ID);
  Addr(0x00);
  const bool lowByteOnly = (m_parms_p->reserved2 & devflag::R2_ID_LOW_BYTE_ONLY) != 0;
  CmpMaskSet(lowByteOnly ? 0xFF00 : m_DefaultMarkMask);

  bool result = true;
  uint8_t failed = 0;
  const uint16_t manufacturer = m_parms_p->manufacturer_id;
  CmpDataSet(manufacturer);
  uint8_t m = uint8_t(GangRead() & 0xF);
  if (m != 0) {
    // Kept even when MisCompare lets the check go on, so the log line and m_IDFailMask name every
    // socket that differed.
    failed |= m;
    if (!MisCompare(AlgorithmTypes::DEV_OP_IDCHECK, m, 0, manufacturer)) result = false;
  }
  if (result) {
    const uint16_t device = m_parms_p->device_id;
    CmpDataSet(device);
    m = uint8_t(GangRead() & 0xF);
    if (m != 0) {
      failed |= m;
      if (!MisCompare(AlgorithmTypes::DEV_OP_IDCHECK, m, 1, device)) result = false;
    }
  }
  if (prefix == nullptr) {
    for (uint32_t i = 0; result && i < m_ExtraIDCount; ++i) {
      CmpDataSet(m_ExtraIDs[i]);
      m = uint8_t(GangRead() & 0xF);
      if (m != 0) {
        failed |= m;
        if (!MisCompare(AlgorithmTypes::DEV_OP_IDCHECK, m, 0xED00 + i, m_ExtraIDs[i])) result = false;
      }
    }
  }
  m_IDFailMask = uint8_t(m_IDFailMask | failed);
  if (prefix != nullptr && failed != 0) {
    std::string line = prefix;
    // Counts down so that socket numbers rise: a mask of 0b0101 adds "2, 4, " to the line.
    for (int d = 3; d >= 0; --d)
      if (failed & (1u << d)) line += std::to_string(4 - d) + ", ";
    Host()->EvtLogPost(line.c_str());
  }
  // The compare mask outlasts this call, so the narrowed one must not be left for the next read.
  if (lowByteOnly) CmpMaskSet(m_DefaultMarkMask);
  return result;
}

// Returns 1 for a match on every die and a good final reset, and 0 otherwise, the reverse of the
// result codes used by erase and program.
int StdNand::IDCheck() {
  ose::dbgprintf("StdNand::IDCheck()\n");
  SwitchToDie(0, nullptr);
  for (uint32_t d = 0; d < DieCount(); ++d) {
    SwitchToDie(d, nullptr);
    if (!IDCheckNoDieSwitch(nullptr)) return 0;
  }
  return ResetDevice() == 0 ? 1 : 0;
}

bool StdNand::IDCheckLoop(int count) {
  SwitchToDie(0, nullptr);
  CmpMaskSet(m_DefaultMarkMask);
  bool ok = true;
  for (uint32_t d = 0; d < DieCount() && ok; ++d) {
    SwitchToDie(d, nullptr);
    for (int i = 0; i < count && ok; ++i) {
      ok = IDCheckNoDieSwitch("StdNand::IDCheckLoop(): failed on socket(s): ");
      if (ok && (m_parms_p->reserved3 & devflag::R3_RESET_AFTER_ID_CHECK)) ok = ResetDie() == 0;
      CE(true);
    }
  }
  // Chip enable is released and the devices are reset after a failed loop too; a failed reset
  // alone makes the test fail.
  CE(true);
  const bool resetOk = ResetDevice() == 0;
  return ok && resetOk;
}
