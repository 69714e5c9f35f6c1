// The table-copy check codes (and the header fragment code of the Hamming
// module) against models written straight from their formats' definitions
// and against the formats' known answers.
#include "bbm/codec/TableCopyCodes.h"

#include <gtest/gtest.h>

#include <vector>

#include "bbm/codec/HammingCodes.h"
#include "tests/TestSupport.h"

namespace {

using testsupport::RandomBytes;

// The fragment code as defined: little-endian words, X their XOR folded to a
// byte, L the XOR of the positions 4i + j of the bytes of odd parity.
uint16_t FragmentModel(const std::vector<uint8_t>& d) {
  uint32_t x = 0, l = 0;
  for (size_t i = 0; i < d.size() / 4; ++i) {
    uint32_t w = 0;
    for (int j = 3; j >= 0; --j) w = w << 8 | d[4 * i + size_t(j)];
    x ^= w;
    for (uint32_t j = 0; j < 4; ++j) {
      const unsigned byte = (w >> (8 * j)) & 0xFF;
      if (__builtin_popcount(byte) & 1) l ^= uint32_t(4 * i + j);
    }
  }
  x ^= x >> 16;
  x ^= x >> 8;
  auto b = [&](int k) { return (x >> k) & 1u; };
  const uint32_t c0 = b(0) ^ b(1) ^ b(5) ^ b(6) ^ b(7), c1 = b(1) ^ b(3) ^ b(4) ^ b(7);
  const uint32_t c2 = b(0) ^ b(1) ^ b(2) ^ b(4) ^ b(6), c3 = b(0) ^ b(2) ^ b(3) ^ b(5);
  return uint16_t(c0 | c1 << 1 | c2 << 2 | c3 << 3 | l << 4);
}

// The reflected 52-bit register, one bit at a time.
std::vector<uint8_t> Bch4Model(const std::vector<uint8_t>& d, size_t len) {
  uint64_t r = 0;
  size_t taken = 0;
  for (size_t i = 0; i < len && taken < 8139; ++i)
    for (int k = 0; k < 8 && taken < 8139; ++k, ++taken) {
      const uint64_t f = ((d[i] >> k) & 1u) ^ (r & 1u);
      r >>= 1;
      if (f) r ^= 0x974798D860000ull;
    }
  std::vector<uint8_t> out(8);
  const uint32_t lo = uint32_t(r), hi = uint32_t(r >> 32);
  for (int k = 0; k < 4; ++k) {
    out[size_t(k)] = uint8_t(lo >> (8 * k));
    out[size_t(4 + k)] = uint8_t(hi >> (8 * k));
  }
  return out;
}

// GF(2^10) as the table sectors' encoder builds it, the generator from its
// recurrence, and the long division symbol by symbol.
uint32_t GfMul(uint32_t a, uint32_t b) {
  uint32_t p = 0;
  for (int i = 0; i < 16; ++i)
    if ((a >> i) & 1u) p ^= b << i;
  for (int i = 31; i >= 10; --i)
    if ((p >> i) & 1u) p ^= 0x409u << (i - 10);
  return p;
}
std::vector<uint32_t> Generator() {
  std::vector<uint32_t> pw(1024);
  pw[0] = 1;
  for (int i = 1; i < 1024; ++i) pw[size_t(i)] = GfMul(pw[size_t(i - 1)], 2);
  std::vector<uint32_t> g(9, 0);
  g[0] = 1;
  for (int i = 1; i <= 8; ++i) {
    g[size_t(i)] = 1;
    for (int j = i - 1; j >= 1; --j)
      g[size_t(j)] =
          g[size_t(j)] == 0 ? g[size_t(j - 1)] : GfMul(pw[size_t(i)], g[size_t(j)]) ^ g[size_t(j - 1)];
    g[0] = pw[size_t((i * (i + 1) / 2) % 1023)];
  }
  return g;
}
std::vector<uint8_t> Rs10Model(const std::vector<uint8_t>& d) {
  const std::vector<uint32_t> g = Generator();
  std::vector<uint32_t> c(520, 0);  // c[k] = coefficient of x^(519 - k)
  for (size_t m = 0; m < 512; ++m) c[m] = d[m];
  for (size_t k = 0; k < 512; ++k) {
    const uint32_t f = c[k];
    if (f == 0) continue;
    for (int j = 0; j <= 8; ++j) c[k + size_t(8 - j)] ^= GfMul(f, g[size_t(j)]);
  }
  std::vector<uint8_t> out(10, 0);
  for (int j = 0; j < 8; ++j) {
    const uint32_t p = c[size_t(519 - j)];
    for (int b = 0; b < 10; ++b)
      if ((p >> b) & 1u) out[size_t((10 * j + b) / 8)] |= uint8_t(1u << ((10 * j + b) % 8));
  }
  return out;
}

// The system-block parity as defined: the generator (x + 1)(x + alpha) ..
// (x + alpha^5), the six registers fed the bit-reversed bytes, the 60 bits
// packed behind four zero bits.
std::vector<uint8_t> Sys520Model(const std::vector<uint8_t>& d) {
  std::vector<uint32_t> pw(1023);
  pw[0] = 1;
  for (int i = 1; i < 1023; ++i) pw[size_t(i)] = GfMul(pw[size_t(i - 1)], 2);
  std::vector<uint32_t> g{1};  // g[k] = coefficient of x^k
  for (int i = 0; i < 6; ++i) {
    std::vector<uint32_t> n(g.size() + 1, 0);
    for (size_t k = 0; k < g.size(); ++k) {
      n[k + 1] ^= g[k];
      n[k] ^= GfMul(g[k], pw[size_t(i)]);
    }
    g = n;
  }
  uint32_t r[6] = {};
  for (uint8_t byte : d) {
    uint32_t sym = 0;
    for (int i = 0; i < 8; ++i) sym |= uint32_t((byte >> i) & 1u) << (9 - i);
    const uint32_t f = sym ^ r[0];
    for (int k = 0; k < 5; ++k) r[k] = r[k + 1] ^ GfMul(f, g[size_t(5 - k)]);
    r[5] = GfMul(f, g[0]);
  }
  std::vector<uint8_t> out(8, 0);
  int pos = 4;
  for (int k = 0; k < 6; ++k)
    for (int b = 0; b < 10; ++b, ++pos)
      if ((r[k] >> b) & 1u) out[size_t(pos / 8)] |= uint8_t(0x80u >> (pos % 8));
  return out;
}

}  // namespace

