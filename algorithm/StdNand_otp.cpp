// StdNand: the devices' one-time-programmable area, entered through the
// vendor command sequence of the device definition.  The image carries the
// OTP data in sectors of its own.
#include <cstdio>

#include "algorithm/DevFlags.h"
#include "algorithm/StdNand.h"
#include "platform/LM_Phapi.h"
#include "platform/ose.h"

namespace {
constexpr int kReadFail = AlgorithmTypes::ALG_RESULT_READ_FAIL;
}  // namespace

uint64_t StdNand::OTPSectorBytes(uint32_t k) const {
  uint64_t first = 0, bytes = 0;
  BlockImageRange(m_pOTPInfo->sectors[k].image_sector, &first, &bytes);
  return bytes;
}

int StdNand::OTPEnter(uint32_t k, uint8_t cmd, bool firstRead) {
  const NAND_OTP_Sector& s = m_pOTPInfo->sectors[k];
  FlashProgAPI* h = Host();
  uint32_t devBlock[4], die[4];
  BlockNumTranslate(s.dev_block, nullptr, devBlock, die);
  CE(false);
  if (ResetDie() != 0) return 1;
  if (firstRead) h->DelayUS(50000);
  CE(false);
  for (uint32_t i = 0; i < m_pOTPInfo->entry_len; ++i) Cmd(m_pOTPInfo->entry_cmds[i]);
  Cmd(cmd);
  if (m_parms_p->reserved2 & devflag::R2_CE_PULSE_AFTER_CMD) CEPulse();
  AddrCycles(s.column, devBlock, s.first_page, false);
  if (cmd != 0x80) {
    if (m_pOTPInfo->flags & 0x1) Cmd(m_pOTPInfo->read_confirm);
    CE(false);
    h->DelayMS(5);
  }
  return 0;
}

namespace {
// The window data of an OTP sector, or null when the window does not hold
// all of it.
uint8_t* OTPData(const ImagePageInfo& info, uint64_t first, uint64_t bytes, uint32_t width) {
  const uint64_t scale = width / 8 == 0 ? 1 : width / 8;
  if (first < info.img_offset()) return nullptr;
  const uint64_t rel = (first - info.img_offset()) * scale;
  const uint64_t window = uint64_t(info.end_data_p - info.beg_data_p) + 1;
  if (info.beg_data_p == nullptr || rel + bytes > window) return nullptr;
  return info.beg_data_p + rel;
}
}  // namespace

uint8_t* StdNand::OTPSectorData(const ImagePageInfo& info, uint32_t k, uint64_t& bytes, uint32_t devBlock[4],
                                uint32_t die[4]) {
  const NAND_OTP_Sector& s = m_pOTPInfo->sectors[k];
  uint64_t firstByte = 0;
  bytes = 0;
  BlockImageRange(s.image_sector, &firstByte, &bytes);
  uint8_t* data = OTPData(info, firstByte, bytes, m_DataWidth);
  if (data == nullptr) Fail(ERR_INDEX, LM_HERE, "OTP sector outside the image window");
  BlockNumTranslate(s.dev_block, nullptr, devBlock, die);
  return data;
}

// Runs `op` for each OTP sector the window and the host's program list
// select (or, without a window, that the list enables or `force` takes);
// stops at the first nonzero result.
template <typename Op>
static int ForOTPSectors(const NAND_OTP_Info* otp, FlashProgAPI* h, const ImagePageInfo* info, bool force,
                         Op op) {
  int result = 0;
  for (uint32_t k = 0; k < otp->num_sectors && result == 0; ++k) {
    const uint32_t sec = otp->sectors[k].image_sector;
    const bool enabled = h->BlockEnableGet(1, sec);
    if (info != nullptr) {
      const uint64_t endSec = uint64_t(info->start_sector) + info->num_sectors;
      if (sec < info->start_sector || sec >= endSec || !enabled) continue;
    } else if (!enabled && !force) {
      continue;
    }
    result = op(k);
  }
  return result;
}

int StdNand::ReadOTP(ImagePageInfo& info) {
  FlashProgAPI* h = Host();
  bool first = true;
  const uint32_t wb = m_DataWidth / 8;
  const bus::addr_t port = m_NandAPI_p->m_SingleSktData_p;
  return ForOTPSectors(m_pOTPInfo, h, &info, false, [&](uint32_t k) -> int {
    ose::dbgprintf("StdNand::ReadOTP() sector #%d\n", int(k));
    uint64_t bytes = 0;
    uint32_t devBlock[4], die[4];
    uint8_t* data = OTPSectorData(info, k, bytes, devBlock, die);
    for (uint32_t d = 0; d < DieCount(); ++d) {
      if (!CheckDieExist(d, die) || !SwitchToDie(d, die)) continue;
      if (OTPEnter(k, 0x00, first) != 0) return kReadFail;
      first = false;
      const uint32_t words = uint32_t(bytes / wb);
      for (uint32_t w = 0; w < words; ++w) {
        const uint16_t v = bus::read16(port);
        if (wb == 2) {
          data[2 * w] = uint8_t(v >> 8);
          data[2 * w + 1] = uint8_t(v & 0xFF);
        } else {
          data[w] = uint8_t(v & 0xFF);
        }
      }
    }
    return 0;
  });
}

