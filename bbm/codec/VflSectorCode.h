// The 7-byte sector code of the PocketMory VFL pages: the remainder of
// x^53 m(x) modulo g(x) = 0x3CF650C4FC8BFD (x^53 + ... + 1), m(x) the data
// bytes in order, most significant bit of each byte first; the 53 remainder
// bits highest power first from bit 7 of check byte 0, left-aligned (the low
// three bits of byte 6 are 0).  512 bytes of 0xFF give d7 ec 33 c6 69 53 80.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ecc {
namespace sector {

constexpr uint64_t kVfl53Generator = 0x3CF650C4FC8BFDull;
constexpr uint32_t kVfl53CheckBytes = 7;

// The code of `len` bytes into check[0..6].
void Vfl53(const uint8_t* data, size_t len, uint8_t* check);

}  // namespace sector
}  // namespace ecc
