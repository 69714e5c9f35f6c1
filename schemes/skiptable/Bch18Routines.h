// The BCH-18 routines of the table schemes that protect each 1 KiB of their
// pages with 32 parity bytes (QJ V2 tables, ST and STM signed tables), under
// the names those schemes give them.  Every one is the toolkit's code
// (bbm/codec/TableCodes.h); a scheme class carries them by deriving from
// this record.  No host buffers, no state.
#pragma once
#include <cstdint>
#include <vector>

#include "bbm/codec/TableCodes.h"

namespace skiptable {

struct Bch18Routines {
  static constexpr uint32_t kSectorBytes = ecc::table::kBch18SectorBytes;  // 1024
  static constexpr uint32_t kEccBytes = ecc::table::kBch18EccBytes;        // 32
  static constexpr int kDataBits = 8192;
  static constexpr int kCodeBits = 8444;  // data and 252 parity bits

  // The 32 ECC bytes of one 1024-byte sector; the sector is only read.
  static void Ecc_bch_1kIn_Out32Byte(const uint8_t* data, uint8_t* ecc) {
    ecc::table::Bch18Sector(data, ecc);
  }
  // codeword[0..k-1] = bits, then the n - k parity bits of the t = 18
  // (selector 0) or t = 30 code; one byte per bit.
  static void bch_encoder(uint8_t* codeword, const uint8_t* bits, int selector, int k, int n) {
    ecc::table::Bch18Encode(codeword, bits, selector, k, n);
  }
  static void data_expand_to_bit(const uint8_t* in, uint8_t* out, int bytes) {
    ecc::table::BitsExpand(in, out, size_t(bytes));
  }
  static void data_contract_to_byte(const uint8_t* in, uint8_t* out, int bytes) {
    ecc::table::BitsContract(in, out, size_t(bytes));
  }
  // The generator tables, highest degree first (253 and 421 entries).
  static const std::vector<uint8_t>& g_1() { return ecc::table::Bch18Generator(0); }
  static const std::vector<uint8_t>& g_2() { return ecc::table::Bch18Generator(1); }

  // A 2048 + 64-byte page in the sector layout: data 0..1023, the first
  // sector's ECC, data 1024..2047 moved to 1056, the second's ECC at 2080.
  static void GenEccReConstruct(uint8_t* page) {
    uint8_t first[kEccBytes], second[kEccBytes];
    Ecc_bch_1kIn_Out32Byte(page, first);
    Ecc_bch_1kIn_Out32Byte(page + kSectorBytes, second);
    for (uint32_t i = kSectorBytes; i-- > 0;) page[kSectorBytes + kEccBytes + i] = page[kSectorBytes + i];
    for (uint32_t i = 0; i < kEccBytes; ++i) {
      page[kSectorBytes + i] = first[i];
      page[2 * kSectorBytes + kEccBytes + i] = second[i];
    }
  }
  // Page byte of table byte k in that layout.
  static constexpr uint32_t SectorOffset(uint32_t k) { return k + kEccBytes * (k / kSectorBytes); }
};

}  // namespace skiptable