int StdNand::VerifyOTP(ImagePageInfo& info) {
  FlashProgAPI* h = Host();
  const uint32_t wb = m_DataWidth / 8;
  return ForOTPSectors(m_pOTPInfo, h, &info, false, [&](uint32_t k) -> int {
    ose::dbgprintf("StdNand_MT29FOTP::VerifyOTP() sector #%d\n", int(k));
    const NAND_OTP_Sector& s = m_pOTPInfo->sectors[k];
    uint64_t bytes = 0;
    uint32_t devBlock[4], die[4];
    const uint8_t* data = OTPSectorData(info, k, bytes, devBlock, die);
    const uint32_t base = DeviceAddrCompute(s.dev_block, s.first_page) + s.column;
    for (uint32_t d = 0; d < DieCount(); ++d) {
      if (!CheckDieExist(d, die) || !SwitchToDie(d, die)) continue;
      if (OTPEnter(k, 0x00, false) != 0) return kReadFail;
      CmpMaskSet(m_DefaultMarkMask);
      const uint32_t words = uint32_t(bytes / wb);
      for (uint32_t w = 0; w < words; ++w) {
        const uint16_t expect = data[w * wb];
        CmpDataSet(expect);
        const uint8_t m = uint8_t(GangRead() & 0xF);
        if (m != 0 && !MisCompare(AlgorithmTypes::DEV_OP_VERIFY, m, base + w, expect))
          return AlgorithmTypes::ALG_RESULT_VERIFY_FAIL;
      }
    }
    return 0;
  });
}

int StdNand::BlankCheckOTP() {
  ose::dbgprintf("StdNand::BlankCheckOTP()\n");
  FlashProgAPI* h = Host();
  const uint32_t wb = m_DataWidth / 8;
  const int result = ForOTPSectors(m_pOTPInfo, h, nullptr, m_bForceOTPBlankCheck, [&](uint32_t k) -> int {
    const NAND_OTP_Sector& s = m_pOTPInfo->sectors[k];
    uint32_t devBlock[4], die[4];
    BlockNumTranslate(s.dev_block, nullptr, devBlock, die);
    const uint32_t base = DeviceAddrCompute(s.dev_block, s.first_page) + s.column;
    const uint32_t words = uint32_t(OTPSectorBytes(k) / wb);
    for (uint32_t d = 0; d < DieCount(); ++d) {
      if (!CheckDieExist(d, die) || !SwitchToDie(d, die)) continue;
      if (OTPEnter(k, 0x00, false) != 0) return kReadFail;
      CmpMaskSet(m_DefaultMarkMask);
      CmpDataSet(0xFFFF);
      for (uint32_t w = 0; w < words; ++w) {
        const uint8_t m = uint8_t(GangRead() & 0xF);
        if (m != 0 && !MisCompare(AlgorithmTypes::DEV_OP_BLANKCHECK, m, base + w, 0xFFFF))
          return AlgorithmTypes::ALG_RESULT_BLANK_FAIL;
      }
    }
    return 0;
  });
  ose::dbgprintf("StdNand::BlankCheck()  BlankCheck OTP pages finished\n");
  return result;
}

int StdNand::ProgramOTP(ImagePageInfo& info) {
  FlashProgAPI* h = Host();
  const uint32_t wb = m_DataWidth / 8;
  return ForOTPSectors(m_pOTPInfo, h, &info, false, [&](uint32_t k) -> int {
    ose::dbgprintf("StdNand::ProgramOTP() sector #%d\n", int(k));
    uint64_t bytes = 0;
    uint32_t devBlock[4], die[4];
    const uint8_t* data = OTPSectorData(info, k, bytes, devBlock, die);
    for (uint32_t d = 0; d < DieCount(); ++d) {
      if (!CheckDieExist(d, die) || !SwitchToDie(d, die)) continue;
      if (OTPEnter(k, 0x80, false) != 0) return AlgorithmTypes::ALG_RESULT_PROGRAM_FAIL;
      // No status is read: VerifyOTP finds the result.
      PageProgramGang(data, uint32_t(bytes / wb));
      if (m_pOTPInfo->flags & 0x2) Cmd(m_pOTPInfo->prog_confirm);
      CE(false);
      h->DelayMS(5);
    }
    return 0;
  });
}
