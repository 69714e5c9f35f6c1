// The i.MX51 BCH codes against a bit-serial model written from their
// definition (pair exchange, inverted bits, polynomial division bit by bit,
// the words of V low byte first) and the known answers.
#include "bbm/codec/ImxBch.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

std::vector<uint8_t> Reference(const std::vector<uint8_t>& unit, int t, size_t codeBytes) {
  const ecc::BinPoly g = ecc::bch_generator(13, 0x201B, t);
  const int r = int(g.size()) - 1;
  std::vector<int> reg(size_t(r), 0);  // reg[i]: coefficient of x^i
  for (size_t i = 0; i < unit.size(); ++i) {
    const uint8_t byte = unit[i ^ 1];  // the pair exchanged
    for (int b = 7; b >= 0; --b) {
      const int bit = ((byte >> b) & 1) ^ 1;
      const int fb = bit ^ reg[size_t(r - 1)];
      for (int k = r - 1; k > 0; --k) reg[size_t(k)] = reg[size_t(k - 1)] ^ (fb & g[size_t(k)]);
      reg[0] = fb & g[0];
    }
  }
  // V, most significant bit first: r (inverted) from x^(r-1) down, then ones.
  std::vector<int> v;
  for (int k = r - 1; k >= 0; --k) v.push_back(reg[size_t(k)] ^ 1);
  while (v.size() < 8 * codeBytes) v.push_back(1);
  std::vector<uint8_t> be(codeBytes, 0);
  for (size_t i = 0; i < v.size(); ++i) be[i / 8] = uint8_t(be[i / 8] | (v[i] << (7 - i % 8)));
  std::vector<uint8_t> code(codeBytes);
  for (size_t w = 0; w < codeBytes; w += 2) {
    code[w] = be[w + 1];  // each word low byte first
    code[w + 1] = be[w];
  }
  return code;
}

std::vector<uint8_t> Encode(const ecc::ImxBch& c, const std::vector<uint8_t>& unit) {
  std::vector<uint8_t> code(c.CodeBytes());
  c.Encode(unit.data(), code.data());
  return code;
}

TEST(ImxBch, KnownAnswersOfZeroUnits) {
  EXPECT_EQ(Encode(ecc::ImxBch14(), std::vector<uint8_t>(524, 0)),
            (std::vector<uint8_t>{0x34, 0xC6, 0x10, 0xDA, 0x92, 0x29, 0xEC, 0x4C, 0x8F, 0xFE, 0xA0, 0xEC,
                                  0xFF, 0x1D}));
  EXPECT_EQ(Encode(ecc::ImxBch8(), std::vector<uint8_t>(520, 0)),
            (std::vector<uint8_t>{0xFB, 0x9B, 0x27, 0xE6, 0x89, 0x1E, 0xFF, 0xCF}));
}

TEST(ImxBch, MatchesTheBitSerialModel) {
  std::mt19937 rng(177);
  for (int n = 0; n < 12; ++n) {
    for (const auto* c : {&ecc::ImxBch14(), &ecc::ImxBch8()}) {
      std::vector<uint8_t> unit(c->UnitBytes());
      for (auto& b : unit) b = uint8_t(rng() >> 24);
      if (n == 0) unit.assign(unit.size(), 0);
      if (n == 1) unit.assign(unit.size(), 0xFF);
      const int t = c->CodeBytes() == 14 ? 8 : 4;
      ASSERT_EQ(Encode(*c, unit), Reference(unit, t, c->CodeBytes())) << n << " t " << t;
    }
  }
}

}  // namespace
