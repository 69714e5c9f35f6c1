// The reserved-area check codes against models written from their
// definitions (bit-serial division by the listed generators, a Reed-Solomon
// shift register on its own field tables and the listed generator
// coefficients, the bit-address parities and the CRC bit by bit) and the
// known answers of their formats.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "bbm/codec/HammingCodes.h"
#include "bbm/codec/ReserveAreaCodes.h"
#include "schemes/vendor/BBMgr_Dunvale_RBA.h"
#include "tests/TestSupport.h"

namespace {

using testsupport::RandomBytes;

using Bytes = std::vector<uint8_t>;

// Bits of a hexadecimal generator, index = degree.
std::vector<int> GenBits(const char* hex) {
  std::vector<int> g;
  std::string s(hex);
  for (size_t i = s.size(); i-- > 0;) {
    const int d = s[i] <= '9' ? s[i] - '0' : s[i] - 'A' + 10;
    for (int k = 0; k < 4; ++k) g.push_back((d >> k) & 1);
  }
  while (g.back() == 0) g.pop_back();
  return g;
}

// x^r M(x) mod g, M the bits given (first highest); the remainder as bits
// from x^(r-1) down.
std::vector<int> Divide(const std::vector<int>& msg, const std::vector<int>& g) {
  const int r = int(g.size()) - 1;
  std::vector<int> reg(size_t(r), 0);  // reg[i] = coefficient of x^i
  for (int bit : msg) {
    const int fb = bit ^ reg[size_t(r - 1)];
    for (int i = r - 1; i > 0; --i) reg[size_t(i)] = reg[size_t(i - 1)] ^ (fb & g[size_t(i)]);
    reg[0] = fb & g[0];
  }
  std::vector<int> out;
  for (int i = r - 1; i >= 0; --i) out.push_back(reg[size_t(i)]);
  return out;
}

std::vector<int> MsbBits(const Bytes& d) {
  std::vector<int> b;
  for (uint8_t v : d)
    for (int k = 7; k >= 0; --k) b.push_back((v >> k) & 1);
  return b;
}

// Bits right-aligned into n bytes, most significant first.
Bytes Pack(const std::vector<int>& bits, size_t n) {
  Bytes out(n, 0);
  const size_t pad = 8 * n - bits.size();
  for (size_t i = 0; i < bits.size(); ++i)
    if (bits[i]) out[(pad + i) / 8] |= uint8_t(0x80u >> ((pad + i) % 8));
  return out;
}

Bytes Bch14Model(const Bytes& msg521) { return Pack(Divide(MsbBits(msg521), GenBits("1B98B3A06375B75")), 7); }

Bytes Bch13Model(const Bytes& sector) {
  Bytes m = sector;
  m.insert(m.end(), 9, 0xFF);
  std::vector<int> bits = MsbBits(m);
  bits.insert(bits.end(), 4, 0);
  return Pack(Divide(bits, GenBits("14523043AB86AB")), 7);
}

// GF(2^10) with x^10 + x^3 + 1 by shift and reduce.
uint32_t GfMul(uint32_t a, uint32_t b) {
  uint32_t p = 0;
  for (int i = 0; i < 10; ++i)
    if ((b >> i) & 1) p ^= a << i;
  for (int i = 19; i >= 10; --i)
    if ((p >> i) & 1) p ^= 0x409u << (i - 10);
  return p;
}

Bytes Rs10Model(const Bytes& d518) {
  const uint32_t gx[9] = {0x344, 0x24B, 0x03A, 0x3A0, 0x297, 0x143, 0x033, 0x1FE, 0x001};
  uint32_t reg[8] = {};  // reg[j] = coefficient of x^j
  for (size_t i = 0; i < 518; ++i) {
    const uint32_t sym = d518[i ^ 1];
    const uint32_t fb = sym ^ reg[7];
    for (int j = 7; j > 0; --j) reg[j] = reg[j - 1] ^ GfMul(fb, gx[j]);
    reg[0] = GfMul(fb, gx[0]);
  }
  std::vector<int> bits;
  for (int j = 7; j >= 0; --j)
    for (int k = 9; k >= 0; --k) bits.push_back(int((reg[j] >> k) & 1));
  const Bytes be = Pack(bits, 10);
  Bytes out(10);
  for (int w = 0; w < 5; ++w) {
    out[size_t(2 * w)] = be[size_t(2 * w + 1)];
    out[size_t(2 * w + 1)] = be[size_t(2 * w)];
  }
  return out;
}

TEST(ReserveAreaCodes, MatchTheirModels) {
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    const Bytes d = RandomBytes(528, seed);
    Bytes out(10);
    ecc::rba::Bch4M14Spare(d.data(), out.data());
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 7), Bch14Model(Bytes(d.begin(), d.begin() + 521)));
    ecc::rba::Bch4M13Sector(d.data(), out.data());
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 7), Bch13Model(Bytes(d.begin(), d.begin() + 512)));
    ecc::rba::Rs10Sector(d.data(), out.data());
    EXPECT_EQ(out, Rs10Model(Bytes(d.begin(), d.begin() + 518)));
  }
}

