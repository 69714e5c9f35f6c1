// The i.MX28 / i.MX6 boot codes against models written from their
// definitions: the field tables and the generator as the product of
// (x + alpha^r) over the 104 exponents of the cosets of 1, 3, .., 15, a
// division register fed bit by bit, and the five check-bit equations of the
// FCB code; plus the known answers of the boot ROM's format.
#include "bbm/codec/ImxBootCodes.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

namespace {

// GF(2^13) on x^13 + x^4 + x^3 + x + 1, alpha = x, element by element.
struct Field13 {
  std::vector<int> alpha_to = std::vector<int>(8191), index_of = std::vector<int>(8192, -1);
  Field13() {
    int v = 1;
    for (int i = 0; i < 8191; ++i) {
      alpha_to[size_t(i)] = v;
      index_of[size_t(v)] = i;
      v <<= 1;
      if (v & 0x2000) v ^= 0x201B;
    }
  }
};

// g from its roots: every coefficient must come out 0 or 1.
std::vector<int> GeneratorFromRoots() {
  const Field13 f;
  std::set<int> roots;
  for (int i = 1; i <= 16; ++i)
    for (int j = 0, r = i; j < 13; ++j, r = (r * 2) % 8191) roots.insert(r);
  std::vector<int> g{1};  // coefficients in GF(2^13), index = degree
  for (int r : roots) {
    std::vector<int> next(g.size() + 1, 0);
    for (size_t k = 0; k < g.size(); ++k) {
      next[k + 1] ^= g[k];  // x * g
      if (g[k] != 0) next[k] ^= f.alpha_to[size_t((f.index_of[size_t(g[k])] + r) % 8191)];
    }
    g = next;
  }
  return g;
}

// The division register of 104 cells fed with the bytes, bit 0 first.
std::vector<uint8_t> Serial(const std::vector<int>& g, const std::vector<uint8_t>& data) {
  std::vector<int> reg(104, 0);
  for (uint8_t byte : data)
    for (int b = 0; b < 8; ++b) {
      const int fb = ((byte >> b) & 1) ^ reg[103];
      for (int k = 103; k > 0; --k) reg[size_t(k)] = reg[size_t(k - 1)] ^ (fb & g[size_t(k)]);
      reg[0] = fb & g[0];
    }
  std::vector<uint8_t> out(13, 0);
  for (int j = 0; j < 13; ++j)
    for (int b = 0; b < 8; ++b)
      out[size_t(j)] = uint8_t(out[size_t(j)] | (reg[size_t(103 - 8 * j - b)] << b));
  return out;
}

std::vector<uint8_t> Parity(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> p(13);
  ecc::ImxBootBch8(data.data(), data.size(), p.data());
  return p;
}

TEST(ImxBootCodes, GeneratorIsTheProductOverTheCosets) {
  const std::vector<int> g = GeneratorFromRoots();
  ASSERT_EQ(g.size(), 105u);
  ecc::BinPoly bin;
  for (int c : g) {
    ASSERT_TRUE(c == 0 || c == 1);
    bin.push_back(uint8_t(c));
  }
  EXPECT_EQ(ecc::poly_to_hex(bin), "115F914E07B0C138741C5C4FB23");
  EXPECT_EQ(ecc::ImxBootBchEngine().generator(), bin);
}

TEST(ImxBootCodes, KnownAnswersOfTheBootFormat) {
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
    std::vector<uint8_t> parity;
  };
  std::vector<uint8_t> known(512, 0x00);
  known[463] = 0xFF;
  const std::vector<Case> cases = {
      {"512 x 00", std::vector<uint8_t>(512, 0x00), std::vector<uint8_t>(13, 0x00)},
      {"512 x FF",
       std::vector<uint8_t>(512, 0xFF),
       {0x08, 0x75, 0x8B, 0x6F, 0x48, 0x36, 0xA6, 0xBC, 0x16, 0x61, 0x58, 0xDB, 0x52}},
      {"byte 463 FF", known, {0x92, 0x2A, 0xBD, 0x77, 0x36, 0x7E, 0xE7, 0xBD, 0x28, 0x20, 0x22, 0x28, 0x92}},
      {"522 x FF (metadata and first chunk)",
       std::vector<uint8_t>(522, 0xFF),
       {0xD4, 0x9D, 0x8B, 0x30, 0x8A, 0x8E, 0x08, 0xA2, 0x72, 0x32, 0xBF, 0x3C, 0xA4}},
  };
  for (const Case& c : cases) EXPECT_EQ(Parity(c.data), c.parity) << c.what;
}

TEST(ImxBootCodes, MatchesTheSerialRegister) {
  const std::vector<int> g = GeneratorFromRoots();
  std::mt19937 rng(281);
  for (size_t len : {size_t(1), size_t(13), size_t(512), size_t(522)}) {
    for (int n = 0; n < 4; ++n) {
      std::vector<uint8_t> data(len);
      for (auto& b : data) b = uint8_t(rng() >> 24);
      ASSERT_EQ(Parity(data), Serial(g, data)) << len << " #" << n;
    }
  }
}

TEST(ImxBootCodes, FcbHammingFromItsEquations) {
  for (unsigned d = 0; d < 256; ++d) {
    auto bit = [d](int i) { return (d >> i) & 1u; };
    const unsigned want =
        (bit(6) ^ bit(5) ^ bit(3) ^ bit(2)) | (bit(7) ^ bit(5) ^ bit(4) ^ bit(2) ^ bit(1)) << 1 |
        (bit(7) ^ bit(6) ^ bit(5) ^ bit(1) ^ bit(0)) << 2 | (bit(7) ^ bit(4) ^ bit(3) ^ bit(0)) << 3 |
        (bit(6) ^ bit(4) ^ bit(3) ^ bit(2) ^ bit(1) ^ bit(0)) << 4;
    ASSERT_EQ(ecc::ImxFcbHamming(uint8_t(d)), want) << d;
  }
  const std::pair<uint8_t, uint8_t> known[] = {
      {0x00, 0x00}, {0x01, 0x1C}, {0x80, 0x0E}, {0xFF, 0x06}, {0x55, 0x00}};
  for (const auto& k : known) EXPECT_EQ(ecc::ImxFcbHamming(k.first), k.second) << int(k.first);
}

}  // namespace
