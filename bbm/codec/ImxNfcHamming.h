// The Hamming codes of the i.MX NAND flash controller's table pages, packed
// from the line/column parities of the codec toolkit's Hamming kernel
// (HammingKernel.h): over a block d[0..n-1], LPk / LPk' the parity of the
// bytes whose index has bit k set / clear, CP1 / CP1' of the odd / even bit
// numbers, CP2 / CP2' of {2, 3, 6, 7} / {0, 1, 4, 5}, CP4 / CP4' of
// {4..7} / {0..3}.  Every code bit is the complement of its parity.
#pragma once
#include <cstdint>

namespace ecc {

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
