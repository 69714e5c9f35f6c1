// A bit-serial model of the binary BCH codes over GF(2^13) that skip
// schemes write into spare areas, written from the codes' definition and
// sharing nothing with the codec toolkit: the field from its polynomial, the
// generator as the product of the minimal polynomials of alpha, alpha^3, ..,
// alpha^(2t-1), and the parity of a message as the remainder of x^(13 t)
// m(x) divided by g(x), one message bit at a time.
#pragma once
#include <cstdint>
#include <set>
#include <vector>

namespace bchref {

// Coefficients over GF(2), index = degree.
using Poly = std::vector<int>;

inline Poly Generator13(uint32_t fieldPoly, int t) {
  const uint32_t n = (1u << 13) - 1;
  std::vector<uint32_t> exp(n);
  uint32_t a = 1;
  for (uint32_t i = 0; i < n; ++i) {
    exp[i] = a;
    a <<= 1;
    if (a & (1u << 13)) a ^= fieldPoly;
  }
  std::vector<uint32_t> log(n + 1, 0);
  for (uint32_t i = 0; i < n; ++i) log[exp[i]] = i;
  auto mul = [&](uint32_t x, uint32_t y) { return x && y ? exp[(log[x] + log[y]) % n] : 0u; };
  Poly g = {1};
  std::set<uint32_t> done;
  for (int i = 1; i < 2 * t; i += 2) {
    if (done.count(uint32_t(i))) continue;
    // (x + alpha^e) over the cyclotomic coset of i, field coefficients.
    std::vector<uint32_t> m = {1};
    uint32_t e = uint32_t(i);
    do {
      done.insert(e);
      std::vector<uint32_t> next(m.size() + 1, 0);
      for (size_t k = 0; k < m.size(); ++k) {
        next[k + 1] ^= m[k];
        next[k] ^= mul(m[k], exp[e]);
      }
      m = next;
      e = (2 * e) % n;
    } while (e != uint32_t(i));
    Poly bin(m.size());
    for (size_t k = 0; k < m.size(); ++k) bin[k] = int(m[k]);  // 0 or 1 for a minimal polynomial
    Poly prod(g.size() + bin.size() - 1, 0);
    for (size_t x = 0; x < g.size(); ++x)
      for (size_t y = 0; y < bin.size(); ++y) prod[x + y] ^= g[x] & bin[y];
    g = prod;
  }
  return g;
}

// Parity coefficients r[0 .. deg g - 1] of the message bits (first bit the
// highest power).
inline Poly Parity(const Poly& g, const std::vector<int>& bits) {
  const size_t r = g.size() - 1;
  Poly reg(r, 0);
  for (int bit : bits) {
    const int fb = bit ^ reg[r - 1];
    for (size_t k = r - 1; k > 0; --k) reg[k] = reg[k - 1] ^ (fb & g[k]);
    reg[0] = fb & g[0];
  }
  return reg;
}

// Message bits of bytes, each byte from bit 7 (msbFirst) or from bit 0.
inline std::vector<int> Bits(const std::vector<uint8_t>& bytes, bool msbFirst) {
  std::vector<int> out;
  for (uint8_t b : bytes)
    for (int i = 0; i < 8; ++i) out.push_back((b >> (msbFirst ? 7 - i : i)) & 1);
  return out;
}

}  // namespace bchref
