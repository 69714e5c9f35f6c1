// Check codes of the skip schemes that rewrite spare areas or write list
// pages of their own (the serial-number areas' sector code, the storage
// layer's 256-byte code, the bad-block list page's CRC), each a pure
// function on the codec toolkit with its format's exact bits.
//
//   uint8_t check[21];
//   ecc::sector::Bch12M14Lsb(message, check);           // 1033 bytes in
//   const uint32_t e = ecc::hamming::StorageLayerEcc256(data);
//   const uint32_t crc = ecc::crc::Crc32Mpeg2Direct(main, 2048);
//
// The engines are built on first use and only read afterwards; nothing
// else is kept between calls, and the results are the same on every
// machine.
#pragma once
#include <cstddef>
#include <cstdint>

#include "bbm/codec/EccToolkit.h"

namespace ecc {
namespace sector {

// Binary BCH, t = 12, over GF(2^14) with x^14 + x^10 + x^6 + x + 1
// (0x4443): generator of degree 168, n = 8432, k = 8264.  The 1033 message
// bytes are taken least significant bit first (bit 0 of byte 0 is the
// highest power); the 168 check bits x^168 m(x) mod g(x) go out from x^167
// down, each byte filled from bit 0 (bit 0 of check byte 0 = x^167, bit 7
// of byte 20 = x^0).
constexpr uint32_t kBch12M14MessageBytes = 1033;
constexpr uint32_t kBch12M14CheckBytes = 21;
void Bch12M14Lsb(const uint8_t* message, uint8_t* check);

}  // namespace sector

namespace hamming {

// The storage layer's 22-bit code of 256 bytes, bit j (0 = least
// significant) of byte i; every code bit is the parity of a set of data
// bits, complemented:
//   bits 0, 1      bytes whose index has bit 0 set, clear
//   bits 2, 3      bytes whose index has bit 1 set, clear
//   bits 2k, 2k+1  bytes whose index has bit k clear, set (k = 2..7)
//   bits 16, 17    always 0
//   bits 18 + 2k, 19 + 2k  bits j with bit k of j clear, set (k = 0..2)
// 256 zero bytes give 0xFCFFFF.
uint32_t StorageLayerEcc256(const uint8_t* data);

}  // namespace hamming

namespace crc {

// CRC-32 over the MPEG-2 table (polynomial 0x04C11DB7, not reflected) in
// its direct, non-augmented form: the register starts as the complement of
// bytes 0-3 read big-endian, each further byte b gives
// r = ((r << 8) | b) ^ T[r >> 24], and the result is the complement of r.
// No zero bytes are shifted in at the end, so four bytes come back
// unchanged as a big-endian number.  len >= 4 (a shorter length is a
// programming error of the caller and throws std::invalid_argument).
uint32_t Crc32Mpeg2Direct(const uint8_t* data, size_t len);

}  // namespace crc
}  // namespace ecc
