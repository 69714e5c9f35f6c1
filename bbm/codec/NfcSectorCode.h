// The Reed-Solomon code of a 528-byte NAND controller sector (512 data bytes
// and 16 spare bytes), as the i.MX25/i.MX35 NAND flash controllers check it.
//
//   field      GF(2^9), x^9 + x^4 + 1 (0x211), alpha = x
//   generator  (x + alpha)(x + alpha^2) ... (x + alpha^8)
//   message    sector bytes 0..518, each complemented, read as one stream
//              from bit 0 of byte 0 upwards; nine stream bits a symbol, its
//              first bit the symbol's bit 0: 462 symbols, the last one three
//              bits (bits 5..7 of byte 518) and six zero bits
//   parity     p(x) = x^8 m(x) mod g(x), first symbol highest; p[j] the
//              coefficient of x^j
//   check      p7, p6, .. p0 as one stream, each symbol bit 0 first, filling
//              nine bytes from bit 0, then complemented: sector bytes
//              519..527
// With data and parity complemented an erased sector (all 0xFF) is a
// codeword.  Bytes 519..527 of the sector never enter the computation.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ecc {

constexpr size_t kNfcSectorBytes = 528;   // one controller sector
constexpr size_t kNfcCoveredBytes = 519;  // bytes under the code
constexpr size_t kNfcCheckBytes = 9;      // check bytes, at 519..527
constexpr int kNfcCheckSymbols = 8;

// The parity symbols p[0..7] of sector[0..518].
void nfc_rs9_parity(const uint8_t* sector, uint16_t p[kNfcCheckSymbols]);
// The nine check bytes of the parity symbols p[0..7].
void nfc_rs9_pack(const uint16_t p[kNfcCheckSymbols], uint8_t check[kNfcCheckBytes]);
// The packing in the controller routines' own form: the 2n check symbols
// p[0..2n-1] (n = 4, p[0] = p0) into bytes 519..527 of a 528-byte sector;
// 0, or -1 for another n (nothing written).
int nfc_rs9_calc_spare(int n, const unsigned int* p, uint8_t* sector);
// Both: the nine check bytes of sector[0..518] into check[0..8] (check[0]
// belongs at sector byte 519).  The sector is only read.
void nfc_rs9_sector_check(const uint8_t* sector, uint8_t check[kNfcCheckBytes]);

}  // namespace ecc
