/*
 * Builds Reed-Solomon check bytes for a sector in two steps: nfc_rs9_parity turns complemented
 * bytes into nine-bit symbols and divides, and nfc_rs9_pack serialises the parity and complements
 * it. nfc_rs9_calc_spare enters at the second step with symbols the caller already has.
 */
#include "bbm/codec/NfcSectorCode.h"

#include "bbm/codec/EccToolkit.h"

namespace ecc {

namespace {

// 4152 bits make 461 full symbols and 3 bits over, hence one more.
constexpr int kSymbols = 462;  // ceil(519 * 8 / 9)

const ReedSolomon& SectorCode() {
  static const ReedSolomon rs(9, 0x211, 1, 1, kNfcCheckSymbols);
  return rs;
}

}  // namespace

void nfc_rs9_parity(const uint8_t* sector, uint16_t p[kNfcCheckSymbols]) {
  uint8_t inverted[kNfcCoveredBytes];
  for (size_t i = 0; i < kNfcCoveredBytes; ++i) inverted[i] = uint8_t(~sector[i]);
  // Stream bits past byte 518 read as 0: the last symbol's upper six bits.
  BitReader in(inverted, kNfcCoveredBytes, BitOrder::LsbFirst);
  uint16_t symbols[kSymbols];
  for (int i = 0; i < kSymbols; ++i) symbols[i] = uint16_t(in.get(9, BitOrder::LsbFirst));
  SectorCode().encode(symbols, kSymbols, p);
}

void nfc_rs9_pack(const uint16_t p[kNfcCheckSymbols], uint8_t check[kNfcCheckBytes]) {
  BitWriter out(check, kNfcCheckBytes, BitOrder::LsbFirst);
  // Eight symbols of nine bits are 72 bits, filling the nine bytes exactly, so the complement
  // below touches no padding.
  for (int j = kNfcCheckSymbols - 1; j >= 0; --j) out.put(p[j], 9, BitOrder::LsbFirst);
  for (size_t k = 0; k < kNfcCheckBytes; ++k) check[k] = uint8_t(~check[k]);
}

int nfc_rs9_calc_spare(int n, const unsigned int* p, uint8_t* sector) {
  if (n != kNfcCheckSymbols / 2) return -1;
  uint16_t sym[kNfcCheckSymbols];
  // Bits above the nine of a symbol are dropped before packing.
  for (int j = 0; j < kNfcCheckSymbols; ++j) sym[j] = uint16_t(p[j] & 0x1FF);
  nfc_rs9_pack(sym, sector + kNfcCoveredBytes);
  return 0;
}

void nfc_rs9_sector_check(const uint8_t* sector, uint8_t check[kNfcCheckBytes]) {
  uint16_t p[kNfcCheckSymbols];
  nfc_rs9_parity(sector, p);
  nfc_rs9_pack(p, check);
}

}  // namespace ecc