TEST(HeaderFragmentCode, KnownAnswersAndModel) {
  std::vector<uint8_t> d(528, 0);
  d[5] = 0x01;
  EXPECT_EQ(ecc::hamming::HeaderFragmentCode(d.data(), 528), 0x005D);
  d[5] = 0;
  d[300] = 0x80;
  EXPECT_EQ(ecc::hamming::HeaderFragmentCode(d.data(), 528), 0x12C3);
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    const auto r = RandomBytes(528, seed);
    EXPECT_EQ(ecc::hamming::HeaderFragmentCode(r.data(), 528), FragmentModel(r)) << seed;
  }
}

TEST(TableCopyCodes, Bch4Lsb13MatchesTheBitSerialRegister) {
  for (size_t len : {520u, 528u, 1100u}) {
    for (uint32_t seed = 1; seed <= 8; ++seed) {
      const auto r = RandomBytes(len, seed);
      uint8_t out[8];
      ecc::table::Bch4Lsb13(r.data(), len, out);
      EXPECT_EQ(std::vector<uint8_t>(out, out + 8), Bch4Model(r, len)) << len << " " << seed;
    }
  }
  // One set bit: the register after the data's last bits, here x^0 alone.
  std::vector<uint8_t> one(520, 0);
  one[519] = 0x80;
  uint8_t out[8];
  ecc::table::Bch4Lsb13(one.data(), 520, out);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 8),
            (std::vector<uint8_t>{0, 0, 0x86, 0x8D, 0x79, 0x74, 0x09, 0}));
}

TEST(TableCopyCodes, Rs10SectorKnownAnswersAndModel) {
  EXPECT_EQ(Generator(),
            (std::vector<uint32_t>{0x344, 0x24B, 0x03A, 0x3A0, 0x297, 0x143, 0x033, 0x1FE, 0x001}));
  std::vector<uint8_t> d(512, 0xFF);
  uint8_t out[10];
  ecc::table::Rs10Sector(d.data(), out);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 10),
            (std::vector<uint8_t>{0x3F, 0x27, 0x56, 0xF5, 0x29, 0xD8, 0x61, 0xD9, 0x9D, 0x14}));
  d[0] = 0xFC;
  ecc::table::Rs10Sector(d.data(), out);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 10),
            (std::vector<uint8_t>{0xDB, 0xE7, 0xBD, 0x62, 0x62, 0x64, 0x6D, 0xAA, 0x1B, 0x80}));
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    const auto r = RandomBytes(512, seed);
    ecc::table::Rs10Sector(r.data(), out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 10), Rs10Model(r)) << seed;
  }
}

TEST(TableCopyCodes, Rs10Sys520KnownAnswersAndModel) {
  uint8_t out[8];
  std::vector<uint8_t> d(520, 0xFF);
  ecc::table::Rs10Sys520(d.data(), out);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 8),
            (std::vector<uint8_t>{0x0A, 0xDD, 0xC5, 0xF4, 0x61, 0x41, 0xF2, 0xCB}));
  std::fill(d.begin(), d.end(), 0);
  ecc::table::Rs10Sys520(d.data(), out);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 8), std::vector<uint8_t>(8, 0));
  d[519] = 0x01;
  ecc::table::Rs10Sys520(d.data(), out);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 8),
            (std::vector<uint8_t>{0x0E, 0x74, 0x22, 0x2A, 0x44, 0x94, 0xFA, 0x60}));
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    const auto r = RandomBytes(520, seed);
    ecc::table::Rs10Sys520(r.data(), out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), Sys520Model(r)) << seed;
  }
}
