/*
 * Computes a sector's BCH parity with one shared engine and merges it into the spare bytes without
 * disturbing the bits outside the code.
 */
#include "bbm/codec/MtkSectorCode.h"

#include "bbm/codec/EccToolkit.h"

namespace ecc {
namespace mtk {

namespace {
const RemainderEngine& Engine() {
  static const RemainderEngine engine(poly_from_u64(kBch4Generator));
  return engine;
}
}  // namespace

void Bch4Parity(const uint8_t* sector, uint8_t parity[7]) {
  Engine().encode(sector, kCoveredBytes, {BitOrder::LsbFirst, false}, parity, 7,
                  {Packing::HighFirst, BitOrder::LsbFirst, Packing::Left, false});
}

void Bch4Sector(uint8_t* sector) {
  uint8_t p[7];
  Bch4Parity(sector, p);
  for (size_t i = 0; i < 6; ++i) sector[kCoveredBytes + i] = p[i];
  // Bits 4..7 belong to the sector, not the code: an old 0xA5 with p[6] = 0x03 becomes 0xA3.
  sector[kCoveredBytes + 6] = uint8_t((sector[kCoveredBytes + 6] & 0xF0) | (p[6] & 0x0F));
}

}  // namespace mtk
}  // namespace ecc
