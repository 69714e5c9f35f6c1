// The BCH codes of the i.MX51 NAND controller's table and header pages: a
// binary BCH code over GF(2^13) (x^13 + x^4 + x^3 + x + 1) correcting t
// errors over a unit of n bytes, taken as the controller sees it:
//   1. the bytes of every pair exchanged (2i <-> 2i + 1; n even),
//   2. every bit inverted, fed from bit 7 of each byte down, the first bit
//      the highest coefficient of m(x),
//   3. r(x) = x^(13 t) m(x) mod g(x), every bit inverted,
//   4. V = r followed by one bits up to whole 16-bit words, written as
//      16-bit words from the most significant, each low byte first.
// t = 8 over 524 bytes gives the 14-byte code (r in 104 bits, V of 112);
// t = 4 over 520 bytes the 8-byte code (r in 52 bits, V of 64).
#pragma once
#include <cstddef>
#include <cstdint>

#include "bbm/codec/EccToolkit.h"

namespace ecc {

class ImxBch {
 public:
  // t errors, units of unitBytes (even) bytes, codeBytes (even) code bytes
  // holding at least 13 t bits.
  ImxBch(int t, size_t unitBytes, size_t codeBytes);
  size_t UnitBytes() const { return unit_; }
  size_t CodeBytes() const { return code_; }
  void Encode(const uint8_t* unit, uint8_t* code) const;

 private:
  size_t unit_, code_;
  RemainderEngine engine_;
};

// The two codes, built once.
const ImxBch& ImxBch14();  // t = 8, 524 bytes, 14 code bytes
const ImxBch& ImxBch8();   // t = 4, 520 bytes, 8 code bytes

}  // namespace ecc
