// The 24-bit Hamming code of 256 16-bit words against a bit-serial model of
// its definition and its known answers.
#include "bbm/codec/Hamming256Word.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Bit by bit: every data bit j of word m enters the line parities by the
// bits of m and the column parities by the bits of j; then all inverted.
uint32_t Reference(const std::vector<uint8_t>& d) {
  uint32_t code = 0;
  for (uint32_t m = 0; m < 256; ++m) {
    const uint32_t w = uint32_t(d[2 * m]) | uint32_t(d[2 * m + 1]) << 8;
    for (uint32_t j = 0; j < 16; ++j) {
      if (!((w >> j) & 1u)) continue;
      for (uint32_t k = 0; k < 8; ++k) code ^= 1u << (2 * k + ((m >> k) & 1u));
      for (uint32_t k = 0; k < 4; ++k) code ^= 1u << (16 + 2 * k + ((j >> k) & 1u));
    }
  }
  return ~code & 0xFFFFFFu;
}

TEST(Hamming256Word, KnownAnswers) {
  struct Case {
    uint32_t word, bit;  // the one bit set (word 256: none)
    uint32_t code;
  };
  const Case cases[] = {{256, 0, 0xFFFFFF}, {0, 0, 0xAAAAAA}, {1, 0, 0xAAAAA9}, {255, 15, 0x555555}};
  for (const Case& c : cases) {
    std::vector<uint8_t> d(512, 0);
    if (c.word < 256) d[2 * c.word + c.bit / 8] = uint8_t(1u << (c.bit % 8));
    EXPECT_EQ(ecc::hamming::Ecc256Words(d.data()), c.code) << c.word << ":" << c.bit;
    EXPECT_EQ(Reference(d), c.code);
  }
}

TEST(Hamming256Word, MatchesTheBitSerialModel) {
  std::mt19937 rng(84);
  for (int n = 0; n < 64; ++n) {
    std::vector<uint8_t> d(512);
    for (auto& b : d) b = uint8_t(rng() >> 24);
    if (n == 1) d.assign(512, 0xFF);
    ASSERT_EQ(ecc::hamming::Ecc256Words(d.data()), Reference(d)) << n;
  }
}

}  // namespace
