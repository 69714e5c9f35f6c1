// The 10-bit Reed-Solomon table code in both of its forms, against a
// bit-serial model written from the code's definition (carry-less products
// reduced by x^10 + x^3 + 1, the generator multiplied out factor by factor,
// the long division of the code word, the one-byte bit accumulator of the
// packing) and the known answers of the table pages that use it.
#include "bbm/codec/Rs10TableCode.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace ecc;

namespace {

// Carry-less product of a and b, reduced by 0x409.
int Mul(int a, int b) {
  int p = 0;
  for (int i = 0; i < 16; ++i)
    if ((a >> i) & 1) p ^= b << i;
  for (int i = 30; i >= 10; --i)
    if ((p >> i) & 1) p ^= 0x409 << (i - 10);
  return p;
}
int Alpha(int e) {
  int v = 1;
  for (int i = 0; i < e % 1023; ++i) v = Mul(v, 2);
  return v;
}
// g0 .. g8 of (x + a)(x + a^2) .. (x + a^8), one factor at a time.
std::vector<int> Generator() {
  std::vector<int> g(9, 0);
  g[0] = 1;
  for (int j = 1; j <= 8; ++j) {
    std::vector<int> n(9, 0);
    for (int i = 0; i <= j; ++i) {
      const int shifted = i > 0 ? g[i - 1] : 0;  // x * g
      n[i] = shifted ^ Mul(Alpha(j), g[i]);      // + a^j * g
    }
    g = n;
  }
  return g;
}
// The remainder of the code word: symbols s (first highest) times x^8
// divided by g; r[j] the coefficient of x^j.
std::vector<int> Remainder(const std::vector<int>& s) {
  static const std::vector<int> g = Generator();
  const size_t n = s.size() + 8;
  std::vector<int> c(n, 0);
  for (size_t i = 0; i < s.size(); ++i) c[n - 1 - i] = s[i];
  for (size_t j = n - 1; j >= 8; --j) {
    if (c[j] == 0) continue;
    const int f = c[j];
    for (int l = 1; l <= 8; ++l) c[j - l] ^= Mul(f, g[8 - l]);
    c[j] = 0;
  }
  return std::vector<int>(c.begin(), c.begin() + 8);
}
// Ten bits per value, bit 0 first, through a one-byte accumulator.
std::vector<uint8_t> Packed(const std::vector<int>& v) {
  std::vector<uint8_t> out;
  unsigned acc = 0;
  int bits = 0;
  for (int x : v)
    for (int b = 0; b < 10; ++b) {
      if (bits != 0) acc >>= 1;
      if ((x >> b) & 1) acc |= 0x80;
      if (++bits == 8) {
        out.push_back(uint8_t(acc));
        acc = 0;
        bits = 0;
      }
    }
  return out;
}
std::vector<uint8_t> RefRow(const std::vector<uint8_t>& d) {
  return Packed(Remainder(std::vector<int>(d.begin(), d.end())));
}
std::vector<uint8_t> RefComplemented(const std::vector<uint8_t>& d) {
  std::vector<int> s;
  for (uint8_t b : d) s.push_back(b ^ 0xFF);
  const std::vector<int> r = Remainder(s);
  std::vector<int> v;
  for (int j = 7; j >= 0; --j) v.push_back(r[j] ^ 0x3FF);
  return Packed(v);
}

std::vector<uint8_t> Row(const std::vector<uint8_t>& d) {
  std::vector<uint8_t> g(10);
  rs10::RowGroup(d.data(), d.size(), g.data());
  return g;
}
std::vector<uint8_t> Complemented(const std::vector<uint8_t>& d) {
  std::vector<uint8_t> g(10);
  rs10::ComplementedGroup(d.data(), d.size(), g.data());
  return g;
}
std::vector<uint8_t> Bytes(std::initializer_list<int> v) { return std::vector<uint8_t>(v.begin(), v.end()); }

TEST(Rs10TableCode, FieldAndGenerator) {
  const ReedSolomon& rs = rs10::Code();
  EXPECT_EQ(rs.field().exp(1023), 1u);
  EXPECT_EQ(rs.field().exp(10), 0x009u);
  const std::vector<uint16_t> want = {0x344, 0x24B, 0x03A, 0x3A0, 0x297, 0x143, 0x033, 0x1FE, 0x001};
  EXPECT_EQ(rs.generator(), want);
  const std::vector<int> g = Generator();
  EXPECT_EQ(std::vector<uint16_t>(g.begin(), g.end()), want);
  // The coefficients by their logarithms.
  const int logs[8] = {36, 567, 403, 407, 607, 398, 385, 540};
  for (int j = 0; j < 8; ++j) EXPECT_EQ(rs.field().exp(logs[j]), want[j]) << j;
}

TEST(Rs10TableCode, KnownAnswers) {
  std::vector<uint8_t> d(512, 0x00);
  EXPECT_EQ(Row(d), std::vector<uint8_t>(10, 0x00));
  EXPECT_EQ(Complemented(d), Bytes({0xAD, 0x8B, 0x78, 0xDA, 0x89, 0x58, 0xAB, 0x62, 0x27, 0x30}));
  d[511] = 0x01;
  EXPECT_EQ(Row(d), Bytes({0x44, 0x2F, 0xA9, 0x03, 0xE8, 0x97, 0x0E, 0x35, 0x83, 0x7F}));
  d[511] = 0x00;
  d[0] = 0x01;
  EXPECT_EQ(Row(d), Bytes({0x5C, 0x5C, 0xD9, 0x72, 0xC7, 0x93, 0x07, 0xA1, 0xBD, 0x73}));
  d[0] = 'a', d[1] = 'b', d[2] = 'c';
  EXPECT_EQ(Row(d), Bytes({0x1B, 0x4E, 0x24, 0x77, 0x26, 0xC6, 0xFD, 0x43, 0x0D, 0x7D}));
  EXPECT_EQ(Complemented(d), Bytes({0x59, 0xDA, 0x8B, 0x55, 0xF8, 0xC1, 0x63, 0x5F, 0xF6, 0xB6}));

  std::vector<uint8_t> ff(512, 0xFF);
  EXPECT_EQ(Row(ff), Bytes({0x3F, 0x27, 0x56, 0xF5, 0x29, 0xD8, 0x61, 0xD9, 0x9D, 0x14}));
  EXPECT_EQ(Complemented(ff), std::vector<uint8_t>(10, 0xFF));
  ff[0] = 0xF3;  // block 1 of a table marked bad
  EXPECT_EQ(Complemented(ff), Bytes({0xA5, 0x8E, 0x39, 0xCF, 0x43, 0x4E, 0x3B, 0xD8, 0xC2, 0x1B}));
  ff[0] = 0x03, ff[1] = 0xF3;  // blocks 1, 2, 3 and 5
  EXPECT_EQ(Complemented(ff), Bytes({0x94, 0xAB, 0xEA, 0xDB, 0x67, 0x79, 0xE2, 0x06, 0x8A, 0x8B}));

  // The eight signature bytes of the two table copies, alone or behind
  // 504 bytes of 0xFF.
  const std::vector<uint8_t> mainSig = Bytes({0x01, 0x42, 0x62, 0x74, 0x30, 0xFF, 0xFF, 0xFF});
  const std::vector<uint8_t> mirrorSig = Bytes({0x01, 0x31, 0x74, 0x62, 0x42, 0xFF, 0xFF, 0xFF});
  EXPECT_EQ(Complemented(mainSig), Bytes({0x75, 0xC9, 0xE0, 0x4D, 0xCA, 0xB4, 0xEB, 0x39, 0x17, 0x93}));
  EXPECT_EQ(Complemented(mirrorSig), Bytes({0x1A, 0xBA, 0x08, 0x2F, 0xE9, 0x8E, 0x15, 0x84, 0x5E, 0xBD}));
  std::vector<uint8_t> padded(504, 0xFF);
  padded.insert(padded.end(), mainSig.begin(), mainSig.end());
  EXPECT_EQ(Complemented(padded), Complemented(mainSig));
}

TEST(Rs10TableCode, AgreesWithTheBitSerialModel) {
  std::mt19937 rng(1008);
  for (int n : {512, 512, 512, 8, 1, 100}) {
    std::vector<uint8_t> d(static_cast<size_t>(n));
    for (auto& b : d) b = uint8_t(rng());
    EXPECT_EQ(Row(d), RefRow(d)) << n;
    EXPECT_EQ(Complemented(d), RefComplemented(d)) << n;
  }
  std::vector<uint8_t> ff(512, 0xFF);
  EXPECT_EQ(Row(ff), RefRow(ff));
}

}  // namespace
