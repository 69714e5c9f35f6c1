// Check codes of the reserved-area table pages, on the codec toolkit:
//
//   ecc::rba::Bch4M14Spare(msg521, parity7);   // 512 data + 9 spare bytes
//   ecc::rba::Bch4M13Sector(sector, parity7);  // 512 data bytes
//   ecc::rba::Rs10Sector(sector528, parity10); // 512 data + 6 spare bytes
//
// Pure functions: the same bytes on every machine, nothing kept between
// calls but each code's constant tables.
#pragma once
#include <cstdint>

namespace ecc {
namespace rba {

// Binary BCH, t = 4, over GF(2^14): the remainder of M(x) x^56 modulo
// g(x) = 0x1B98B3A06375B75 (bit i = coefficient of x^i), M the 521 bytes
// most significant bit first; the 56 bits highest first in 7 bytes.
void Bch4M14Spare(const uint8_t* msg521, uint8_t* parity7);

// Binary BCH, t = 4, over GF(2^13): the 4172-bit message of the sector's 512
// bytes, nine 0xFF bytes and four 0 bits (most significant bit first) times
// x^52 modulo g(x) = 0x14523043AB86AB, as a 52-bit big-endian number in 7
// bytes (the top four bits 0).
void Bch4M13Sector(const uint8_t* sector512, uint8_t* parity7);

// Reed-Solomon over GF(2^10) (x^10 + x^3 + 1), roots alpha^1 .. alpha^8:
// the 518 symbols of the 512 data bytes and the 6 spare bytes behind them
// taken as pairs in swapped order (byte 1, byte 0, byte 3, ...), the first
// symbol highest; the 8 parity symbols from x^7 down to x^0 as 80 bits most
// significant first, cut into five 16-bit words, each written low byte
// first.  10 bytes.
void Rs10Sector(const uint8_t* data518, uint8_t* parity10);

}  // namespace rba
}  // namespace ecc
