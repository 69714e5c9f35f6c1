// The line/column parity pass and the i.MX NFC Hamming codes, against the
// parities computed bit by bit from their definitions.
#include "bbm/codec/LineColumnParity.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace ecc;

namespace {

// The standard fixes the mt19937 sequence, so a seed named in a failure message gives the same
// bytes on every platform.
std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = uint8_t(rng() & 0xFF);
  return v;
}

int Bit(uint8_t v, int j) { return (v >> j) & 1; }
int ByteParity(uint8_t v) {
  int p = 0;
  for (int j = 0; j < 8; ++j) p ^= Bit(v, j);
  return p;
}
// LPk (set = 1) or LPk' (set = 0).
int Line(const std::vector<uint8_t>& d, int k, int set) {
  int p = 0;
  // Lines select whole bytes by index, so the parity of each byte is enough and a byte with an
  // even count of ones changes nothing. When k is beyond the highest index bit, set = 1 selects no
  // byte and gives 0.
  for (size_t i = 0; i < d.size(); ++i)
    if (int((i >> k) & 1) == set) p ^= ByteParity(d[i]);
  return p;
}
// XOR over all bytes of the bits j for which inSet(j).
template <class F>
int Column(const std::vector<uint8_t>& d, F inSet) {
  int p = 0;
  for (uint8_t v : d)
    for (int j = 0; j < 8; ++j)
      if (inSet(j)) p ^= Bit(v, j);
  return p;
}
// The n suffix marks the half where the address bit is clear. The two halves of a pair split all
// the data bits, so their XOR equals total. Ten line pairs cover indices up to 1023.
struct RefParities {
  int lp[10], lpn[10], cp1, cp1n, cp2, cp2n, cp4, cp4n, total;
};
RefParities Ref(const std::vector<uint8_t>& d) {
  RefParities r{};
  for (int k = 0; k < 10; ++k) {
    r.lp[k] = Line(d, k, 1);
    r.lpn[k] = Line(d, k, 0);
  }
  r.cp1 = Column(d, [](int j) { return j % 2 == 1; });
  r.cp1n = Column(d, [](int j) { return j % 2 == 0; });
  r.cp2 = Column(d, [](int j) { return j == 2 || j == 3 || j == 6 || j == 7; });
  r.cp2n = Column(d, [](int j) { return j == 0 || j == 1 || j == 4 || j == 5; });
  r.cp4 = Column(d, [](int j) { return j >= 4; });
  r.cp4n = Column(d, [](int j) { return j < 4; });
  r.total = Column(d, [](int) { return true; });
  return r;
}

// Each pair puts the clear half on the even code bit and the set half on the odd one, both
// inverted. Index bits 1 to 8 fill code bits 0 to 15, the columns 16 to 21, and index bit 0 comes
// last at 22 and 23.
uint32_t RefEcc512(const std::vector<uint8_t>& d) {
  const RefParities r = Ref(d);
  uint32_t c = 0;
  for (int k = 1; k <= 8; ++k) c |= uint32_t(!r.lpn[k]) << (2 * k - 2) | uint32_t(!r.lp[k]) << (2 * k - 1);
  c |= uint32_t(!r.cp1n) << 16 | uint32_t(!r.cp1) << 17 | uint32_t(!r.cp2n) << 18 |
       uint32_t(!r.cp2) << 19 | uint32_t(!r.cp4n) << 20 | uint32_t(!r.cp4) << 21 |
       uint32_t(!r.lpn[0]) << 22 | uint32_t(!r.lp[0]) << 23;
  return c;
}

// Three bytes need only index bits 1 and 0, so the code has 10 bits, again with index bit 0 on
// top. For 'B', 'b', 't' only the middle byte has odd parity and the columns XOR to 0x54, which
// gives 0x1AA.
uint32_t RefEcc3(const std::vector<uint8_t>& d) {
  const RefParities r = Ref(d);
  return uint32_t(!r.lpn[1]) | uint32_t(!r.lp[1]) << 1 | uint32_t(!r.cp1n) << 2 |
         uint32_t(!r.cp1) << 3 | uint32_t(!r.cp2n) << 4 | uint32_t(!r.cp2) << 5 |
         uint32_t(!r.cp4n) << 6 | uint32_t(!r.cp4) << 7 | uint32_t(!r.lpn[0]) << 8 |
         uint32_t(!r.lp[0]) << 9;
}

}  // namespace

