#include "schemes/vendor/BBMgr_ICERA.h"

#include "bbm/codec/HammingCodes.h"
#include "platform/ose.h"

BB_SCHEME_CLASS("BBM ICERA", BBMgr_ICERA, 152)

uint32_t BBMgr_ICERA::mphalnand_ECCCalculate(const uint8_t* data, uint32_t len) {
  return ecc::hamming::HeaderFragmentCode(data, len);
}

void BBMgr_ICERA::EccFieldsWrite(uint8_t* page) {
  for (uint32_t f = 0; f < Fragments(); ++f) {
    uint8_t* field = page + FieldAt(f);
    field[0] = field[1] = 0;
    const uint32_t code = mphalnand_ECCCalculate(page + kFragmentBytes * f, kFragmentBytes);
    field[0] = uint8_t(code);
    field[1] = uint8_t(code >> 8);
  }
}

bool BBMgr_ICERA::EccFieldsSound(int index, int dut, uint8_t* page) {
  for (uint32_t f = 0; f < Fragments(); ++f) {
    uint8_t* field = page + FieldAt(f);
    const uint32_t stored = uint32_t(field[0]) | uint32_t(field[1]) << 8;
    field[0] = field[1] = 0;
    const uint32_t code = mphalnand_ECCCalculate(page + kFragmentBytes * f, kFragmentBytes) & 0xFFFF;
    if (code != stored) {
      ose::dbgprintf("BBMgr_ICERA::BB_TableAnalyzeResult pageindex = #%d\n", index);
      ose::dbgprintf("dut#%d ecc mismatch while  fragment = 0x%X, ecclocation = #%d offset = #%d\n", dut,
                     unsigned(f), int(FieldAt(f)), int(kFragmentBytes * f));
      ose::dbgprintf("ecc = 0x%X, realecc = 0x%X\n", unsigned(stored), unsigned(code));
      return false;
    }
    field[0] = uint8_t(stored);
    field[1] = uint8_t(stored >> 8);
  }
  return true;
}
