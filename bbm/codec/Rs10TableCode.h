// The Reed-Solomon code of the 10-bit table rows: GF(2^10) with
// x^10 + x^3 + 1 (0x409), alpha = x, generator (x + alpha)(x + alpha^2) ..
// (x + alpha^8), every data byte one symbol, eight check symbols packed
// into a ten-byte group.
//
//   field      ReedSolomon(10, 0x409, 1, 1, 8) of the toolkit, built once
//   message    the row's bytes in order, the first the highest power
//   parity     p(x) = x^8 m(x) mod g(x); p[j] the coefficient of x^j
//   group      ten bytes: the eight symbols as one stream, each symbol bit 0
//              first, filling the bytes from bit 0 (an 80-bit little-endian
//              number, the first symbol in its low ten bits)
//
// Two forms are in use:
//   RowGroup          the bytes as they are, p0 .. p7 packed in that order
//                     (512 zero bytes give ten zero bytes)
//   ComplementedGroup every byte complemented before it is a symbol, p7 ..
//                     p0 packed in that order, each complemented (a run of
//                     0xFF bytes gives ten 0xFF bytes, and 0xFF bytes in
//                     front of the data change nothing)
#pragma once
#include <cstddef>
#include <cstdint>

#include "bbm/codec/EccToolkit.h"

namespace ecc {
namespace rs10 {

constexpr int kSymbolBits = 10;
constexpr uint32_t kFieldPoly = 0x409;
constexpr int kCheckSymbols = 8;
constexpr size_t kGroupBytes = 10;
constexpr size_t kRowBytes = 512;

// The code, built on first use and only read afterwards.
const ReedSolomon& Code();

// Packs sym[0..7] (10 bits each, bit 0 first) into the ten-byte group.
void Pack(const uint16_t sym[kCheckSymbols], uint8_t group[kGroupBytes]);

// The parity of `n` bytes taken as they are.
void Parity(const uint8_t* data, size_t n, uint16_t parity[kCheckSymbols]);

// The group of a row: p0 .. p7 of `n` bytes (512 for a row), packed.
void RowGroup(const uint8_t* data, size_t n, uint8_t group[kGroupBytes]);

// The complemented group of `n` bytes: the parity of the complemented
// bytes, p7 .. p0 each XOR 0x3FF, packed.
void ComplementedGroup(const uint8_t* data, size_t n, uint8_t group[kGroupBytes]);

}  // namespace rs10
}  // namespace ecc
