// The codes of the i.MX28 / i.MX6 boot ROM's NAND pages.
//
// BCH-8 of one ECC chunk: a binary BCH code over GF(2^13) (x^13 + x^4 +
// x^3 + x + 1) correcting 8 bits, g(x) = lcm of the minimal polynomials of
// alpha^1 .. alpha^16 (degree 104, 0x115F914E07B0C138741C5C4FB23 with bit i
// the coefficient of x^i).  The chunk's bytes are fed in order, each from
// bit 0 up, the first bit the highest coefficient of m(x); the parity
// r(x) = x^104 m(x) mod g(x) fills 13 bytes, byte j holding x^(103 - 8j) in
// bit 0 down to x^(96 - 8j) in bit 7.  Not inverted, no pair exchange.
//
//   uint8_t parity[ecc::kImxBootBchParityBytes];
//   ecc::ImxBootBch8(chunk, 512, parity);      // a chunk of data only
//   ecc::ImxBootBch8(page, 522, parity);       // metadata and first chunk
//
// FCB Hamming(13,8): five check bits of one byte d (d0 the least
// significant), stored in bits 0..4 of its parity byte, bits 5..7 zero:
//   bit 0 = d6^d5^d3^d2         bit 1 = d7^d5^d4^d2^d1
//   bit 2 = d7^d6^d5^d1^d0      bit 3 = d7^d4^d3^d0
//   bit 4 = d6^d4^d3^d2^d1^d0
#pragma once
#include <cstddef>
#include <cstdint>

#include "bbm/codec/EccToolkit.h"

namespace ecc {

constexpr int kImxBootBchM = 13;
constexpr uint32_t kImxBootBchPoly = 0x201B;
constexpr int kImxBootBchT = 8;
constexpr int kImxBootBchParityBits = 104;
constexpr size_t kImxBootBchParityBytes = 13;

// The code's engine (built on first use, read only afterwards).
const RemainderEngine& ImxBootBchEngine();

// The 13 parity bytes of data[0 .. len-1].
void ImxBootBch8(const uint8_t* data, size_t len, uint8_t* parity);

// The Hamming(13,8) parity byte of d.
uint8_t ImxFcbHamming(uint8_t d);

}  // namespace ecc
