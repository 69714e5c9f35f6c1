/*
 * Feeds a data block through one remainder engine, built on the first call and then reused, and
 * packs its 53-bit remainder.
 */
#include "bbm/codec/VflSectorCode.h"

#include "bbm/codec/EccToolkit.h"

namespace ecc {
namespace sector {

void Vfl53(const uint8_t* data, size_t len, uint8_t* check) {
  static const RemainderEngine engine(poly_from_u64(kVfl53Generator));
  engine.encode(data, len, {BitOrder::MsbFirst, false}, check, kVfl53CheckBytes,
                {Packing::HighFirst, BitOrder::MsbFirst, Packing::Left, false});
}

}  // namespace sector
}  // namespace ecc
