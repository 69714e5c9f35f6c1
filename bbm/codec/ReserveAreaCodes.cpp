/*
 * Three check codes for table pages, two binary BCH and one Reed-Solomon, each with a constant
 * coder built on its first call and big-endian parity, which Rs10Sector then reorders by byte
 * pairs.
 */
#include "bbm/codec/ReserveAreaCodes.h"

#include "bbm/codec/EccToolkit.h"

namespace ecc {
namespace rba {

namespace {

const RemainderEngine& Bch14() {
  static const RemainderEngine e(poly_from_hex("1B98B3A06375B75"));
  return e;
}
const RemainderEngine& Bch13() {
  static const RemainderEngine e(poly_from_hex("14523043AB86AB"));
  return e;
}
const ReedSolomon& Rs10() {
  static const ReedSolomon rs(10, 0x409, 1, 1, 8);
  return rs;
}

// Right-justified: the 52-bit remainder sits in the low bits of 7 bytes, leaving the top four 0,
// while a 56-bit one fills them.
constexpr Packing kBigEndian{Packing::HighFirst, BitOrder::MsbFirst, Packing::Right, false};

}  // namespace

void Bch4M14Spare(const uint8_t* msg521, uint8_t* parity7) {
  Bch14().encode(msg521, 521, Input{}, parity7, 7, kBigEndian);
}

void Bch4M13Sector(const uint8_t* sector512, uint8_t* parity7) {
  const RemainderEngine& e = Bch13();
  Remainder r = e.zero();
  e.feed(r, sector512, 512);
  static const uint8_t kFill[9] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  // The fill and the zero bits continue the same remainder, so the order of the feeds is part of
  // the code: 4096 + 72 + 4 = 4172 bits.
  e.feed(r, kFill, 9);
  e.feed_zeros(r, 4);
  r.pack(parity7, 7, kBigEndian);
}

void Rs10Sector(const uint8_t* data518, uint8_t* parity10) {
  uint16_t sym[518];
  for (int i = 0; i < 518; i += 2) {
    sym[i] = data518[i + 1];
    sym[i + 1] = data518[i];
  }
  uint16_t par[8];
  Rs10().encode(sym, 518, par);
  BitWriter w(parity10, 10, BitOrder::MsbFirst);
  for (int j = 7; j >= 0; --j) w.put(par[j], 10, BitOrder::MsbFirst);
  // The stream's 16-bit words low byte first.
  for (int j = 0; j < 10; j += 2) {
    // Saved first, since the next line overwrites it.
    const uint8_t hi = parity10[j];
    parity10[j] = parity10[j + 1];
    parity10[j + 1] = hi;
  }
}

}  // namespace rba
}  // namespace ecc
