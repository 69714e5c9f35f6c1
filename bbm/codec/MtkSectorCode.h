// The BCH-4 code of the MTK controller's 528-byte sector (512 data bytes,
// then 16 spare bytes: eight FDM bytes and the parity):
//
//   field      GF(2^13), x^13 + x^4 + x^3 + x + 1 (0x201B), alpha = x
//   generator  g(x) = 0x14523043AB86AB (degree 52: the minimal polynomials
//              of alpha, alpha^3, alpha^5, alpha^7), t = 4
//   message    sector bytes 0..519 as one bit stream, byte 0 first, each
//              byte from bit 0 up; the first bit the highest coefficient
//   parity     x^52 m(x) mod g(x), continuing the stream: the coefficient of
//              x^51 in bit 0 of byte 520, down to x^0 in bit 3 of byte 526
// Bits 4..7 of byte 526 and byte 527 are not covered and are left as they
// are.  An all-zero message has a zero parity.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ecc {
namespace mtk {

constexpr size_t kSectorBytes = 528;   // one controller sector
constexpr size_t kCoveredBytes = 520;  // data and FDM bytes under the code
constexpr int kParityBits = 52;
constexpr uint64_t kBch4Generator = 0x14523043AB86ABull;

// The 52 parity bits of sector[0..519] as the stream continues them: 7
// bytes, the top four bits of the last one 0.
void Bch4Parity(const uint8_t* sector, uint8_t parity[7]);
// Writes the parity into bytes 520..525 and bits 0..3 of byte 526 of a
// 528-byte sector.
void Bch4Sector(uint8_t* sector);

}  // namespace mtk
}  // namespace ecc
