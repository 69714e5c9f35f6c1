// The i.MX NFC Hamming codes against their bit tables worked out from the
// parities' definitions, and their known answers.
#include "bbm/codec/ImxNfcHamming.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/schemes/parttable/GmpfTestSupport.h"

using namespace ecc;

using gmpftest::ImxEcc3;
using gmpftest::ImxEcc512;

TEST(ImxNfcHamming, KnownAnswers) {
  std::vector<uint8_t> d(512, 0xFF);
  // Every byte has even parity and every column set holds an even count of ones, so all parities
  // are 0 and the inverted code is 24 ones, the same as for zeros.
  EXPECT_EQ(make_ecc_512byte(d.data()), 0xFFFFFFu);
  d.assign(512, 0x00);
  EXPECT_EQ(make_ecc_512byte(d.data()), 0xFFFFFFu);
  d[0] = 0x01;
  // Bit 0 of byte 0 enters only the parities of clear address bits. Those sit at the even code
  // bits and drop to 0, which leaves 1010 in each nibble.
  EXPECT_EQ(make_ecc_512byte(d.data()), 0xAAAAAAu);
  const uint8_t ff[3] = {0xFF, 0xFF, 0xFF};
  EXPECT_EQ(make_ecc_3byte(ff), 0x3FFu);
}

TEST(ImxNfcHamming, CodesFollowTheirBitTables) {
  std::mt19937 rng(11);
  for (int round = 0; round < 6; ++round) {
    std::vector<uint8_t> d(512);
    for (auto& v : d) v = uint8_t(rng());
    EXPECT_EQ(make_ecc_512byte(d.data()), ImxEcc512(d.data())) << "round " << round;
    const std::vector<uint8_t> t(d.begin(), d.begin() + 3);
    EXPECT_EQ(make_ecc_3byte(t.data()), ImxEcc3(t.data())) << "round " << round;
  }
  const std::vector<uint8_t> bbt = {'B', 'b', 't'};
  EXPECT_EQ(make_ecc_3byte(bbt.data()), ImxEcc3(bbt.data()));
  // A single set bit anywhere names its byte and bit.
  for (size_t i : {size_t(1), size_t(170), size_t(511)}) {
    for (int j : {0, 5, 7}) {
      std::vector<uint8_t> d(512, 0);
      d[i] = uint8_t(1u << j);
      // Byte 511 bit 7 has every address bit set, so there the odd code bits drop instead and the
      // code is 0x555555.
      EXPECT_EQ(make_ecc_512byte(d.data()), ImxEcc512(d.data())) << i << "." << j;
    }
  }
}

TEST(ImxNfcHamming, ParityCodeSplitsTheBits) {
  struct Case {
    char c;
    // Entries 0 to 7 are the character's bits, lowest first, and entry 8 is their XOR: 0x81 has
    // two ones and gives 0, 0xFE has seven and gives 1.
    int bits[9];
  } cases[] = {
      {char(0x00), {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {char(0x01), {1, 0, 0, 0, 0, 0, 0, 0, 1}},
      {char(0x81), {1, 0, 0, 0, 0, 0, 0, 1, 0}},
      {char(0xFE), {0, 1, 1, 1, 1, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    int bits[9];
    parity_code(c.c, bits);
    for (int j = 0; j < 9; ++j) EXPECT_EQ(bits[j], c.bits[j]) << int(uint8_t(c.c)) << " bit " << j;
  }
}
