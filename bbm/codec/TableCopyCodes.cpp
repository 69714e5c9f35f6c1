#include "bbm/codec/TableCopyCodes.h"

#include "bbm/codec/EccToolkit.h"

namespace ecc {
namespace table {

namespace {

// The reflected register holds the coefficient of x^(51 - i) in bit i, so
// the generator in normal form is the register's bits reversed, with x^52.
BinPoly Bch4Lsb13Generator() {
  uint64_t normal = 0;
  for (int i = 0; i < 52; ++i)
    if ((kBch4Lsb13Register >> i) & 1u) normal |= uint64_t(1) << (51 - i);
  return poly_from_u64(normal | (uint64_t(1) << 52));
}

constexpr size_t kBch4Lsb13MaxBits = 8139;

}  // namespace

void Bch4Lsb13(const uint8_t* data, size_t len, uint8_t out[kBch4Lsb13Bytes]) {
  static const RemainderEngine engine(Bch4Lsb13Generator());
  Remainder rem = engine.zero();
  const Input lsb{BitOrder::LsbFirst, false};
  if (len * 8 > kBch4Lsb13MaxBits)
    engine.feed_bits(rem, data, kBch4Lsb13MaxBits, lsb);
  else
    engine.feed(rem, data, len, lsb);
  // Register bit i (x^(51 - i)) goes to stream bit i: bits 0-51 of the eight
  // bytes, little-endian, the rest 0.
  rem.pack(out, kBch4Lsb13Bytes, {Packing::HighFirst, BitOrder::LsbFirst, Packing::Left, false});
}

void Rs10Sector(const uint8_t* data, uint8_t out[kRs10SectorBytes]) {
  static const ReedSolomon rs(10, 0x409, 1, 1, 8);
  uint16_t par[8];
  rs.encode_bytes(data, kRs10SectorData, par);
  BitWriter w(out, kRs10SectorBytes, BitOrder::LsbFirst);
  for (int j = 0; j < 8; ++j) w.put(par[j], 10, BitOrder::LsbFirst);
}

void Rs10Sys520(const uint8_t* data, uint8_t out[kRs10Sys520Bytes]) {
  static const ReedSolomon rs(10, 0x409, 0, 1, 6);
  uint16_t sym[kRs10Sys520Data];
  for (size_t i = 0; i < kRs10Sys520Data; ++i) sym[i] = uint16_t(bit_reverse(data[i], 10));
  uint16_t par[6];
  rs.encode(sym, kRs10Sys520Data, par);
  BitWriter w(out, kRs10Sys520Bytes, BitOrder::MsbFirst);
  w.skip(4);
  for (int k = 5; k >= 0; --k) w.put(par[k], 10, BitOrder::LsbFirst);
}

}  // namespace table
}  // namespace ecc
