// The line/column parity pass of the Hamming spare-area codes, and the
// i.MX NFC Hamming codes packed from it.
//
// Over a block of n bytes d[0..n-1], bit j (0 = least significant) of each:
//   parity of a byte  XOR of its eight bits
//   LPk               XOR of the parities of the bytes whose index has bit k set
//   LPk'              the same over the bytes whose index has bit k clear
//   CP1 / CP1'        XOR over all bytes of the bits j odd / j even
//   CP2 / CP2'        j in {2, 3, 6, 7} / j in {0, 1, 4, 5}
//   CP4 / CP4'        j in {4, 5, 6, 7} / j in {0, 1, 2, 3}
//   P                 XOR of every bit of the block
// Every byte is in exactly one of the two sets of a line, so LPk' = LPk ^ P
// for any n.  A code is one packing of these bits; the packings live with the
// codes (here, or with the scheme that alone uses one).
#pragma once
#include <cstddef>
#include <cstdint>

namespace ecc {

struct LineColumnParity {
  uint32_t lines = 0;   // bit k = LPk
  uint8_t columns = 0;  // XOR of all bytes: bit j = parity of bit j over the block
  uint8_t total = 0;    // P (0 or 1)

  static int Parity8(uint32_t v) { return __builtin_parity(v & 0xFFu); }

  int LP(int k) const { return int((lines >> k) & 1u); }
  int LPn(int k) const { return LP(k) ^ total; }  // LPk'
  int CP1() const { return Parity8(columns & 0xAAu); }
  int CP1n() const { return Parity8(columns & 0x55u); }
  int CP2() const { return Parity8(columns & 0xCCu); }
  int CP2n() const { return Parity8(columns & 0x33u); }
  int CP4() const { return Parity8(columns & 0xF0u); }
  int CP4n() const { return Parity8(columns & 0x0Fu); }
};

// The pass over d[0..n-1] (n below 2^31).
LineColumnParity line_column_parity(const uint8_t* d, size_t n);

// ---------------------------------------------------------------------------
// i.MX NFC Hamming codes (every code bit the complement of its parity)

// bits[j] = bit j of c (j = 0..7), bits[8] = the parity of c.
void parity_code(char c, int bits[9]);

// The 24-bit code of data[0..511]:
//   bits 2k-2, 2k-1 (k = 1..8)  not LPk', not LPk
//   bits 16..21                 not CP1', not CP1, not CP2', not CP2, not CP4', not CP4
//   bits 22, 23                 not LP0', not LP0
uint32_t make_ecc_512byte(const uint8_t* data);

// The 10-bit code of data[0..2]:
//   bits 0, 1  not LP1', not LP1
//   bits 2..7  not CP1', not CP1, not CP2', not CP2, not CP4', not CP4
//   bits 8, 9  not LP0', not LP0
uint32_t make_ecc_3byte(const uint8_t* data);

}  // namespace ecc
