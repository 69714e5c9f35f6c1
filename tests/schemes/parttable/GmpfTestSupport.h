// Expected table pages of the partition family with a flash table, worked
// out here from the page layout and the codes' definitions (bit by bit),
// independently of the schemes' own code.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bbm/codec/NfcSectorCode.h"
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
      if (j % 2)
        r.cp1 ^= bit;
      else
        r.cp1n ^= bit;
      if (j == 2 || j == 3 || j == 6 || j == 7)
        r.cp2 ^= bit;
      else
        r.cp2n ^= bit;
      if (j >= 4)
        r.cp4 ^= bit;
      else
        r.cp4n ^= bit;
      r.total ^= bit;
    }
    for (int k = 0; k < 10; ++k) {
      if ((i >> k) & 1)
        r.lp[k] ^= p;
      else
        r.lpn[k] ^= p;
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
inline bbmtest::Page TablePage(uint32_t pageBytes, const std::set<uint32_t>& bad, uint32_t q, bool mirror,
                               bool sectors = false) {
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

// The i.MX NFC codes from their definitions: the 24-bit code of 512 bytes
// and the 10-bit code of 3, every bit the complement of its parity.
inline uint32_t ImxEcc512(const uint8_t* d) {
  const Parities r = ParitiesOf(d, 512);
  uint32_t c = 0;
  for (int k = 1; k <= 8; ++k) c |= uint32_t(!r.lpn[k]) << (2 * k - 2) | uint32_t(!r.lp[k]) << (2 * k - 1);
  c |= uint32_t(!r.cp1n) << 16 | uint32_t(!r.cp1) << 17 | uint32_t(!r.cp2n) << 18 | uint32_t(!r.cp2) << 19 |
       uint32_t(!r.cp4n) << 20 | uint32_t(!r.cp4) << 21 | uint32_t(!r.lpn[0]) << 22 |
       uint32_t(!r.lp[0]) << 23;
  return c;
}
inline uint32_t ImxEcc3(const uint8_t* d) {
  const Parities r = ParitiesOf(d, 3);
  return uint32_t(!r.lpn[1]) | uint32_t(!r.lp[1]) << 1 | uint32_t(!r.cp1n) << 2 | uint32_t(!r.cp1) << 3 |
         uint32_t(!r.cp2n) << 4 | uint32_t(!r.cp2) << 5 | uint32_t(!r.cp4n) << 6 | uint32_t(!r.cp4) << 7 |
         uint32_t(!r.lpn[0]) << 8 | uint32_t(!r.lp[0]) << 9;
}
// An i.MX NFC Hamming table page's codes at q + 6 .. q + 10.
inline void ImxCodes(bbmtest::Page& p, uint32_t q) {
  const uint32_t e = ImxEcc512(p.data()), f = ImxEcc3(p.data() + q);
  p[q + 6] = uint8_t(e);
  p[q + 7] = uint8_t(e >> 8);
  p[q + 8] = uint8_t(e >> 16);
  p[q + 9] = uint8_t(f);
  p[q + 10] = uint8_t(f >> 8);
}

// ComputeECC_V1 from its definition.
inline std::array<uint8_t, 4> EccV1(const uint8_t* d) {
  const Parities p = ParitiesOf(d, 512);
  unsigned e = unsigned(p.cp1n) | unsigned(p.cp2n) << 1 | unsigned(p.cp4n) << 2;
  unsigned o = unsigned(p.cp1) | unsigned(p.cp2) << 1 | unsigned(p.cp4) << 2;
  for (int k = 0; k <= 8; ++k) {
    e |= unsigned(p.lpn[k]) << (3 + k);
    o |= unsigned(p.lp[k]) << (3 + k);
  }
  return {uint8_t(~(o >> 8)), uint8_t(~o), uint8_t(~(e >> 8)), uint8_t(~e)};
}

enum class Sectors { kImx35, kMecc, kImx25 };

// The table page of a sector member: the table bytes in the sectors' data,
// "Bbt0"/"1tbB" 0x01 0xFF 0xFF at 512, and each sector's check bytes.
inline bbmtest::Page SectorPage(Sectors kind, uint32_t devBlocks, const std::set<uint32_t>& bad,
                                bool mirror) {
  bbmtest::Page p = TablePage(2112, bad, 512, mirror, true);
  if (kind == Sectors::kMecc) {
    for (uint32_t k = 0; k < 2; ++k) {
      const auto c = EccV1(&p[528 * k]);
      std::copy(c.begin(), c.end(), p.begin() + 519 + 528 * k);
    }
    return p;
  }
  const uint32_t sectors = kind == Sectors::kImx35 ? 4 : devBlocks / 4 > 512 ? 2 : 1;
  for (uint32_t k = 0; k < sectors; ++k) ecc::nfc_rs9_sector_check(&p[528 * k], &p[528 * k + 519]);
  return p;
}

constexpr uint32_t kQ = 512;  // m_page_size / 4 on 2048-byte pages

// The i.MX NFC table page over `base`: bytes 0 .. q - 1 the table, the
// signature, 0x01, 0xFF at q, the codes at q + 6 .. q + 10, the rest of base.
inline bbmtest::Page ImxPage(bbmtest::Page base, const std::set<uint32_t>& bad, bool mirror) {
  const bbmtest::Page t = TablePage(2112, bad, kQ, mirror);
  std::copy(t.begin(), t.begin() + kQ + 5, base.begin());
  base[kQ + 5] = 0xFF;
  gmpftest::ImxCodes(base, kQ);
  return base;
}

// A template page: "Bbt0", 0x01, 0xFF and then bytes that name themselves.
inline bbmtest::Page Template() {
  bbmtest::Page p(2112, 0xFF);
  for (size_t i = 0; i < 2048; ++i) p[i] = uint8_t(i * 5 + 1);
  const uint8_t sig[6] = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF};
  std::copy(sig, sig + 6, p.begin());
  return p;
}

// Factory bad blocks of every DUT.
inline void SetBadPerDut(bbmtest::SchemeBench& b, const std::set<uint32_t> bad[4]) {
  for (int d = 0; d < 4; ++d) b.SetBadBlocks(d, std::vector<uint32_t>(bad[d].begin(), bad[d].end()));
}

// Main and mirror table of every DUT d: the top two logical blocks on
// physical mainAt[d] and mirrorAt[d], whose pages 0 equal want(d, mirror).
inline void ExpectTableCopies(bbmtest::SchemeBench& b, const uint32_t mainAt[4], const uint32_t mirrorAt[4],
                              const std::function<bbmtest::Page(int, bool)>& want) {
  const uint32_t top = b.geo().dev_blocks - 1;
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE(testing::Message() << "DUT " << d);
    EXPECT_EQ(b.Phys(d, top), mainAt[d]);
    EXPECT_EQ(b.Phys(d, top - 1), mirrorAt[d]);
    const bbmtest::Page* main = b.DevicePage(d, mainAt[d], 0);
    const bbmtest::Page* mirror = b.DevicePage(d, mirrorAt[d], 0);
    ASSERT_TRUE(main && mirror);
    EXPECT_EQ(*main, want(d, false));
    EXPECT_EQ(*mirror, want(d, true));
  }
}

