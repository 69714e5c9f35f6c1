// The sector codes of the partition schemes' own pages (header pages, flash
// bad-block tables, generated UBI erase-counter pages): each a named code of
// the toolkit (EccToolkit.h) with its exact bit order and packing.
//
//   uint8_t check[13];
//   ecc::sector::Bch8M13(sector, check);   // 512 data bytes in, 13 out
//
// The engines are built on first use and only read afterwards; the
// functions keep no other state and give the same bytes on every machine.
#pragma once
#include <cstdint>

#include "bbm/codec/EccToolkit.h"

namespace ecc {
namespace sector {

// Binary BCH, t = 8, over GF(2^13) with x^13 + x^4 + x^3 + x + 1 (0x201B):
// the 512 bytes read most significant bit first (bit 7 of byte 0 = highest
// power), the 104 check bits x^104 m(x) mod g(x) highest power first from
// bit 7 of check byte 0.  13 check bytes.
constexpr uint32_t kBch8DataBytes = 512;
constexpr uint32_t kBch8CheckBytes = 13;
void Bch8M13(const uint8_t* data, uint8_t* check);

// The same code with the bit order of every byte reversed: the 512 bytes
// read least significant bit first (bit 0 of byte 0 = highest power), check
// byte k holding x^(103 - 8k) .. x^(96 - 8k) from bit 0 up.  13 check bytes.
void Bch8M13Reflected(const uint8_t* data, uint8_t* check);

// Binary BCH, t = 4, over GF(2^13) with x^13 + x^11 + x^10 + x^9 + x^7 +
// x^4 + 1 (0x2E91): 512 bytes most significant bit first, the 52 check bits
// highest first from bit 7 of check byte 0; the low nibble of byte 6 and
// byte 7 are 0.  8 check bytes.
constexpr uint32_t kBch4M13DataBytes = 512;
constexpr uint32_t kBch4M13CheckBytes = 8;
void Bch4M13(const uint8_t* data, uint8_t* check);

// Binary BCH, t = 4, over GF(2^14) with x^14 + x^12 + x^11 + x + 1 (0x5803):
// 521 bytes (a 512-byte sector and nine bytes behind it) most significant
// bit first, the 56 check bits highest first.  7 check bytes.
constexpr uint32_t kBch4M14DataBytes = 521;
constexpr uint32_t kBch4M14CheckBytes = 7;
void Bch4M14(const uint8_t* data, uint8_t* check);

// CRC-16 of the header pages: polynomial 0x8005, initial value 0x4F4E,
// most significant bit first, no final XOR.  CRC("abc") = 0x6B11.
constexpr CrcSpec kCrc16Header{16, 0x8005, 0x4F4E, false, false, 0};
uint16_t Crc16Header(const uint8_t* data, uint32_t len);

// The UBI header CRC: CRC-32, reflected, initial 0xFFFFFFFF, no final XOR.
uint32_t Crc32Ubi(const uint8_t* data, uint32_t len);

}  // namespace sector
}  // namespace ecc
