// The vendor-page check codes against bit-by-bit models written from their
// formats' definitions and against the formats' known answers.
#include "bbm/codec/VendorPageCodes.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <vector>
#include "tests/TestSupport.h"

namespace {

using testsupport::RandomBytes;

int Bit(uint32_t v, int k) { return int((v >> k) & 1u); }

uint8_t Reverse(uint8_t v) {
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i) r = uint8_t(r | (Bit(v, i) << (7 - i)));
  return r;
}

// The line/column code as its format states it: X, the parities P(k, v)
// counted byte by byte and bit by bit, the three bytes assembled bit by bit.
std::vector<uint8_t> LineColumnModel(const std::vector<uint8_t>& d) {
  const int indexBits = d.size() > 4 ? 7 : 2;
  uint8_t x = 0;
  int p[7][2] = {};
  for (size_t i = 0; i < d.size(); ++i) {
    x = uint8_t(x ^ d[i]);
    for (int k = 0; k < indexBits; ++k)
      for (int b = 0; b < 8; ++b) p[k][Bit(uint32_t(i), k)] ^= Bit(d[i], b);
  }
  auto xs = [&](int a, int b, int c, int e) { return Bit(x, a) ^ Bit(x, b) ^ Bit(x, c) ^ Bit(x, e); };
  const uint8_t c = uint8_t(xs(0, 2, 4, 6) << 7 | xs(1, 3, 5, 7) << 6 | xs(0, 1, 4, 5) << 5 |
                            xs(2, 3, 6, 7) << 4 | xs(0, 1, 2, 3) << 3 | xs(4, 5, 6, 7) << 2);
  const uint8_t rl = uint8_t(p[0][0] << 7 | p[0][1] << 6 | p[1][0] << 5 | p[1][1] << 4 | p[2][0] << 3 |
                             p[2][1] << 2 | p[3][0] << 1 | p[3][1]);
  const uint8_t rh =
      uint8_t(p[4][0] << 7 | p[4][1] << 6 | p[5][0] << 5 | p[5][1] << 4 | p[6][0] << 3 | p[6][1] << 2);
  return {0x00, Reverse(c), Reverse(rh), Reverse(rl)};
}

// The bit-position code as the sum of 0xFFFF * (k + 1) modulo 2^32 over the
// set bits (XOR as the sum).
uint32_t BitPositionModel(const std::vector<uint8_t>& d) {
  uint32_t code = 0;
  for (uint32_t k = 0; k < 8 * d.size(); ++k)
    if (Bit(d[k / 8], int(k % 8))) code ^= uint32_t(0xFFFFu * uint64_t(k + 1));
  return code;
}

// The HCC CRC bit by bit from its register description.
uint32_t HccCrcModel(const uint8_t* d, size_t n) {
  uint32_t r = 1;
  for (size_t i = 0; i < n; ++i)
    for (int b = 0; b < 8; ++b) r = (r & 1u) != uint32_t(Bit(d[i], b)) ? (r >> 1) ^ 0x84088000u : r >> 1;
  return r;
}

std::vector<uint8_t> Code(const std::vector<uint8_t>& d) {
  std::vector<uint8_t> out(4, 0xEE);
  ecc::hamming::LineColumnCode(d.data(), uint32_t(d.size()), out.data());
  return out;
}

}  // namespace

TEST(VendorPageCodes, LineColumnCodeMatchesItsModel) {
  EXPECT_EQ(Code({0x00, 0x00, 0x00, 0x01}), (std::vector<uint8_t>{0x00, 0x15, 0x00, 0x0A}));
  EXPECT_EQ(Code(std::vector<uint8_t>(128, 0x00)), (std::vector<uint8_t>{0, 0, 0, 0}));
  for (uint32_t seed = 1; seed <= 40; ++seed)
    for (size_t len : {size_t(4), size_t(128)}) {
      const auto d = RandomBytes(len, seed * 7 + uint32_t(len));
      ASSERT_EQ(Code(d), LineColumnModel(d)) << "seed " << seed << " length " << len;
    }
  // Every single bit of a 128-byte block changes the code.
  const auto d = RandomBytes(128, 99);
  for (size_t k = 0; k < 8 * d.size(); k += 37) {
    auto f = d;
    f[k / 8] = uint8_t(f[k / 8] ^ (1u << (k % 8)));
    EXPECT_NE(Code(f), Code(d)) << "bit " << k;
  }
  uint8_t out[4];
  EXPECT_THROW(ecc::hamming::LineColumnCode(d.data(), 64, out), std::invalid_argument);
}

TEST(VendorPageCodes, BitPositionCodeMatchesItsModel) {
  std::vector<uint8_t> d(2048, 0x00);
  EXPECT_EQ(ecc::hamming::BitPositionCode(d.data(), d.size()), 0u);
  d[0] = 0x01;
  EXPECT_EQ(ecc::hamming::BitPositionCode(d.data(), d.size()), 0x0000FFFFu);
  d[0] = 0x00;
  d[1] = 0x01;
  EXPECT_EQ(ecc::hamming::BitPositionCode(d.data(), d.size()), 0x0008FFF7u);
  d[2047] = 0x80;  // k = 16383
  EXPECT_EQ(ecc::hamming::BitPositionCode(d.data(), d.size()), 0x0008FFF7u ^ 0x3FFFC000u);
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    const auto r = RandomBytes(2048, seed);
    ASSERT_EQ(ecc::hamming::BitPositionCode(r.data(), r.size()), BitPositionModel(r)) << "seed " << seed;
  }
  const auto big = RandomBytes(8192, 5);
  EXPECT_EQ(ecc::hamming::BitPositionCode(big.data(), big.size()), BitPositionModel(big));
  EXPECT_THROW(ecc::hamming::BitPositionCode(big.data(), 8193), std::invalid_argument);
}

TEST(VendorPageCodes, HccCrcMatchesItsModel) {
  const uint8_t abc[] = {'a', 'b', 'c'};
  EXPECT_EQ(ecc::HccCrc32(abc, 3), 0x03794644u);
  EXPECT_EQ(ecc::HccCrc32(abc, 0), 1u);
  EXPECT_EQ(ecc::HccCrc32Update(ecc::HccCrc32Update(1, abc, 1), abc + 1, 2), 0x03794644u);
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    const auto d = RandomBytes(2040, seed);
    for (size_t n : {size_t(1), size_t(7), size_t(2040)})
      ASSERT_EQ(ecc::HccCrc32(d.data(), n), HccCrcModel(d.data(), n)) << "seed " << seed << " n " << n;
  }
}
