// The MTK sector codes: the three Hamming-family codes of the MTK page
// layouts and the BCH-4 code of the 528-byte sector, each against a
// bit-serial model written from its definition and against the known
// answers of its format.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bbm/codec/EccToolkit.h"
#include "bbm/codec/HammingCodes.h"
#include "bbm/codec/MtkSectorCode.h"
#include "tests/TestSupport.h"

namespace {

using testsupport::Hex;
using testsupport::RandomBytes;

// Parities of n bytes bit by bit: C[k][v] over the bits whose number has
// bit k equal to v, R[k][v] over the bytes whose index has bit k equal to v.
struct Parities {
  int C[3][2] = {}, R[16][2] = {};
};
Parities Count(const uint8_t* d, int n) {
  Parities p;
  for (int i = 0; i < n; ++i)
    for (int q = 0; q < 8; ++q) {
      const int bit = (d[i] >> q) & 1;
      for (int k = 0; k < 3; ++k) p.C[k][(q >> k) & 1] ^= bit;
      for (int k = 0; k < 16; ++k) p.R[k][(i >> k) & 1] ^= bit;
    }
  return p;
}

// Bits listed from bit 0 up into a byte.
uint8_t Byte(std::initializer_list<int> bits) {
  int v = 0, j = 0;
  for (int b : bits) v |= (b & 1) << j++;
  return uint8_t(v);
}

void RefSector(const uint8_t* d, uint8_t* e) {
  const Parities p = Count(d, 512);
  auto& C = p.C;
  auto& R = p.R;
  e[0] = Byte({C[0][0], C[1][0], C[2][0], R[0][0], R[1][0], R[2][0], R[3][0], R[4][0]});
  e[1] = Byte({R[5][0], R[6][0], R[7][0], R[8][0], 0, 0, 0, 0});
  e[2] = Byte({C[0][1], C[1][1], C[2][1], R[0][1], R[1][1], R[2][1], R[3][1], R[4][1]});
  e[3] = Byte({R[5][1], R[6][1], R[7][1], R[8][1], 0, 0, 0, 0});
}

void RefHalf(const uint8_t* d, uint8_t* e) {
  const Parities p = Count(d, 256);
  auto n = [](int v) { return v ^ 1; };
  auto& C = p.C;
  auto& R = p.R;
  e[0] = Byte({n(R[1][0]), n(R[2][0]), n(R[3][0]), n(R[4][0]), n(R[5][0]), n(R[6][0]), n(R[7][0]), 0});
  e[1] = Byte({n(R[5][1]), n(R[6][1]), n(R[7][1]), 0, n(C[0][0]), n(C[1][0]), n(C[2][0]), n(R[0][0])});
  e[2] =
      Byte({n(C[0][1]), n(C[1][1]), n(C[2][1]), n(R[0][1]), n(R[1][1]), n(R[2][1]), n(R[3][1]), n(R[4][1])});
}

void RefMeta(const uint8_t* d, uint8_t* e) {
  const Parities p = Count(d, 8);
  auto n = [](int v) { return v ^ 1; };
  auto& C = p.C;
  auto& R = p.R;
  e[0] = Byte({n(C[0][0]), n(C[1][0]), n(C[2][0]), n(R[0][0]), n(R[1][0]), n(R[2][0]), n(R[3][0]), 0});
  e[1] = Byte({n(C[0][1]), n(C[1][1]), n(C[2][1]), n(R[0][1]), n(R[1][1]), n(R[2][1]), 1, 0});
}

// The BCH-4 parity by the shift register over the 52 parity bits, one
// message bit at a time (bit 0 of byte 0 first), written into the stream.
void RefBch4(uint8_t* sector) {
  const uint64_t g = ecc::mtk::kBch4Generator, top = 1ull << 51, mask = (1ull << 52) - 1;
  uint64_t r = 0;
  for (int n = 0; n < 4160; ++n) {
    const int m = (sector[n / 8] >> (n % 8)) & 1;
    const int fb = m ^ int((r & top) != 0);
    r = (r << 1) & mask;
    if (fb) r ^= g & mask;
  }
  for (int n = 0; n < 52; ++n) {
    const int bit = int((r >> (51 - n)) & 1);
    uint8_t& b = sector[(4160 + n) / 8];
    const int at = (4160 + n) % 8;
    b = uint8_t((b & ~(1 << at)) | (bit << at));
  }
}

}  // namespace

