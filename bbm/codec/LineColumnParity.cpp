/*
 * Gathers line and column parities in one pass and packs them into Hamming codes. The pass stores
 * just LPk, the byte XOR and the total parity; the primed lines are derived from these when a code
 * is packed.
 */
#include "bbm/codec/LineColumnParity.h"

namespace ecc {

LineColumnParity line_column_parity(const uint8_t* d, size_t n) {
  // Bit k of the XOR of the indices of the odd-parity bytes is LPk.
  uint32_t lines = 0;
  uint8_t columns = 0;
  for (size_t i = 0; i < n; ++i) {
    columns = uint8_t(columns ^ d[i]);
    // The subtraction makes a mask of all ones for an odd-parity byte and 0 otherwise. If just
    // bytes 3 and 5 are odd, lines = 3 ^ 5 = 6, so LP1 and LP2 are 1 and LP0 is 0.
    lines ^= uint32_t(i) & (0u - uint32_t(LineColumnParity::Parity8(d[i])));
  }
  LineColumnParity r;
  r.lines = lines;
  r.columns = columns;
  r.total = uint8_t(LineColumnParity::Parity8(columns));
  return r;
}

void parity_code(char c, int bits[9]) {
  const uint8_t v = uint8_t(c);
  int p = 0;
  for (int j = 0; j < 8; ++j) {
    bits[j] = (v >> j) & 1;
    p ^= bits[j];
  }
  bits[8] = p;
}

uint32_t make_ecc_512byte(const uint8_t* data) {
  const LineColumnParity lc = line_column_parity(data, 512);
  uint32_t code = 0;
  for (int k = 1; k <= 8; ++k)
    code |= uint32_t(lc.LPn(k)) << (2 * k - 2) | uint32_t(lc.LP(k)) << (2 * k - 1);
  code |= uint32_t(lc.CP1n()) << 16 | uint32_t(lc.CP1()) << 17;
  code |= uint32_t(lc.CP2n()) << 18 | uint32_t(lc.CP2()) << 19;
  code |= uint32_t(lc.CP4n()) << 20 | uint32_t(lc.CP4()) << 21;
  code |= uint32_t(lc.LPn(0)) << 22 | uint32_t(lc.LP(0)) << 23;
  // The mask drops the upper ones made by the complement; a block of all 0x00 or all 0xFF gives
  // 0xFFFFFF.
  return ~code & 0xFFFFFFu;
}

uint32_t make_ecc_3byte(const uint8_t* data) {
  const LineColumnParity lc = line_column_parity(data, 3);
  uint32_t code = uint32_t(lc.LPn(1)) | uint32_t(lc.LP(1)) << 1;
  code |= uint32_t(lc.CP1n()) << 2 | uint32_t(lc.CP1()) << 3;
  code |= uint32_t(lc.CP2n()) << 4 | uint32_t(lc.CP2()) << 5;
  code |= uint32_t(lc.CP4n()) << 6 | uint32_t(lc.CP4()) << 7;
  code |= uint32_t(lc.LPn(0)) << 8 | uint32_t(lc.LP(0)) << 9;
  return ~code & 0x3FFu;
}

}  // namespace ecc
