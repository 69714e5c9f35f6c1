// Expected pages of the table schemes' bench tests, worked out from their
// formats: two-bit table pages, the BCH-18 sector layout, and a whole-page
// comparison that names the first byte that differs.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bbm/codec/TableCodes.h"
#include "tests/bbm/SchemeBench.h"

namespace tablepages {

constexpr uint32_t kPageBytes = 2112;

inline void PutLe32(std::vector<uint8_t>& p, uint32_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[at + uint32_t(i)] = uint8_t(v >> (8 * i));
}

// A 2112-byte page of 0xFF with blocks `bad` set to 00 in a two-bit table
// from byte 0.
inline std::vector<uint8_t> TableBits(const std::vector<uint32_t>& bad) {
  std::vector<uint8_t> p(kPageBytes, 0xFF);
  for (uint32_t b : bad) p[b / 4] = uint8_t(p[b / 4] & ~(3u << (2 * (b % 4))));
  return p;
}

// The sector layout of a 2048 + 64 page: data 0..1023, its BCH-18 ECC,
// data 1024..2047 at 1056, its ECC at 2080.
inline std::vector<uint8_t> Sectors(const std::vector<uint8_t>& built) {
  std::vector<uint8_t> out(built);
  uint8_t e0[32], e1[32];
  ecc::table::Bch18Sector(built.data(), e0);
  ecc::table::Bch18Sector(built.data() + 1024, e1);
  std::copy(built.begin() + 1024, built.begin() + 2048, out.begin() + 1056);
  std::copy(e0, e0 + 32, out.begin() + 1024);
  std::copy(e1, e1 + 32, out.begin() + 2080);
  return out;
}

// The page DUT `dut` holds at block `blk` equals `want` (programmed).
inline void ExpectPage(const bbmtest::SchemeBench& b, int dut, uint32_t blk, uint32_t page,
                       const std::vector<uint8_t>& want) {
  const bbmtest::Page* got = b.DevicePage(dut, blk, page);
  ASSERT_NE(got, nullptr) << "DUT " << dut << " block " << blk << " page " << page << " is blank";
  for (uint32_t i = 0; i < want.size() && i < got->size(); ++i)
    if ((*got)[i] != want[i]) {
      ADD_FAILURE() << "DUT " << dut << " block " << blk << " page " << page << " byte " << i << ": "
                    << int((*got)[i]) << " instead of " << int(want[i]);
      return;
    }
}

}  // namespace tablepages