TEST(MtkCodes, HammingCodesMatchTheirBitSerialModels) {
  for (uint32_t seed = 0; seed < 40; ++seed) {
    const auto d = RandomBytes(512, seed * 17 + 3);
    uint8_t got[4], want[4];
    ecc::hamming::GetECCVal(d.data(), got);
    RefSector(d.data(), want);
    ASSERT_EQ(Hex(got, 4), Hex(want, 4)) << "GetECCVal seed " << seed;
    ecc::hamming::make_ecc_256_ECC2(got, d.data());
    RefHalf(d.data(), want);
    ASSERT_EQ(Hex(got, 3), Hex(want, 3)) << "make_ecc_256_ECC2 seed " << seed;
    ecc::hamming::make_ecc_8_ECC2(got, d.data());
    RefMeta(d.data(), want);
    ASSERT_EQ(Hex(got, 2), Hex(want, 2)) << "make_ecc_8_ECC2 seed " << seed;
  }
}

TEST(MtkCodes, HammingKnownAnswers) {
  std::vector<uint8_t> ff(512, 0xFF), zero(512, 0);
  uint8_t e[4];
  ecc::hamming::make_ecc_256_ECC2(e, ff.data());
  EXPECT_EQ(Hex(e, 3), "7F F7 FF");
  ecc::hamming::make_ecc_8_ECC2(e, ff.data());
  EXPECT_EQ(Hex(e, 2), "7F 7F");
  ecc::hamming::GetECCVal(ff.data(), e);
  EXPECT_EQ(Hex(e, 4), "00 00 00 00");
  // One bit 0 of byte 0: every even parity, the odd line parities none.
  zero[0] = 0x01;
  ecc::hamming::GetECCVal(zero.data(), e);
  EXPECT_EQ(Hex(e, 4), "FF 0F 00 00");
  // Bit 7 of byte 511: every odd parity.
  zero[0] = 0;
  zero[511] = 0x80;
  ecc::hamming::GetECCVal(zero.data(), e);
  EXPECT_EQ(Hex(e, 4), "00 00 FF 0F");
}

TEST(MtkCodes, Bch4GeneratorIsTheNarrowSenseCodeOfT4) {
  EXPECT_EQ(ecc::poly_to_hex(ecc::bch_generator(13, 0x201B, 4)), "14523043AB86AB");
}

TEST(MtkCodes, Bch4MatchesTheShiftRegisterAndLeavesTheUncoveredBits) {
  for (uint32_t seed = 0; seed < 20; ++seed) {
    auto s = RandomBytes(528, seed + 100);
    auto want = s;
    RefBch4(want.data());
    ecc::mtk::Bch4Sector(s.data());
    ASSERT_EQ(Hex(s.data(), 528), Hex(want.data(), 528)) << "seed " << seed;
  }
}

TEST(MtkCodes, Bch4KnownAnswers) {
  struct Case {
    uint8_t fill;
    int byte519;
    const char* parity;  // bytes 520..525 and the low nibble of 526
  };
  const Case cases[] = {
      {0x00, -1, "00 00 00 00 00 00 00"},
      {0xFF, -1, "26 20 98 1B 87 6E 0C"},
      {0x00, 0x01, "38 5F DD 7B DF DA 01"},
  };
  for (const Case& c : cases)
    for (uint8_t tail : {uint8_t(0x00), uint8_t(0xA5)}) {
      std::vector<uint8_t> s(528, tail);
      std::fill(s.begin(), s.begin() + 520, c.fill);
      if (c.byte519 >= 0) s[519] = uint8_t(c.byte519);
      ecc::mtk::Bch4Sector(s.data());
      uint8_t got[7];
      std::copy(s.begin() + 520, s.begin() + 527, got);
      got[6] &= 0x0F;
      EXPECT_EQ(Hex(got, 7), c.parity) << "fill " << int(c.fill);
      EXPECT_EQ(s[526] & 0xF0, tail & 0xF0);
      EXPECT_EQ(s[527], tail);
    }
}
