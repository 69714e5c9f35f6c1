// Check codes of the bad-block table copies that power-up reads back
// (header-copy pages and two-bit table sectors), each a pure function on the
// codec toolkit with its format's exact bytes.  The schemes' member
// functions of the formats' own names call them.
//
//   uint8_t par[8];
//   ecc::table::Bch4Lsb13(fragment, 528, par);   // 52 bits in 8 bytes
//   uint8_t rs[10];
//   ecc::table::Rs10Sector(sector, rs);          // 8 symbols in 80 bits
//   ecc::table::Rs10Sys520(sector, par);         // 6 symbols in 60 bits
//
// Nothing here keeps state between calls; the results are the same bytes on
// every machine.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ecc {
namespace table {

// The 52 parity bits of the 4-bit-correcting BCH code over GF(2^13) of the
// header pages: the data bits enter byte by byte, each byte from its least
// significant bit, into the reflected register (R = R >> 1, XOR
// kBch4Lsb13Register when the bit taken XOR the bit shifted out is 1), from
// a cleared register.  Written as the register's bits 0-31 as a
// little-endian number, then bits 32-51 as a little-endian number whose top
// 12 bits are 0.  At most 8139 bits are taken (8 * len beyond that: the
// first 8139).
constexpr uint64_t kBch4Lsb13Register = 0x974798D860000ull;
constexpr size_t kBch4Lsb13Bytes = 8;
void Bch4Lsb13(const uint8_t* data, size_t len, uint8_t out[kBch4Lsb13Bytes]);

// The Reed-Solomon parity of a 512-byte table sector: GF(2^10) with
// x^10 + x^3 + 1, roots alpha^1 .. alpha^8, byte m the coefficient of
// x^(519 - m); the eight parity symbols p_0 .. p_7 (p_j of x^j) as the
// 80-bit number p_0 + p_1 2^10 + ... + p_7 2^70, least significant byte
// first.
constexpr size_t kRs10SectorData = 512;
constexpr size_t kRs10SectorBytes = 10;
void Rs10Sector(const uint8_t* data, uint8_t out[kRs10SectorBytes]);

// The Reed-Solomon parity of a 520-byte system-block sector: GF(2^10) with
// x^10 + x^3 + 1, roots alpha^0 .. alpha^5; each byte is a symbol, its bits
// reversed into the symbol's top eight (byte bit i = symbol bit 9 - i, bits
// 1 and 0 zero), the first byte the highest coefficient.  The six parity
// symbols r0 (of x^5) .. r5 (of x^0) go out as a 60-bit stream, r0 bit 0
// first, each symbol from its bit 0 up, filling the 8 bytes from the most
// significant bit down behind four zero bits.
constexpr size_t kRs10Sys520Data = 520;
constexpr size_t kRs10Sys520Bytes = 8;
void Rs10Sys520(const uint8_t* data, uint8_t out[kRs10Sys520Bytes]);

}  // namespace table
}  // namespace ecc
