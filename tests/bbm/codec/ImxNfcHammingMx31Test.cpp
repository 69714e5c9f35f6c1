// The i.MX NFC Hamming codes against a bit-serial model written from the
// MX31 header scheme's definition (each result bit the XOR of a set of data
// bits, then inverted) and its known answers.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "bbm/codec/ImxNfcHamming.h"

namespace {

// Bit j of byte i enters: by bit k (k = 1..nIndexBits - 1) of i the bits
// 2(k - 1) / 2(k - 1) + 1 (clear / set); by bit k of j (k = 0..2) the bits
// c + 2k / c + 2k + 1; by bit 0 of i the bits c + 6 / c + 7; c being the
// first column bit.
uint32_t Reference(const std::vector<uint8_t>& d, int nIndexBits, int c) {
  uint32_t code = 0;
  for (uint32_t i = 0; i < d.size(); ++i)
    for (uint32_t j = 0; j < 8; ++j) {
      if (!((d[i] >> j) & 1u)) continue;
      for (int k = 1; k < nIndexBits; ++k) code ^= 1u << (2 * (k - 1) + ((i >> k) & 1u));
      for (int k = 0; k < 3; ++k) code ^= 1u << (c + 2 * k + ((j >> k) & 1u));
      code ^= 1u << (c + 6 + (i & 1u));
    }
  return ~code & ((1u << (c + 8)) - 1);
}

TEST(ImxNfcHammingMx31, KnownAnswers) {
  std::vector<uint8_t> d(512, 0);
  EXPECT_EQ(ecc::make_ecc_512byte(d.data()), 0xFFFFFFu);
  EXPECT_EQ(ecc::make_ecc_3byte(d.data()), 0x3FFu);
  d[0] = 1;
  EXPECT_EQ(ecc::make_ecc_512byte(d.data()), 0xAAAAAAu);
  d[0] = 0;
  d[511] = 1;
  EXPECT_EQ(ecc::make_ecc_512byte(d.data()), 0x6A5555u);
  EXPECT_EQ(Reference(d, 9, 16), 0x6A5555u);
}

TEST(ImxNfcHammingMx31, MatchesTheBitSerialModel) {
  std::mt19937 rng(134);
  for (int n = 0; n < 64; ++n) {
    std::vector<uint8_t> d(512);
    for (auto& b : d) b = uint8_t(rng() >> 24);
    ASSERT_EQ(ecc::make_ecc_512byte(d.data()), Reference(d, 9, 16)) << n;
    const std::vector<uint8_t> three(d.begin(), d.begin() + 3);
    ASSERT_EQ(ecc::make_ecc_3byte(three.data()), Reference(three, 2, 2)) << n;
  }
}

}  // namespace
