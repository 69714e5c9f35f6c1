// The controller sector's Reed-Solomon check bytes, against a bit-serial
// encoder written from the code's definition (its own field tables, the
// generator coefficients in log form, the division register step by step)
// and the known answers of the table pages that use it.
#include "bbm/codec/NfcSectorCode.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace ecc;

namespace {

// GF(2^9) with x^9 + x^4 + 1: antilog[i] = alpha^i, log[v] for v != 0.
struct Field9 {
  int antilog[511];
  int log[512];
  Field9() {
    int v = 1;
    for (int i = 0; i < 511; ++i) {
      antilog[i] = v;
      log[v] = i;
      v <<= 1;
      if (v & 0x200) v ^= 0x211;
    }
  }
  int mul(int a, int b) const { return a && b ? antilog[(log[a] + log[b]) % 511] : 0; }
};
const Field9& F() {
  static const Field9 f;
  return f;
}

// g0 .. g7 of (x + a)(x + a^2) .. (x + a^8), log form.
const int kGenLog[8] = {36, 427, 227, 130, 112, 121, 209, 400};

std::vector<uint8_t> RefCheck(const uint8_t* sector) {
  const Field9& f = F();
  // Symbols: complemented bytes 0..518 as one LSB-first stream, 9 bits each.
  std::vector<int> bits;
  for (int j = 0; j < 519; ++j)
    for (int k = 0; k < 8; ++k) bits.push_back(((~sector[j]) >> k) & 1);
  std::vector<int> m;
  for (size_t s = 0; s < bits.size(); s += 9) {
    int v = 0;
    for (int b = 0; b < 9 && s + size_t(b) < bits.size(); ++b) v |= bits[s + size_t(b)] << b;
    m.push_back(v);
  }
  EXPECT_EQ(m.size(), 462u);
  int p[8] = {0};
  for (int sym : m) {
    const int fb = sym ^ p[7];
    if (fb == 0) {
      for (int j = 7; j > 0; --j) p[j] = p[j - 1];
      p[0] = 0;
      continue;
    }
    const int L = f.log[fb];
    for (int j = 7; j > 0; --j) p[j] = p[j - 1] ^ f.antilog[(L + kGenLog[j]) % 511];
    p[0] = f.antilog[(L + kGenLog[0]) % 511];
  }
  // p7 .. p0, each LSB first, into bytes LSB first; complemented.
  std::vector<int> out;
  for (int j = 7; j >= 0; --j)
    for (int b = 0; b < 9; ++b) out.push_back((p[j] >> b) & 1);
  std::vector<uint8_t> check(9, 0);
  for (size_t i = 0; i < out.size(); ++i) check[i / 8] = uint8_t(check[i / 8] | (out[i] << (i % 8)));
  for (auto& c : check) c = uint8_t(~c);
  return check;
}

std::vector<uint8_t> Check(const uint8_t* sector) {
  std::vector<uint8_t> c(9, 0xA5);
  nfc_rs9_sector_check(sector, c.data());
  return c;
}

std::vector<uint8_t> TablePageSector(const char sig[4]) {
  std::vector<uint8_t> s(528, 0xFF);
  for (int i = 0; i < 4; ++i) s[512 + size_t(i)] = uint8_t(sig[i]);
  s[516] = 0x01;
  return s;
}

}  // namespace

TEST(NfcSectorCode, GeneratorCoefficientsAreTheProductOfTheEightRoots) {
  const Field9& f = F();
  std::vector<int> g{1};  // lowest degree first
  for (int i = 1; i <= 8; ++i) {
    std::vector<int> q(g.size() + 1, 0);
    for (size_t j = 0; j < g.size(); ++j) {
      q[j + 1] ^= g[j];
      q[j] ^= f.mul(g[j], f.antilog[i]);
    }
    g = q;
  }
  ASSERT_EQ(g[8], 1);
  for (int j = 0; j < 8; ++j) EXPECT_EQ(f.log[g[size_t(j)]], kGenLog[j]) << "g" << j;
}

TEST(NfcSectorCode, KnownAnswers) {
  const std::vector<uint8_t> erased(528, 0xFF);
  EXPECT_EQ(Check(erased.data()), std::vector<uint8_t>(9, 0xFF));
  const std::vector<uint8_t> zeros(528, 0x00);
  EXPECT_EQ(Check(zeros.data()),
            (std::vector<uint8_t>{0x0F, 0xBD, 0xB0, 0x78, 0xC0, 0x40, 0x41, 0xB5, 0x28}));
  EXPECT_EQ(Check(TablePageSector("Bbt0").data()),
            (std::vector<uint8_t>{0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB}));
  EXPECT_EQ(Check(TablePageSector("1tbB").data()),
            (std::vector<uint8_t>{0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35}));
}

TEST(NfcSectorCode, MatchesTheBitSerialEncoderAndIgnoresTheCheckBytes) {
  std::mt19937 rng(7);
  for (int round = 0; round < 8; ++round) {
    std::vector<uint8_t> s(528);
    for (auto& b : s) b = uint8_t(rng());
    if (round == 1) s.assign(528, 0xFF), s[518] = 0x1F;  // only the last symbol's bits
    if (round == 2) s.assign(528, 0xFF), s[0] = 0xFE;    // only the first bit
    const std::vector<uint8_t> want = RefCheck(s.data());
    EXPECT_EQ(Check(s.data()), want) << "round " << round;
    for (size_t i = 519; i < 528; ++i) s[i] = uint8_t(s[i] ^ 0x5A);
    EXPECT_EQ(Check(s.data()), want) << "round " << round << " with other check bytes";
  }
}
