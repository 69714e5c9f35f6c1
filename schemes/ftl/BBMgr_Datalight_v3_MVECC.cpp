#include "schemes/ftl/BBMgr_Datalight_v3_MVECC.h"

#include <memory>
#include <new>

#include "bbm/codec/HammingCodes.h"
#include "schemes/vendor/MonahansTable.h"

BB_SCHEME_CLASS("FlashFX Pro 3.0 with MarvelECC", BBMgrDatalight_v3MVECC, 142)

BBMgrDatalight_v3MVECC::~BBMgrDatalight_v3MVECC() {}

void BBMgrDatalight_v3MVECC::ECC_Monahans_6BYTE(const uint8_t* data, uint8_t* ecc, uint8_t width) {
  ::ECC_Monahans_6BYTE(data, ecc, width);
}

void BBMgrDatalight_v3MVECC::Initialize() {
  InitializeFixedArea();
  // The BMP pages' codes: 6 bytes per 512-byte sector from spare byte 40.
  if (m_spare_sz_bytes < 40 + 6 * Sectors())
    Fail(553, LM_HERE, "Spare area too small for the ECC of the block map page\n");
  PostUserDataSize();
}

bool BBMgrDatalight_v3MVECC::BMPBufferGenerate() {
  const uint32_t E = MapEntries();
  std::unique_ptr<uint32_t[]> map(new uint32_t[E]);
  bool stop = false;
  for (int s = 0; s < 4; ++s) {
    const int failed = MapSocketFromTop(s, map.get(), E, E, false, 0);
    stop = stop || failed == 2;
    if (failed) continue;
    for (int c = 0; c < 2; ++c) {
      WriteBmpPage(s, c, DeviceHeader(), map.get());
      monahans::PutMonahans6(m_pBMPPage[s][c], m_mainarea_sz_bytes, m_dev_word_size);
    }
  }
  return stop;
}
