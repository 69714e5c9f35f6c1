#include "schemes/vendor/BBMgr_ICERA_4bitECC.h"

#include <cstring>

#include "bbm/codec/TableCopyCodes.h"

BB_SCHEME_CLASS("BBM ICERA 4bit ECC", BBMgr_ICERA_4bitECC, 240)

void BBMgr_ICERA_4bitECC::CalculateParity(const uint8_t* data, int len, uint8_t* parity) {
  ecc::table::Bch4Lsb13(data, size_t(len), parity);
}

void BBMgr_ICERA_4bitECC::Calculate4bitECC(uint8_t* page) {
  const uint32_t n = Fragments();
  for (uint32_t f = 0; f < n; ++f)
    CalculateParity(page + kFragmentBytes * f, int(f + 1 == n ? kFragmentBytes - 8 : kFragmentBytes),
                    page + FieldAt(f));
}

bool BBMgr_ICERA_4bitECC::EccFieldsSound(int, int, uint8_t* page) {
  uint8_t* spare = static_cast<uint8_t*>(HostAlloc(m_spare_sz_bytes, LM_HERE));
  std::memcpy(spare, page + m_mainarea_sz_bytes, m_spare_sz_bytes);
  Calculate4bitECC(page);
  const bool same = std::memcmp(spare, page + m_mainarea_sz_bytes, m_spare_sz_bytes) == 0;
  m_flashapi_p->MemFree(spare);
  return same;
}
