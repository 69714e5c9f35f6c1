// StdNand: erase, over the whole device or through the scheme.
#include "algorithm/DevFlags.h"
#include "algorithm/NandCommands.h"
#include "algorithm/StdNand.h"
#include "platform/LM_Phapi.h"
#include "platform/ose.h"

// Picks the route: through the scheme's block translation when the device flag or the scheme asks
// for it, otherwise straight over the dies' physical blocks.
int StdNand::Erase() {
  SwitchToDie(0, nullptr);
  if ((m_parms_p->reserved4 & devflag::R4_ERASE_THROUGH_SCHEME) || m_bb_mgr_p->NeedBBMStyleErase())
    return EraseUsingBBM();
  return EraseFullDevice();
}

int StdNand::EraseFullDevice() {
  ose::dbgprintf("StdNand::EraseFullDevice()\n");
  FlashProgAPI* h = Host();
  const uint32_t end = m_bb_mgr_p->NumBlocksProgGet();
  int result = 0;
  CE(true);
  for (uint32_t die = 0; die < DieCount() && result == 0; ++die) {
    SwitchToDie(die, nullptr);
    for (uint32_t b = m_DieInfo_p[die].first_block; b <= m_DieInfo_p[die].last_block && result == 0; ++b) {
      // Only blocks below the scheme's program limit are subject to the host's enable map; the
      // blocks above it are erased without asking.
      if (b < end && !h->BlockEnableGet(0, b + m_BlockBase)) continue;
      if (h->SysEvtChk() != 0) {
        result = AlgorithmTypes::ALG_RESULT_ABORTED;
        break;
      }
      bool switchedOff[4] = {false, false, false, false};
      bool anyOff = false;
      // With a scheme chosen, sockets where this block is bad are switched off so that their marks
      // survive the erase. DUT d is socket 4 - d, so DUT 0 is socket 4. Only sockets in state 1
      // are touched and remembered, so one that was already off stays off.
      if (m_SchemeId != 0) {
        for (int d = 0; d < 4; ++d) {
          if (IsBlockBad(uint32_t(d), b) && h->SocketStateGet(4 - d) == 1) {
            h->SocketStateSet(4, 4 - d);
            switchedOff[d] = anyOff = true;
          }
        }
      }
      uint32_t devBlock[4];
      BlockNumTranslate(b, nullptr, devBlock, nullptr);
      uint32_t phys[4] = {b, b, b, b};
      if (EraseBlock(b, devBlock, phys) != 0 && !anyOff) result = AlgorithmTypes::ALG_RESULT_ERASE_FAIL;
      for (int d = 0; d < 4; ++d)
        if (switchedOff[d]) h->SocketStateSet(1, 4 - d);
    }
  }
  if ((m_parms_p->reserved3 & devflag::R3_RESET_AFTER_ERASE_ONLY) && ResetDevice() != 0)
    result = AlgorithmTypes::ALG_RESULT_ERASE_FAIL;
  SwitchToDie(0, nullptr);
  return result;
}

int StdNand::EraseUsingBBM() {
  ose::dbgprintf("StdNand::EraseUsingBBM()\n");
  FlashProgAPI* h = Host();
  const uint32_t count = m_bb_mgr_p->NumBlocksProgGet();
  int result = 0;
  CE(false);
  for (uint32_t i = 0; i < count && result == 0; ++i) {
    if (!h->BlockEnableGet(0, i + m_BlockBase)) continue;
    if (h->SysEvtChk() != 0) {
      result = AlgorithmTypes::ALG_RESULT_ABORTED;
      break;
    }
    uint32_t phys[4], devBlock[4], dies[4];
    BlockNumTranslate(i, phys, devBlock, dies);
    // Sockets whose physical block lies outside the device are left out.
    const uint8_t outside = DutsOutsideDevice(phys);
    // An outside mask of 0b0010 leaves 0b1101 active. If no socket remains, all are switched on
    // again and the block is passed over.
    if (outside != 0 && SetDutsState(~uint32_t(outside) & 0xF) == 0) {
      SetDutsState(0xFF);
      continue;
    }
    for (uint32_t die = 0; die < DieCount() && result == 0; ++die) {
      if (!CheckDieExist(die, dies) || !SwitchToDie(die, dies)) continue;
      // The restriction is applied again after the die switch; the AND with ActiveDuts keeps
      // sockets off that the switch has left out.
      if (outside != 0) SetDutsState(~uint32_t(outside) & ActiveDuts() & 0xF);
      if (EraseBlock(i, devBlock, phys) != 0) result = AlgorithmTypes::ALG_RESULT_ERASE_FAIL;
    }
    if (outside != 0 || DieCount() > 1) SetDutsState(0xFF);
  }
  if ((m_parms_p->reserved3 & devflag::R3_RESET_AFTER_ERASE_ONLY) && ResetDevice() != 0)
    result = AlgorithmTypes::ALG_RESULT_ERASE_FAIL;
  return result;
}

// Erases one block on the selected die and polls all active sockets together until ready without a
// fail bit, or until erase_polls reads are used up.
int StdNand::EraseBlock(uint32_t block, uint32_t* devBlock, uint32_t*) {
  int n = int(m_parms_p->erase_polls);
  CEPulse();
  if (BlkAddSet(nandcmd::ERASE, false, block, devBlock, 0, m_read_timeout, true) != 0)
    return AlgorithmTypes::ALG_RESULT_ERASE_FAIL;
  Cmd(nandcmd::ERASE_CONFIRM);
  Spin(10);
  Cmd(nandcmd::READ_STATUS);
  const uint16_t cmpData = uint16_t(m_ReadyBit | 0x80);
  CmpDataSet(cmpData);
  // Set mask bits are not compared. With a ready bit of 0x40 the mask is 0xFF3E and the expected
  // value 0xC0: a busy 0x80 and a failed 0xC1 both differ, so a failed erase is reported only
  // after the last poll.
  CmpMaskSet(uint16_t(~(m_ReadyBit | 0x81)));
  uint8_t mask = uint8_t(GangRead() & 0xF);
  while (mask != 0) {
    Spin(100);
    if (--n <= 0) break;
    mask = uint8_t(GangRead() & 0xF);
  }
  if (mask != 0) {
    ose::dbgprintf(
        "StdNand::EraseBlock(): Erase fail on logblock = #%d, die blocks num: DUT1=#%d, DUT2=#%d, "
        "DUT3=#%d, DUT4=#%d\n",
        int(block), int(devBlock[0]), int(devBlock[1]), int(devBlock[2]), int(devBlock[3]));
    // The address carries the block in bits 31 to 12 and page 0 below: block 5 is reported as
    // 0x5000.
    if (!MisCompare(AlgorithmTypes::DEV_OP_ERASE, mask, block << 12, cmpData))
      return AlgorithmTypes::ALG_RESULT_ERASE_FAIL;
  }
  // With this flag the reset is left to the end of the whole erase, where both callers make it
  // once.
  if (m_parms_p->reserved3 & devflag::R3_RESET_AFTER_ERASE_ONLY) return 0;
  if (ResetDie() != 0) return AlgorithmTypes::ALG_RESULT_ERASE_FAIL;
  return 0;
}
