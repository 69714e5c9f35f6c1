// Word-wise bit helpers of the codecs: loads with the byte order written out
// (the same value on little- and big-endian machines; compilers turn them
// into single loads), bit reversals and parities without tables or
// machine-specific instructions.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ecc {
namespace bits {

inline uint64_t LoadBe64(const uint8_t* p) {
  return (uint64_t(p[0]) << 56) | (uint64_t(p[1]) << 48) | (uint64_t(p[2]) << 40) | (uint64_t(p[3]) << 32) |
         (uint64_t(p[4]) << 24) | (uint64_t(p[5]) << 16) | (uint64_t(p[6]) << 8) | uint64_t(p[7]);
}

inline uint64_t LoadLe64(const uint8_t* p) {
  return uint64_t(p[0]) | (uint64_t(p[1]) << 8) | (uint64_t(p[2]) << 16) | (uint64_t(p[3]) << 24) |
         (uint64_t(p[4]) << 32) | (uint64_t(p[5]) << 40) | (uint64_t(p[6]) << 48) | (uint64_t(p[7]) << 56);
}

inline uint32_t LoadBe32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline uint32_t LoadLe32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The bits of every byte of v in reverse order (bit 0 <-> bit 7), bytes in place.
inline uint64_t ReverseInBytes64(uint64_t v) {
  v = ((v >> 1) & 0x5555555555555555ull) | ((v & 0x5555555555555555ull) << 1);
  v = ((v >> 2) & 0x3333333333333333ull) | ((v & 0x3333333333333333ull) << 2);
  return ((v >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((v & 0x0F0F0F0F0F0F0F0Full) << 4);
}

inline uint32_t ReverseInBytes32(uint32_t v) {
  v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
  v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
  return ((v >> 4) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4);
}

inline uint8_t Reverse8(uint8_t v) { return uint8_t(ReverseInBytes32(v)); }

inline uint64_t SwapBytes64(uint64_t v) {
  v = ((v >> 8) & 0x00FF00FF00FF00FFull) | ((v & 0x00FF00FF00FF00FFull) << 8);
  v = ((v >> 16) & 0x0000FFFF0000FFFFull) | ((v & 0x0000FFFF0000FFFFull) << 16);
  return (v >> 32) | (v << 32);
}

inline uint32_t SwapBytes32(uint32_t v) {
  v = ((v >> 8) & 0x00FF00FFu) | ((v & 0x00FF00FFu) << 8);
  return (v >> 16) | (v << 16);
}

// Bit i of the result = bit 63 - i of v (31 - i).
inline uint64_t Reverse64(uint64_t v) { return SwapBytes64(ReverseInBytes64(v)); }
inline uint32_t Reverse32(uint32_t v) { return SwapBytes32(ReverseInBytes32(v)); }

// XOR of all bits.
inline unsigned Parity64(uint64_t v) {
  v ^= v >> 32;
  v ^= v >> 16;
  v ^= v >> 8;
  v ^= v >> 4;
  return (0x6996u >> (unsigned(v) & 0xFu)) & 1u;
}

inline unsigned Parity8(unsigned v) {
  v ^= v >> 4;
  return (0x6996u >> (v & 0xFu)) & 1u;
}

}  // namespace bits
}  // namespace ecc
