// Boot-ROM BCH codec over GF(2^15), t = 16.
#include "bbm/Monahans_BCH.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "bbm/codec/EccToolkit.h"
#include "tests/TestSupport.h"

namespace {

using testsupport::RandomLowBytes;

// The output starts at zero, so the 30 bytes (240 bits) compared later are what CalBootRomEcc
// wrote for the 2080 data bytes in d.
std::vector<uint8_t> Parity(const std::vector<uint8_t>& d) {
  std::vector<uint8_t> p(30);
  CalBootRomEcc(d.data(), p.data());
  return p;
}

// Codeword coefficients: data bit j of byte i at x^(16879 - 8i - j), parity
// byte k bit 7 - b at x^(8k + b).
ecc::BinPoly Codeword(const std::vector<uint8_t>& d, const std::vector<uint8_t>& p) {
  // 2080 * 8 data bits plus 240 parity bits make 16880 coefficients. The last data bit, i = 2079
  // and j = 7, lands at 16879 - 16632 - 7 = 240, just above the parity.
  ecc::BinPoly c(16880, 0);
  for (int i = 0; i < 2080; ++i)
    for (int j = 0; j < 8; ++j) c[size_t(16879 - 8 * i - j)] = uint8_t((d[size_t(i)] >> j) & 1);
  // Parity bits run the other way round from data bits: bit 7 of p[0] is x^0 and bit 0 is x^7.
  for (int k = 0; k < 30; ++k)
    for (int b = 0; b < 8; ++b) c[size_t(8 * k + b)] = uint8_t((p[size_t(k)] >> (7 - b)) & 1);
  return c;
}

}  // namespace

TEST(BootRomBch, TablesAndGenerator) {
  EXPECT_EQ(BCH::exp2IntConversionTable[0], 1u);
  EXPECT_EQ(BCH::exp2IntConversionTable[15], 3u);
  EXPECT_EQ(BCH::exp2IntConversionTable[32766], 0x4001u);  // alpha^-1 = alpha^14 + 1
  EXPECT_EQ(BCH::exp2IntConversionTable[32767], 0u);
  EXPECT_EQ(BCH::rootTable[0], 1);
  EXPECT_EQ(BCH::rootTable[15], 3);
  // Entry 239 is 15 * 15 + 14, so it is 31 doubled 14 times modulo the group order 32767, which
  // gives 16399.
  EXPECT_EQ(BCH::rootTable[239], (31 << 14) % 32767);
  BCH bch;
  EXPECT_TRUE(bch.valid());
  // A generator of degree 16 * 15 = 240 has 241 coefficients, hence the end at 241.
  const ecc::BinPoly g(bch.generator(), bch.generator() + 241);
  EXPECT_EQ(g, ecc::bch_generator(15, 0x8003, 16));
}

TEST(BootRomBch, ZerosLinearityAndTheSlowEncoder) {
  EXPECT_EQ(Parity(std::vector<uint8_t>(2080, 0)), std::vector<uint8_t>(30, 0));
  const auto a = RandomLowBytes(2080, 1), b = RandomLowBytes(2080, 2);
  std::vector<uint8_t> x(2080);
  for (size_t i = 0; i < x.size(); ++i) x[i] = a[i] ^ b[i];
  // A constant mixed into the parity would cancel in pa ^ pb but stay in px, so this comparison
  // would fail.
  const auto pa = Parity(a), pb = Parity(b), px = Parity(x);
  for (int k = 0; k < 30; ++k) EXPECT_EQ(px[size_t(k)], pa[size_t(k)] ^ pb[size_t(k)]);
  // The coefficient-per-int encoder of the class gives the same remainder.
  static BCH bch;
  for (uint32_t seed : {1u, 3u, 4u}) {
    const auto d = RandomLowBytes(2080, seed);
    const auto p = Parity(d);
    std::vector<int> msg(16880, 0), rem(240, 0);
    for (int i = 0; i < 2080; ++i)
      for (int j = 0; j < 8; ++j) msg[size_t(16879 - 8 * i - j)] = (d[size_t(i)] >> j) & 1;
    bch.encode(msg.data(), rem.data());
    for (int k = 0; k < 30; ++k)
      for (int bit = 0; bit < 8; ++bit)
        ASSERT_EQ((p[size_t(k)] >> (7 - bit)) & 1, rem[size_t(8 * k + bit)])
            << seed << ": " << k << "." << bit;
  }
}

TEST(BootRomBch, AppendedParityGivesZeroSyndromes) {
  ecc::GaloisField gf(15, 0x8003);
  std::vector<uint8_t> d(2080, 0);
  d[2079] = 0x80;  // x^240
  for (const auto& data : {d, RandomLowBytes(2080, 9)}) {
    const auto p = Parity(data);
    const auto c = Codeword(data, p);
    // A code with t = 16 needs 2t = 32 consecutive roots, so j runs from 1 to 32.
    for (int j = 1; j <= 32; ++j) EXPECT_EQ(ecc::poly_eval_binary(gf, c, j), 0u) << j;
  }
  // x^240 mod g: the parity of the single bit is that remainder.
  BCH bch;
  // One coefficient above the remainder's 240 is enough: x^240 is the lowest power that has to be
  // reduced.
  std::vector<int> msg(241, 0), rem(240);
  msg[240] = 1;
  BCH::findRemainderGF2(msg.data(), 240, const_cast<int*>(bch.generator()), 240, rem.data());
  const auto p = Parity(d);
  for (int i = 0; i < 240; ++i) EXPECT_EQ((p[size_t(i / 8)] >> (7 - i % 8)) & 1, rem[size_t(i)]) << i;
}
