// The bit-position pair codes of 256- and 512-byte blocks against bit-serial
// models written from their definitions (the placement table of the 3-byte
// code typed in as listed), and their known answers.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "bbm/codec/HammingCodes.h"
#include "tests/TestSupport.h"

using namespace ecc::hamming;

namespace {

using testsupport::RandomBytes;

// Pk1 (bit k of one) and Pk0 (bit k of zero) over the set bits of the data.
void PairsModel(const uint8_t* d, size_t bytes, int ks, uint32_t& one, uint32_t& zero) {
  one = zero = 0;
  for (uint32_t p = 0; p < bytes * 8; ++p) {
    if (!((d[p / 8] >> (p % 8)) & 1)) continue;
    for (int k = 0; k < ks; ++k) {
      if ((p >> k) & 1)
        one ^= 1u << k;
      else
        zero ^= 1u << k;
    }
  }
}

std::vector<uint8_t> Model256(const uint8_t* d) {
  uint32_t a, b;
  PairsModel(d, 256, 11, a, b);
  return {uint8_t(a), uint8_t(a >> 8), uint8_t(b), uint8_t(b >> 8)};
}

// k -> byte.bit of Pk1 and of Pk0, as the format lists them.
struct Place {
  int b1, q1, b0, q0;
};
const Place k8[12] = {{1, 7, 1, 6}, {2, 1, 2, 0}, {2, 3, 2, 2}, {2, 5, 2, 4}, {2, 7, 2, 6}, {0, 1, 0, 0},
                      {0, 3, 0, 2}, {0, 5, 0, 4}, {0, 7, 0, 6}, {1, 1, 1, 0}, {1, 3, 1, 2}, {1, 5, 1, 4}};
const Place k16[12] = {{1, 5, 1, 4}, {1, 7, 1, 6}, {2, 1, 2, 0}, {2, 3, 2, 2}, {2, 5, 2, 4}, {2, 7, 2, 6},
                       {0, 1, 0, 0}, {0, 3, 0, 2}, {0, 5, 0, 4}, {0, 7, 0, 6}, {1, 1, 1, 0}, {1, 3, 1, 2}};

std::vector<uint8_t> Model512(const uint8_t* d, bool wide) {
  uint32_t one, zero;
  PairsModel(d, 512, 12, one, zero);
  std::vector<uint8_t> out(3, 0);
  for (int k = 0; k < 12; ++k) {
    const Place& pl = (wide ? k16 : k8)[k];
    if (!((one >> k) & 1)) out[size_t(pl.b1)] |= uint8_t(1u << pl.q1);  // complemented
    if (!((zero >> k) & 1)) out[size_t(pl.b0)] |= uint8_t(1u << pl.q0);
  }
  return out;
}

TEST(BitPairCodes, MatchTheirBitSerialModels) {
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    const auto d = RandomBytes(512, seed);
    uint8_t c4[4];
    BitPairs256(d.data(), c4);
    EXPECT_EQ(std::vector<uint8_t>(c4, c4 + 4), Model256(d.data())) << "seed " << seed;
    for (bool wide : {false, true}) {
      uint8_t c3[3];
      BitPairs512(d.data(), c3, wide);
      EXPECT_EQ(std::vector<uint8_t>(c3, c3 + 3), Model512(d.data(), wide))
          << "seed " << seed << " wide " << wide;
    }
  }
}

TEST(BitPairCodes, KnownAnswers) {
  std::vector<uint8_t> d(512, 0x00);
  uint8_t c3[3], c4[4];
  for (uint8_t fill : {0x00, 0xFF}) {
    std::fill(d.begin(), d.end(), fill);
    for (bool wide : {false, true}) {
      BitPairs512(d.data(), c3, wide);
      EXPECT_EQ(std::vector<uint8_t>(c3, c3 + 3), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF}));
    }
    BitPairs256(d.data(), c4);
    EXPECT_EQ(std::vector<uint8_t>(c4, c4 + 4), (std::vector<uint8_t>(4, 0)));
  }
  // One set bit at position 0x7FF (the last bit of the chunk): every Pk1 is 1.
  std::fill(d.begin(), d.end(), 0x00);
  d[255] = 0x80;
  BitPairs256(d.data(), c4);
  EXPECT_EQ(std::vector<uint8_t>(c4, c4 + 4), (std::vector<uint8_t>{0xFF, 0x07, 0x00, 0x00}));
  // Bit 0 of byte 0: every Pk0 is 1, so (complemented) every even bit is 0.
  d[255] = 0;
  d[0] = 0x01;
  BitPairs512(d.data(), c3, false);
  EXPECT_EQ(std::vector<uint8_t>(c3, c3 + 3), (std::vector<uint8_t>{0xAA, 0xAA, 0xAA}));
}

}  // namespace