TEST(LineColumnParity, EveryParityFollowsItsDefinition) {
  // Block sizes of the codes built on the pass, and odd ones.
  const size_t sizes[] = {3, 7, 256, 512, 515};
  uint32_t seed = 1;
  for (size_t n : sizes) {
    for (int round = 0; round < 3; ++round) {
      std::vector<uint8_t> d = RandomBytes(n, seed++);
      if (round == 2) d.assign(n, 0);
      // 0x81 leaves all line parities and total at 0 but sets all six column parities, so a pass
      // that drops even-parity bytes from the columns fails here.
      if (round == 2 && n > 2) d[n - 2] = 0x81;  // one even-parity byte
      const RefParities r = Ref(d);
      const LineColumnParity lc = line_column_parity(d.data(), n);
      SCOPED_TRACE(testing::Message() << "n " << n << " round " << round);
      // Only index bits that occur in n bytes are compared: k stops at 1 for n = 3, at 8 for 512
      // and at 9 for 515. A block above 1024 bytes would run past the ten reference entries.
      for (int k = 0; (size_t(1) << k) < n; ++k) {
        EXPECT_EQ(lc.LP(k), r.lp[k]) << "LP" << k;
        EXPECT_EQ(lc.LPn(k), r.lpn[k]) << "LP" << k << "'";
      }
      EXPECT_EQ(lc.CP1(), r.cp1);
      EXPECT_EQ(lc.CP1n(), r.cp1n);
      EXPECT_EQ(lc.CP2(), r.cp2);
      EXPECT_EQ(lc.CP2n(), r.cp2n);
      EXPECT_EQ(lc.CP4(), r.cp4);
      EXPECT_EQ(lc.CP4n(), r.cp4n);
      EXPECT_EQ(lc.total, r.total);
    }
  }
}

TEST(ImxNfcHamming, KnownAnswers) {
  std::vector<uint8_t> d(512, 0xFF);
  EXPECT_EQ(make_ecc_512byte(d.data()), 0xFFFFFFu);
  d.assign(512, 0x00);
  EXPECT_EQ(make_ecc_512byte(d.data()), 0xFFFFFFu);
  d[0] = 0x01;
  EXPECT_EQ(make_ecc_512byte(d.data()), 0xAAAAAAu);
  const uint8_t ff[3] = {0xFF, 0xFF, 0xFF};
  EXPECT_EQ(make_ecc_3byte(ff), 0x3FFu);
  const uint8_t bbt[3] = {'B', 'b', 't'};
  EXPECT_EQ(make_ecc_3byte(bbt), RefEcc3({'B', 'b', 't'}));
}

TEST(ImxNfcHamming, CodesFollowTheirBitTables) {
  for (uint32_t seed = 11; seed < 17; ++seed) {
    const std::vector<uint8_t> d = RandomBytes(512, seed);
    EXPECT_EQ(make_ecc_512byte(d.data()), RefEcc512(d)) << "seed " << seed;
    const std::vector<uint8_t> t(d.begin(), d.begin() + 3);
    EXPECT_EQ(make_ecc_3byte(t.data()), RefEcc3(t)) << "seed " << seed;
  }
  // A single set bit anywhere names its byte and bit.
  for (size_t i : {size_t(1), size_t(170), size_t(511)}) {
    for (int j : {0, 5, 7}) {
      std::vector<uint8_t> d(512, 0);
      d[i] = uint8_t(1u << j);
      // Byte 1 bit 0 differs from byte 0 bit 0 only in the top pair, so 0xAAAAAA becomes 0x6AAAAA.
      EXPECT_EQ(make_ecc_512byte(d.data()), RefEcc512(d)) << i << "." << j;
    }
  }
}

TEST(ImxNfcHamming, ParityCodeSplitsTheBits) {
  struct Case {
    char c;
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
    // The cast keeps the message at 129 for 0x81 where char is signed; without it the value would
    // print as -127.
    for (int j = 0; j < 9; ++j) EXPECT_EQ(bits[j], c.bits[j]) << int(uint8_t(c.c)) << " bit " << j;
  }
}
