// StdNand: new bad-block marks and the zero fill of bad blocks, done by the
// first Program after a power-up.
#include <cstring>
#include <initializer_list>

#include "algorithm/NandCommands.h"
#include "algorithm/StdNand.h"
#include "platform/LM_Phapi.h"
#include "platform/ose.h"

void StdNand::WriteNewBadBlocks() {
  ose::dbgprintf("StdNand::WriteNewBadBlocks(): Marking New Bad Blocks:");
  if (ResetDevice() != 0) Fail(ERR_CONFIG, LM_HERE, "Unknown error calling ResetDie");
  const uint32_t active = ActiveDuts();
  for (int d = 0; d < 4; ++d) {
    if (!(active & (1u << d)) || m_BlocksToMarkList[d] == nullptr) continue;
    for (int i = 0; i < m_BlocksToMarkCount[d]; ++i) {
      const uint32_t b = m_BlocksToMarkList[d][i];
      if (b >= m_DevBlocks) {
        // A block outside the device cannot carry a mark.
        ReportOutsideDevice(AlgorithmTypes::DEV_OP_PROGRAM, uint8_t(1u << d), b);
        continue;
      }
      if (m_PowerUpMapCopy_p != nullptr && (m_PowerUpMapCopy_p[b] & (1u << d))) continue;
      ose::dbgprintf("DUT%d-%d, ", d, int(b));
      uint32_t devBlock[4], dies[4];
      BlockNumTranslate(b, nullptr, devBlock, dies);
      for (uint32_t k = 0; k < DieCount(); ++k) {
        if (!CheckDieExist(k, dies) || !SwitchToDie(k, dies)) continue;
        for (int p = 0; p < m_MarkPagesToWrite; ++p) {
          bool wasOn[4];
          CE(true);
          DisableAllDutsExcept(d, wasOn);
          CE(false);
          if (BlkAddSet(nandcmd::PROGRAM, false, b, devBlock, uint32_t(p), m_parms_p->status_polls, false) ==
              0) {
            PageProgramGang(m_MarkPage_p, m_PageWords);
            Cmd(nandcmd::PROGRAM_CONFIRM);
            Spin(10);
            BusyWait(int(m_parms_p->status_polls), AlgorithmTypes::DEV_OP_PROGRAM,
                     int(DeviceAddrCompute(b, uint32_t(p))), true);
          }
          CE(true);
          EnableDutsExcept(d, wasOn);
          CE(false);
        }
      }
    }
  }
  ose::dbgprintf("\n");
  if (ResetDevice() != 0) Fail(ERR_CONFIG, LM_HERE, "Unknown error calling ResetDie");
}

void StdNand::FillBadBlock() {
  uint8_t* zero = static_cast<uint8_t*>(HostAlloc(m_PageBytes, LM_HERE, "zero page"));
  std::memset(zero, 0, m_PageBytes);
  for (uint32_t die = 0; die < DieCount(); ++die) {
    SwitchToDie(die, nullptr);
    for (uint32_t b = m_DieInfo_p[die].first_block; b <= m_DieInfo_p[die].last_block; ++b) {
      if (m_PrimaryBadBlockInfo_p[b] == 0) continue;
      uint32_t devBlock[4];
      BlockNumTranslate(b, nullptr, devBlock, nullptr);
      if (m_bb_mgr_p->EraseBadBlockBeforeFillWithZeros()) {
        BlkAddSet(nandcmd::ERASE, false, b, devBlock, 0, m_read_timeout, true);
        Cmd(nandcmd::ERASE_CONFIRM);
        Spin(100);
      }
      for (int d = 0; d < 4; ++d) {
        if (!IsBlockBad(uint32_t(d), b)) continue;
        for (uint32_t p = 0; p < 2; ++p) {
          PageProgramDut(d, b, devBlock, p, zero, m_PageWords);
          CEPulse();
        }
      }
    }
  }
  HostFree(zero);
}

void StdNand::MarkBadBlock() {
  if (m_PageDataWords * m_DataWidth / 8 != 2048) {
    LM_Phapi::ExceptionThrow(ERR_ALGORITHM, __LINE__, LM_FILE,
                             "MarkBadBlock() can only run with large page device!");
    return;
  }
  uint8_t* page = static_cast<uint8_t*>(HostAlloc(m_PageBytes, LM_HERE, "bad-block mark page"));
  std::memset(page, 0xFF, m_PageBytes);
  for (uint32_t off : {2053u, 2069u, 2085u, 2101u})
    if (off < m_PageBytes) page[off] = 0x00;
  for (uint32_t die = 0; die < DieCount(); ++die) {
    SwitchToDie(die, nullptr);
    for (uint32_t b = m_DieInfo_p[die].first_block; b <= m_DieInfo_p[die].last_block; ++b) {
      if (m_PrimaryBadBlockInfo_p[b] == 0) continue;
      uint32_t devBlock[4];
      BlockNumTranslate(b, nullptr, devBlock, nullptr);
      for (int d = 0; d < 4; ++d) {
        if (!IsBlockBad(uint32_t(d), b)) continue;
        for (uint32_t p = 0; p < m_PagesPerBlock; ++p) PageProgramDut(d, b, devBlock, p, page, m_PageWords);
        CE(false);
      }
    }
  }
  HostFree(page);
  ResetDevice();
  CE(false);
}

void StdNand::SetBadBlockMarks() {
  BadBlockMemUpdate(m_PrimaryBadBlockInfo_p);
  m_bb_mgr_p->NewDevicesNotify();
  for (uint32_t b = 0; b < m_DevBlocks; ++b) {
    if (m_PrimaryBadBlockInfo_p[b] == 0) continue;
    if (m_bb_mgr_p->ReportBadBlock(m_PrimaryBadBlockInfo_p[b], b) != 0)
      Fail(ERR_CONFIG, LM_HERE, "Unknown error calling ReportBadBlock");
  }
  m_bb_mgr_p->PostBadBlockInfo();
  if (m_bb_mgr_p->BadBlocksReadNotify())
    Fail(ERR_CONFIG, LM_HERE, "unexpected number or position of bad blocks see eventlog");
  Erase();
  CE(false);
  if (ResetDevice() != 0) Fail(ERR_CONFIG, LM_HERE, "Unknown error calling ResetDie");
}