// The NewPLK table page's code of a 512-byte sector as it stores it (spare
// chunk bytes 2..4): bit 2k and 2k + 1 of the first two bytes the parities
// of the bytes whose index bit k (k = 0..7) is 0 and 1; the third index
// bit 8's two, then the column parities of 0x55, 0xAA, 0x33, 0xCC, 0x0F,
// 0xF0; every bit complemented.
inline std::array<uint8_t, 3> NewPlkSectorCode(const uint8_t* d) {
  const Parities p = ParitiesOf(d, 512);
  std::array<uint8_t, 3> c{};
  for (int k = 0; k < 4; ++k) {
    c[0] = uint8_t(c[0] | p.lpn[k] << (2 * k) | p.lp[k] << (2 * k + 1));
    c[1] = uint8_t(c[1] | p.lpn[k + 4] << (2 * k) | p.lp[k + 4] << (2 * k + 1));
  }
  c[2] = uint8_t(p.lpn[8] | p.lp[8] << 1 | p.cp1n << 2 | p.cp1 << 3 | p.cp2n << 4 | p.cp2 << 5 | p.cp4n << 6 |
                 p.cp4 << 7);
  for (uint8_t& v : c) v = uint8_t(~v);
  return c;
}

// A NewPLK table page of 2048 + 64 bytes: pair 10 for each bad block, the
// pattern at spare 8, the version at spare 12, each sector's code in its
// 16-byte spare chunk at bytes 2..4.
inline bbmtest::Page NewPlkTablePage(const std::set<uint32_t>& bad, bool mirror, uint8_t version) {
  bbmtest::Page p(2112, 0xFF);
  for (uint32_t b : bad) p[b / 4] = uint8_t(p[b / 4] & ~(1u << (2 * (b % 4))));
  const char* pattern = mirror ? "1tbB" : "Bbt0";
  std::copy(pattern, pattern + 4, p.begin() + 2056);
  p[2060] = version;
  for (uint32_t i = 0; i < 4; ++i) {
    const auto c = NewPlkSectorCode(&p[512 * i]);
    std::copy(c.begin(), c.end(), p.begin() + 2048 + 16 * i + 2);
  }
  return p;
}

}  // namespace gmpftest
