// Check codes of the vendor pages that skip schemes write per socket
// (management pages, bad-block pages), each a pure function on the codec
// toolkit with its format's exact bytes.  The schemes' member functions of
// the formats' own names call them.
//
//   uint8_t code[4];
//   ecc::hamming::LineColumnCode(page, 128, code);          // 00 C' RH' RL'
//   const uint32_t pos = ecc::hamming::BitPositionCode(main, 2048);
//   const uint32_t crc = ecc::HccCrc32(list, 2040);
//
// Nothing here keeps state between calls; the results are the same bytes on
// every machine.  A length outside a code's range is a programming error of
// the caller and throws std::invalid_argument.
#pragma once
#include <cstddef>
#include <cstdint>

#include "bbm/codec/EccToolkit.h"

namespace ecc {
namespace hamming {

// The 4-byte line/column code of 4 or 128 bytes (a SmartMedia-style Hamming
// code over 2 or 7 index bits, not complemented).  X = the XOR of all bytes,
// P(k, v) = the parity of the bytes whose index has bit k equal to v:
//   C  = bit 7 X0^X2^X4^X6, bit 6 X1^X3^X5^X7, bit 5 X0^X1^X4^X5,
//        bit 4 X2^X3^X6^X7, bit 3 X0^X1^X2^X3, bit 2 X4^X5^X6^X7, bits 1, 0 = 0
//   RL = P(0,0) P(0,1) P(1,0) P(1,1) P(2,0) P(2,1) P(3,0) P(3,1)  (bit 7 .. 0)
//   RH = P(4,0) P(4,1) P(5,0) P(5,1) P(6,0) P(6,1) 0 0
// with every P(k, .) of an index bit beyond the length 0 (so RH = 0 and the
// low nibble of RL = 0 for 4 bytes).  Written as 0x00, rev(C), rev(RH),
// rev(RL), rev reversing a byte's bit order.
void LineColumnCode(const uint8_t* data, uint32_t len, uint8_t code[4]);

// The bit-position code of up to 8192 bytes: bit k of the data is bit k % 8
// of byte k / 8; over every bit k that is 1 the XOR of (k << 16) |
// (0xFFFF - k), that is the XOR of the set bits' positions in the upper half
// and of their complements in the lower half.
uint32_t BitPositionCode(const uint8_t* data, size_t len);

}  // namespace hamming

namespace crc {
// The CRC-32 of the HCC flash file system's bad-block page: the register
// starts at 1 and takes every byte from its least significant bit with the
// reflected polynomial 0x84088000 (0x00011021 in normal form, x^32 + x^16 +
// x^12 + x^5 + 1), no final XOR.  CRC("abc") = 0x03794644.
constexpr CrcSpec kCrc32Hcc{32, 0x00011021, 0x80000000, true, true, 0};
}  // namespace crc

// CRC kCrc32Hcc of len bytes.
uint32_t HccCrc32(const uint8_t* data, size_t len);
// The register `reg` (1 at the start) after len more bytes.
uint32_t HccCrc32Update(uint32_t reg, const uint8_t* data, size_t len);

}  // namespace ecc