TEST(ReserveAreaCodes, KnownAnswers) {
  Bytes out(10);
  const Bytes ff(521, 0xFF), zero(521, 0x00);
  ecc::rba::Bch4M14Spare(ff.data(), out.data());
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 7), (Bytes{0x5A, 0x5C, 0xA9, 0x0D, 0x3F, 0x49, 0xC0}));
  ecc::rba::Bch4M14Spare(zero.data(), out.data());
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 7), Bytes(7, 0));
  ecc::rba::Bch4M13Sector(zero.data(), out.data());
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 7), (Bytes{0x09, 0x2F, 0x23, 0xD9, 0x17, 0xCE, 0xF6}));
  ecc::rba::Bch4M13Sector(ff.data(), out.data());
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 7), (Bytes{0x0E, 0xAB, 0xB0, 0x22, 0xD0, 0x28, 0x3A}));
  Bytes sector(518, 0x00);
  std::fill(sector.begin() + 512, sector.end(), 0xFF);
  ecc::rba::Rs10Sector(sector.data(), out.data());
  EXPECT_EQ(out, (Bytes{0x83, 0x5D, 0x1B, 0xFB, 0xF9, 0xE3, 0xC5, 0x0A, 0xD1, 0xCA}));
}

// Bit-address parities: one (of the bits with address bit k set) and zero.
void AddressModel(const Bytes& d, uint32_t& one, uint32_t& zero) {
  one = zero = 0;
  for (uint32_t a = 0; a < 4096; ++a)
    if ((d[a / 8] >> (a % 8)) & 1) {
      one ^= a;
      zero ^= a ^ 0xFFFu;
    }
}

TEST(ReserveAreaCodes, DunvaleWordAndCrc) {
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    const Bytes d = RandomBytes(512, seed);
    uint32_t one, zero, word;
    uint8_t crc;
    AddressModel(d, one, zero);
    GenerateECCandCRC_512(d.data(), &word, &crc);
    EXPECT_EQ(word, one | zero << 16);
    uint32_t reg = 0xFFFF;
    for (uint8_t v : d) {
      reg ^= v;
      for (int k = 0; k < 8; ++k) reg = (reg & 1) ? (reg >> 1) ^ 0x8408 : reg >> 1;
    }
    EXPECT_EQ(crc, uint8_t(reg));
  }
  Bytes d(512, 0);
  uint32_t word;
  uint8_t crc;
  GenerateECCandCRC_512(d.data(), &word, &crc);
  EXPECT_EQ(word, 0u);
  EXPECT_EQ(crc, 0x68);
  d[1] = 0x01;
  GenerateECCandCRC_512(d.data(), &word, &crc);
  EXPECT_EQ(word, 0x0FF70008u);
}

TEST(ReserveAreaCodes, CorbeliThreeBytes) {
  // byte.bit of the parity of address bit k = 1 and = 0, as the format lists them.
  struct Place {
    int byte, bit1, bit0;
  };
  const Place place[12] = {{2, 3, 2}, {2, 5, 4}, {2, 7, 6}, {0, 1, 0}, {0, 3, 2}, {0, 5, 4},
                           {0, 7, 6}, {1, 1, 0}, {1, 3, 2}, {1, 5, 4}, {1, 7, 6}, {2, 1, 0}};
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    const Bytes d = RandomBytes(512, seed);
    uint32_t one, zero;
    AddressModel(d, one, zero);
    Bytes want(3, 0);
    for (int k = 0; k < 12; ++k) {
      if (!((one >> k) & 1)) want[size_t(place[k].byte)] |= uint8_t(1u << place[k].bit1);
      if (!((zero >> k) & 1)) want[size_t(place[k].byte)] |= uint8_t(1u << place[k].bit0);
    }
    Bytes got(3);
    ecc::hamming::AddressParity3(d.data(), got.data());
    EXPECT_EQ(got, want);
  }
  for (uint8_t fill : {0x00, 0xFF}) {
    const Bytes d(512, fill);
    Bytes got(3);
    ecc::hamming::AddressParity3(d.data(), got.data());
    EXPECT_EQ(got, Bytes(3, 0xFF));
  }
}

}  // namespace
