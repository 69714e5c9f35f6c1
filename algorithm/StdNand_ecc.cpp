// StdNand: the devices' on-chip ECC, switched per DUT with SET FEATURES.
#include "algorithm/NandCommands.h"
#include "algorithm/StdNand.h"
#include "platform/LM_Phapi.h"
#include "platform/ose.h"

uint32_t GetNum512bPages(uint32_t bytes) { return bytes / 512 + (bytes % 512 != 0 ? 1 : 0); }

uint8_t StdNand::QueryExpOnChipECCState(int block) {
  uint8_t mask = uint8_t(m_bb_mgr_p->QueryExpOnChipECCState(block) & 0xF);
  if (m_bHardwareECC) mask = uint8_t(mask | 0x0F);
  return mask;
}

void StdNand::SetChipECC(uint8_t mask) {
  if (mask == m_OnChipECCState) return;
  FlashProgAPI* h = Host();
  for (uint32_t d = 0; d < DieCount(); ++d) {
    SwitchToDie(d, nullptr);
    CE(false);
    // A device still programming the last page of the block before would
    // ignore the command; its status stays for the program's own check,
    // and the compare registers stay as the caller set them.
    const uint16_t cmpMask = CmpMaskGet(), cmpData = CmpDataGet();
    BusyWait(int(m_parms_p->status_polls), AlgorithmTypes::DEV_OP_ACCESS, 0, true);
    CmpMaskSet(cmpMask);
    CmpDataSet(cmpData);
    Cmd(nandcmd::SET_FEATURES);
    Addr(nandcmd::FEATURE_ARRAY_MODE);
    // One parameter per DUT; a 16-bit device takes it in the low byte.
    const int lo = m_DataWidth == 16 ? 1 : 0;
    uint8_t p1[4][2] = {}, zero[4][2] = {};
    for (int i = 0; i < 4; ++i) p1[i][lo] = (mask & (1u << i)) ? nandcmd::ARRAY_MODE_ECC_ON : 0x00;
    uint8_t* first[4] = {p1[0], p1[1], p1[2], p1[3]};
    uint8_t* rest[4] = {zero[0], zero[1], zero[2], zero[3]};
    PageProgramSet(first, 1);
    for (int k = 0; k < 3; ++k) PageProgramSet(rest, 1);
    h->DelayMS(1);
    Cmd(nandcmd::GET_FEATURES);
    Addr(nandcmd::FEATURE_ARRAY_MODE);
    h->DelayMS(1);
    GangRead();
    uint16_t values[4];
    GetDutsValue(values);
    ose::dbgprintf("SetChipECC die%d, dut(0~3) value is 0x%X 0x%X 0x%X 0x%X\n", int(d), unsigned(values[0]),
                   unsigned(values[1]), unsigned(values[2]), unsigned(values[3]));
    for (int k = 0; k < 3; ++k) GangRead();
  }
  m_OnChipECCState = mask;
}
