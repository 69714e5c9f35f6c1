// Expected table pages of the partition family with a flash table, worked
// out here from the page layout and the codes' definitions (bit by bit),
// independently of the schemes' own code.
#pragma once
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tests/bbm/SchemeBench.h"

namespace gmpftest {

// Small devices of the family's page geometries: few blocks, few pages.
inline bbmtest::Geometry Tiny2048(uint32_t blocks = 64) { return bbmtest::Geometry::Tiny(blocks, 4, 8); }
inline bbmtest::Geometry Tiny512(uint32_t blocks = 64) {
  return bbmtest::Geometry{"tiny 512+16 x8", blocks, 4, 512, 16, 8, 8, 5};
}
inline bbmtest::Geometry Tiny16(uint32_t blocks = 64) {
  return bbmtest::Geometry{"tiny 1024+32 x16", blocks, 4, 1024, 32, 16, 8, 0};
}

// The line/column parities of d[0 .. n-1] from their definitions.
struct Parities {
  int lp[10] = {}, lpn[10] = {};
  int cp1 = 0, cp1n = 0, cp2 = 0, cp2n = 0, cp4 = 0, cp4n = 0, total = 0;
};
inline Parities ParitiesOf(const uint8_t* d, size_t n) {
  Parities r;
  for (size_t i = 0; i < n; ++i) {
    int p = 0;
    for (int j = 0; j < 8; ++j) {
      const int bit = (d[i] >> j) & 1;
      p ^= bit;
      if (j % 2) r.cp1 ^= bit; else r.cp1n ^= bit;
      if (j == 2 || j == 3 || j == 6 || j == 7) r.cp2 ^= bit; else r.cp2n ^= bit;
      if (j >= 4) r.cp4 ^= bit; else r.cp4n ^= bit;
      r.total ^= bit;
    }
    for (int k = 0; k < 10; ++k) {
      if ((i >> k) & 1) r.lp[k] ^= p; else r.lpn[k] ^= p;
    }
  }
  return r;
}

inline uint8_t Bits8(std::initializer_list<int> msbFirst) {
  unsigned v = 0;
  for (int b : msbFirst) v = (v << 1) | unsigned(b & 1);
  return uint8_t(v);
}

// The Xilinx controller's code of 512 bytes.
inline std::array<uint8_t, 3> XilinxCode(const uint8_t* d) {
  const Parities p = ParitiesOf(d, 512);
  std::array<uint8_t, 3> c = {
      Bits8({p.lpn[4], p.lpn[3], p.lpn[2], p.lpn[1], p.lpn[0], p.cp4n, p.cp2n, p.cp1n}),
      Bits8({p.lp[0], p.cp4, p.cp2, p.cp1, p.lpn[8], p.lpn[7], p.lpn[6], p.lpn[5]}),
      Bits8({p.lp[8], p.lp[7], p.lp[6], p.lp[5], p.lp[4], p.lp[3], p.lp[2], p.lp[1]})};
  if (p.total == 0)
    for (auto& b : c) b = uint8_t(~b);
  return c;
}

// The MPC8313 controller's code of 512 bytes.
inline std::array<uint8_t, 3> Mpc8313Code(const uint8_t* d) {
  const Parities p = ParitiesOf(d, 512);
  std::array<uint8_t, 3> c = {
      Bits8({p.lp[3], p.lpn[3], p.lp[2], p.lpn[2], p.lp[1], p.lpn[1], p.lp[0], p.lpn[0]}),
      Bits8({p.lp[7], p.lpn[7], p.lp[6], p.lpn[6], p.lp[5], p.lpn[5], p.lp[4], p.lpn[4]}),
      Bits8({p.cp4, p.cp4n, p.cp2, p.cp2n, p.cp1, p.cp1n, p.lp[8], p.lpn[8]})};
  for (auto& b : c) b = uint8_t(~b);
  return c;
}

// A table page: 0xFF, block b's two bits cleared in table byte b / 4 (at
// page byte i, or i + 16 (i / 512) with sectors), the pattern at q, 0x01 at
// q + 4 and ffAfter 0xFF bytes.
inline bbmtest::Page TablePage(uint32_t pageBytes, const std::set<uint32_t>& bad, uint32_t q,
                               bool mirror, bool sectors = false) {
  bbmtest::Page page(pageBytes, 0xFF);
  for (uint32_t b : bad) {
    const uint32_t i = b / 4;
    const uint32_t at = sectors ? i + 16 * (i / 512) : i;
    page[at] = uint8_t(page[at] & ~(3u << (2 * (b % 4))));
  }
  const char* pattern = mirror ? "1tbB" : "Bbt0";
  for (int k = 0; k < 4; ++k) page[q + uint32_t(k)] = uint8_t(pattern[k]);
  page[q + 4] = 0x01;
  return page;
}

// Exchanges the bytes of every 16-bit word.
inline void Swap16(bbmtest::Page& p) {
  for (size_t k = 0; k + 1 < p.size(); k += 2) std::swap(p[k], p[k + 1]);
}

}  // namespace gmpftest
