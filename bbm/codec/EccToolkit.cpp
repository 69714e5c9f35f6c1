// Codec toolkit implementation.  See EccToolkit.h for the contracts.
#include "bbm/codec/EccToolkit.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "bbm/codec/BitOps.h"

namespace ecc {

uint8_t bit_reverse8(uint8_t v) { return bits::Reverse8(v); }

uint32_t bit_reverse(uint32_t v, int width) {
  if (width <= 0) return 0;
  if (width >= 32) return bits::Reverse32(v);
  return bits::Reverse32(v) >> (32 - width);
}

// ---------------------------------------------------------------------------
// GaloisField

uint32_t GaloisField::mul_slow(uint32_t a, uint32_t b, int m, uint32_t poly) {
  uint32_t p = 0;
  for (int i = 0; i < m; ++i) {
    if (b & (1u << i)) p ^= a << i;
  }
  for (int i = 2 * m - 2; i >= m; --i) {
    if (p & (1u << i)) p ^= poly << (i - m);
  }
  return p;
}

GaloisField::GaloisField(int m, uint32_t poly) : m_(m), poly_(poly) {
  if (m < 2 || m > 16 || !(poly & (1u << m)) || (poly >> (m + 1)) != 0)
    throw std::invalid_argument("GaloisField: bad degree or polynomial");
  const uint32_t n = order();
  exp_.assign(2 * n, 0);
  log_.assign(size(), -1);
  uint32_t v = 1;
  for (uint32_t i = 0; i < n; ++i) {
    if (log_[v] != -1) throw std::invalid_argument("GaloisField: polynomial not primitive");
    exp_[i] = uint16_t(v);
    exp_[i + n] = uint16_t(v);
    log_[v] = int32_t(i);
    v <<= 1;
    if (v & (1u << m)) v ^= poly;
  }
  if (v != 1) throw std::invalid_argument("GaloisField: polynomial not primitive");
}

uint32_t GaloisField::exp(long e) const {
  const long n = long(order());
  long r = e % n;
  if (r < 0) r += n;
  return exp_[size_t(r)];
}

int GaloisField::log(uint32_t v) const { return v < size() ? log_[v] : -1; }

uint32_t GaloisField::mul(uint32_t a, uint32_t b) const {
  if (a == 0 || b == 0) return 0;
  return exp_[size_t(log_[a] + log_[b])];
}

uint32_t GaloisField::div(uint32_t a, uint32_t b) const {
  if (b == 0) throw std::invalid_argument("GaloisField: division by zero");
  if (a == 0) return 0;
  return exp_[size_t(log_[a] + long(order()) - log_[b])];
}

uint32_t GaloisField::inv(uint32_t a) const { return div(1, a); }

uint32_t GaloisField::pow(uint32_t a, long e) const {
  if (e == 0) return 1;
  if (a == 0) return 0;
  return exp(long(log_[a]) * (e % long(order())));
}

// ---------------------------------------------------------------------------
// Binary polynomials

int degree(const BinPoly& p) {
  for (int i = int(p.size()) - 1; i >= 0; --i)
    if (p[size_t(i)] & 1) return i;
  return -1;
}

BinPoly poly_mul(const BinPoly& a, const BinPoly& b) {
  const int da = degree(a), db = degree(b);
  if (da < 0 || db < 0) return BinPoly{0};
  BinPoly r(size_t(da + db + 1), 0);
  for (int i = 0; i <= da; ++i)
    if (a[size_t(i)] & 1)
      for (int j = 0; j <= db; ++j) r[size_t(i + j)] ^= b[size_t(j)] & 1;
  return r;
}

BinPoly poly_mod(const BinPoly& a, const BinPoly& b) {
  const int db = degree(b);
  if (db < 0) throw std::invalid_argument("poly_mod: zero divisor");
  BinPoly r(a.begin(), a.end());
  for (auto& c : r) c &= 1;
  for (int i = int(r.size()) - 1; i >= db; --i) {
    if (r[size_t(i)])
      for (int j = 0; j <= db; ++j) r[size_t(i - db + j)] ^= b[size_t(j)] & 1;
  }
  r.resize(size_t(db), 0);
  return r;
}

BinPoly poly_from_u64(uint64_t v) {
  BinPoly p;
  while (v) {
    p.push_back(uint8_t(v & 1));
    v >>= 1;
  }
  if (p.empty()) p.push_back(0);
  return p;
}

BinPoly poly_from_hex(const std::string& hex) {
  std::string h = hex;
  if (h.size() >= 2 && h[0] == '0' && (h[1] == 'x' || h[1] == 'X')) h = h.substr(2);
  BinPoly p;
  for (auto it = h.rbegin(); it != h.rend(); ++it) {
    const char c = *it;
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      throw std::invalid_argument("poly_from_hex: not a hex digit");
    for (int b = 0; b < 4; ++b) p.push_back(uint8_t((d >> b) & 1));
  }
  const int d = degree(p);
  p.resize(size_t(d < 0 ? 1 : d + 1));
  return p;
}

std::string poly_to_hex(const BinPoly& p) {
  const int d = degree(p);
  if (d < 0) return "0";
  std::string s;
  for (int top = (d / 4) * 4; top >= 0; top -= 4) {
    int v = 0;
    for (int b = 0; b < 4; ++b)
      if (size_t(top + b) < p.size() && (p[size_t(top + b)] & 1)) v |= 1 << b;
    s.push_back("0123456789ABCDEF"[v]);
  }
  return s;
}

std::vector<uint32_t> cyclotomic_coset(const GaloisField& f, long e) {
  const uint32_t n = f.order();
  long r = e % long(n);
  if (r < 0) r += long(n);
  std::vector<uint32_t> c;
  uint32_t x = uint32_t(r);
  do {
    c.push_back(x);
    x = uint32_t((uint64_t(x) * 2) % n);
  } while (x != uint32_t(r));
  std::sort(c.begin(), c.end());
  return c;
}

BinPoly minimal_polynomial(const GaloisField& f, long e) {
  // prod over the coset of (x + alpha^c), with coefficients in GF(2^m).
  std::vector<uint32_t> p{1};
  for (uint32_t c : cyclotomic_coset(f, e)) {
    const uint32_t root = f.exp(long(c));
    std::vector<uint32_t> q(p.size() + 1, 0);
    for (size_t i = 0; i < p.size(); ++i) {
      q[i + 1] ^= p[i];
      q[i] ^= f.mul(p[i], root);
    }
    p.swap(q);
  }
  BinPoly r(p.size());
  for (size_t i = 0; i < p.size(); ++i) {
    if (p[i] > 1) throw std::logic_error("minimal_polynomial: coefficient not binary");
    r[i] = uint8_t(p[i]);
  }
  return r;
}

BinPoly bch_generator(const GaloisField& f, int t) {
  if (t < 1) throw std::invalid_argument("bch_generator: t < 1");
  std::vector<std::vector<uint32_t>> seen;
  BinPoly g{1};
  for (long i = 1; i <= 2L * t; ++i) {
    auto c = cyclotomic_coset(f, i);
    if (std::find(seen.begin(), seen.end(), c) != seen.end()) continue;
    seen.push_back(c);
    g = poly_mul(g, minimal_polynomial(f, i));
  }
  return g;
}

BinPoly bch_generator(int m, uint32_t poly, int t) { return bch_generator(GaloisField(m, poly), t); }

uint32_t poly_eval_binary(const GaloisField& f, const BinPoly& p, long e) {
  // sum of alpha^(e*i) over the set coefficients.
  const long n = long(f.order());
  long em = e % n;
  if (em < 0) em += n;
  uint32_t s = 0;
  long ex = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    if (p[i] & 1) s ^= f.exp(ex);
    ex += em;
    if (ex >= n) ex -= n;
  }
  return s;
}

// ---------------------------------------------------------------------------
// Remainder

int Remainder::coef(int i) const {
  if (i < 0 || i >= r_) return 0;
  const int pos = r_ - 1 - i;
  return int((w_[pos / 64] >> (63 - pos % 64)) & 1);
}

BinPoly Remainder::to_poly() const {
  BinPoly p(size_t(r_), 0);
  for (int i = 0; i < r_; ++i) p[size_t(i)] = uint8_t(coef(i));
  return p;
}

bool Remainder::operator==(const Remainder& o) const {
  if (r_ != o.r_) return false;
  for (int j = 0; j < words_; ++j)
    if (w_[j] != o.w_[j]) return false;
  return true;
}

namespace {

// Eight bits of the left-aligned bit string s (n words followed by a zero
// word; string bit 0 = bit 63 of s[0]) from string bit p0 on, the first in
// bit 7.  Bits before the string or behind its n words read as 0.
inline unsigned Bits8At(const uint64_t* s, int n, long p0) {
  if (p0 < 0) return p0 <= -8 ? 0u : unsigned(s[0] >> 56) >> unsigned(-p0);
  const long q = p0 / 64;
  if (q >= n) return 0;
  const unsigned off = unsigned(p0 % 64);
  uint64_t x = s[q] << off;
  if (off > 56) x |= s[q + 1] >> (64 - off);
  return unsigned(x >> 56);
}

}  // namespace

void Remainder::pack(uint8_t* out, size_t nbytes, const Packing& pk) const {
  // The coefficients in stream order as one left-aligned bit string.
  const int n = words_;
  uint64_t s[kWords + 1];
  if (pk.from == Packing::HighFirst) {
    for (int j = 0; j < n; ++j) s[j] = w_[j];
  } else {
    // The whole register reversed; the 64n - r zeros behind x^0 come first
    // and are shifted out.
    const int lead = 64 * n - r_;
    uint64_t t[kWords];
    for (int j = 0; j < n; ++j) t[j] = bits::Reverse64(w_[n - 1 - j]);
    for (int j = 0; j < n; ++j) {
      uint64_t v = t[j] << lead;
      if (lead != 0 && j + 1 < n) v |= t[j + 1] >> (64 - lead);
      s[j] = v;
    }
  }
  s[n] = 0;
  const size_t total = nbytes * 8;
  const long pad = (pk.align == Packing::Right && total > size_t(r_)) ? long(total - size_t(r_)) : 0;
  const unsigned inv = pk.complement ? 0xFFu : 0u;
  const bool lsb = pk.fill == BitOrder::LsbFirst;
  for (size_t b = 0; b < nbytes; ++b) {
    unsigned v = Bits8At(s, n, long(8 * b) - pad);
    if (lsb) v = bits::Reverse8(uint8_t(v));
    out[b] = uint8_t(v ^ inv);
  }
}

// ---------------------------------------------------------------------------
// RemainderEngine
//
// Register: r coefficients left-aligned in W words (x^(r-1) in bit 63 of
// word 0).  One step of S message bytes D (first byte highest) gives
//   x^(8S) R(x) + x^r D(x)  mod g(x)
//     = (R_top + D) x^r mod g  +  R_rest x^(8S)
// where R_top is the register's top 8S bits and R_rest the bits below them:
// the register moves up by 8S bits and the S bytes of R_top + D select one
// table entry each.  The same holds for r < 8S, where R_rest is 0.

namespace {

template <size_t... J, class F>
inline void Each(std::index_sequence<J...>, F&& f) {
  (f(J), ...);
}

// Bytes per step for a register of W words: eight while the eight tables fit
// beside the data in the first-level cache, four above that.
constexpr int StepBytes(int W) { return W <= 3 ? 8 : 4; }

// Feeds len bytes into the register reg (W words).  inv complements the
// message; kLsb takes every byte from bit 0 on.  The tables are planar, the
// K = StepBytes(W) tables k = 8 - K .. 7 of each word one after the other:
// word j of entry (k, b) at tab[(j * K + k - (8 - K)) * 256 + b], so the
// plane of word 0, the only one on the chain from one step to the next,
// stays small.
template <int W, bool kLsb>
void FeedRegister(uint64_t* reg, const uint64_t* tab, const uint8_t* p, size_t len, uint64_t inv) {
  using Words = std::make_index_sequence<W>;
  constexpr size_t K = StepBytes(W), kPlane = K * 256;
  uint64_t w[W + 1];  // w[W] stays 0: what enters the lowest word from below
  Each(Words{}, [&](size_t j) { w[j] = reg[j]; });
  w[W] = 0;
  if constexpr (StepBytes(W) == 8) {
    for (size_t n = len / 8; n != 0; --n, p += 8) {
      uint64_t d = bits::LoadBe64(p);
      if (kLsb) d = bits::ReverseInBytes64(d);
      const uint64_t x = w[0] ^ d ^ inv;
      size_t e[8];
      Each(std::make_index_sequence<8>{},
           [&](size_t k) { e[k] = k * 256 + size_t((x >> (56 - 8 * k)) & 0xFF); });
      Each(Words{}, [&](size_t j) {
        const uint64_t* t = tab + j * kPlane;
        w[j] = w[j + 1] ^
               (((t[e[0]] ^ t[e[1]]) ^ (t[e[2]] ^ t[e[3]])) ^ ((t[e[4]] ^ t[e[5]]) ^ (t[e[6]] ^ t[e[7]])));
      });
    }
    len %= 8;
  }
  for (size_t n = len / 4; n != 0; --n, p += 4) {
    uint32_t d = bits::LoadBe32(p);
    if (kLsb) d = bits::ReverseInBytes32(d);
    const uint32_t x = uint32_t(w[0] >> 32) ^ d ^ uint32_t(inv);
    size_t e[4];
    Each(std::make_index_sequence<4>{},
         [&](size_t k) { e[k] = (K - 4 + k) * 256 + size_t((x >> (24 - 8 * k)) & 0xFF); });
    Each(Words{}, [&](size_t j) {
      const uint64_t* t = tab + j * kPlane;
      w[j] = ((w[j] << 32) | (w[j + 1] >> 32)) ^ ((t[e[0]] ^ t[e[1]]) ^ (t[e[2]] ^ t[e[3]]));
    });
  }
  len %= 4;
  for (size_t i = 0; i < len; ++i) {
    unsigned b = p[i];
    if (kLsb) b = bits::Reverse8(uint8_t(b));
    const size_t e = (K - 1) * 256 + ((unsigned(w[0] >> 56) ^ b ^ unsigned(inv & 0xFF)) & 0xFF);
    Each(Words{}, [&](size_t j) { w[j] = ((w[j] << 8) | (w[j + 1] >> 56)) ^ tab[j * kPlane + e]; });
  }
  Each(Words{}, [&](size_t j) { reg[j] = w[j]; });
}

using FeedFn = void (*)(uint64_t*, const uint64_t*, const uint8_t*, size_t, uint64_t);

template <bool kLsb, size_t... I>
constexpr std::array<FeedFn, sizeof...(I)> FeedTable(std::index_sequence<I...>) {
  return {{&FeedRegister<int(I) + 1, kLsb>...}};
}

constexpr int kMaxWords = kMaxRemainderBits / 64;
constexpr std::array<FeedFn, kMaxWords> kFeedMsb = FeedTable<false>(std::make_index_sequence<kMaxWords>{});
constexpr std::array<FeedFn, kMaxWords> kFeedLsb = FeedTable<true>(std::make_index_sequence<kMaxWords>{});

}  // namespace

RemainderEngine::RemainderEngine(const BinPoly& g) : g_(g) {
  r_ = ecc::degree(g_);
  if (r_ < 1 || r_ > kMaxRemainderBits)
    throw std::invalid_argument("RemainderEngine: generator degree out of range");
  g_.resize(size_t(r_ + 1));
  for (auto& c : g_) c &= 1;
  words_ = (r_ + 63) / 64;
  gpoly_ = zero();
  for (int i = 0; i < r_; ++i) {
    if (g_[size_t(i)]) {
      const int pos = r_ - 1 - i;
      gpoly_.w_[pos / 64] |= uint64_t(1) << (63 - pos % 64);
    }
  }
  // Entry (k, 2^i) is x^(r + n) mod g with n = 8 (7 - k) + i, found bit by
  // bit for n = 0 .. 8K - 1; every other entry is the XOR of those of its
  // bits.
  const size_t W = size_t(words_), K = size_t(StepBytes(words_));
  tables_.assign(K * 256 * W, 0);
  auto set = [&](size_t k, size_t b, const uint64_t* v) {
    for (size_t j = 0; j < W; ++j) tables_[(j * K + k - (8 - K)) * 256 + b] = v[j];
  };
  Remainder rem = zero();
  feed_bit(rem, 1);  // x^r mod g
  for (size_t n = 0; n < 8 * K; ++n) {
    set(7 - n / 8, size_t(1) << (n % 8), rem.w_);
    feed_bit(rem, 0);
  }
  for (size_t j = 0; j < W; ++j)
    for (size_t k = 0; k < K; ++k) {
      uint64_t* t = &tables_[(j * K + k) * 256];
      for (size_t b = 3; b < 256; ++b) {
        const size_t low = b & (~b + 1);
        if (low != b) t[b] = t[low] ^ t[b ^ low];
      }
    }
}

Remainder RemainderEngine::zero() const {
  Remainder r;
  r.r_ = r_;
  r.words_ = words_;
  return r;
}

void RemainderEngine::feed_bit(Remainder& rem, int bit) const {
  const int top = int(rem.w_[0] >> 63);
  for (int j = 0; j < words_ - 1; ++j) rem.w_[j] = (rem.w_[j] << 1) | (rem.w_[j + 1] >> 63);
  rem.w_[words_ - 1] <<= 1;
  if ((top ^ (bit & 1)) != 0)
    for (int j = 0; j < words_; ++j) rem.w_[j] ^= gpoly_.w_[j];
}

void RemainderEngine::feed(Remainder& rem, const uint8_t* data, size_t len, Input in) const {
  if (len == 0) return;
  const auto& fns = in.order == BitOrder::LsbFirst ? kFeedLsb : kFeedMsb;
  fns[size_t(words_ - 1)](rem.w_, tables_.data(), data, len, in.complement ? ~uint64_t(0) : 0);
}

void RemainderEngine::feed_bits(Remainder& rem, const uint8_t* data, size_t nbits, Input in) const {
  feed(rem, data, nbits / 8, in);
  const int rest = int(nbits % 8);
  if (rest == 0) return;
  uint8_t b = data[nbits / 8];
  if (in.complement) b = uint8_t(~b);
  for (int k = 0; k < rest; ++k)
    feed_bit(rem, in.order == BitOrder::MsbFirst ? (b >> (7 - k)) & 1 : (b >> k) & 1);
}

void RemainderEngine::feed_zeros(Remainder& rem, size_t nbits) const {
  static const uint8_t kZeros[64] = {};
  for (size_t n = nbits / 8; n != 0;) {
    const size_t c = std::min(n, sizeof kZeros);
    feed(rem, kZeros, c);
    n -= c;
  }
  for (size_t i = 0; i < nbits % 8; ++i) feed_bit(rem, 0);
}

void RemainderEngine::encode(const uint8_t* data, size_t len, Input in, uint8_t* out, size_t outLen,
                             const Packing& pk) const {
  Remainder rem = zero();
  feed(rem, data, len, in);
  rem.pack(out, outLen, pk);
}

// ---------------------------------------------------------------------------
// ReedSolomon

namespace {
long gcd_long(long a, long b) {
  while (b) {
    const long t = a % b;
    a = b;
    b = t;
  }
  return a;
}

constexpr int kPackedRoots = 16;  // root counts served by the packed register
}  // namespace

ReedSolomon::ReedSolomon(int m, uint32_t poly, int fcr, int prim, int nroots)
    : gf_(m, poly), nroots_(nroots) {
  if (nroots < 1 || uint32_t(nroots) >= gf_.order() || fcr < 0 || prim < 1 ||
      gcd_long(prim, long(gf_.order())) != 1)
    throw std::invalid_argument("ReedSolomon: bad parameters");
  // g(x) = prod (x + alpha^(prim*(fcr+i))), built up lowest degree first.
  std::vector<uint32_t> g{1};
  for (int i = 0; i < nroots; ++i) {
    const uint32_t root = gf_.exp(long(prim) * (fcr + i));
    std::vector<uint32_t> q(g.size() + 1, 0);
    for (size_t j = 0; j < g.size(); ++j) {
      q[j + 1] ^= g[j];
      q[j] ^= gf_.mul(g[j], root);
    }
    g.swap(q);
  }
  gen_.assign(g.begin(), g.end());
  const size_t rows = gf_.size();
  const size_t n = size_t(nroots);
  if (nroots <= kPackedRoots) {
    const size_t nw = (n + 3) / 4;
    rows_.assign(rows * nw, 0);
    top_.assign(rows, 0);
    for (uint32_t f = 0; f < rows; ++f) {
      for (size_t j = 0; j < n; ++j) rows_[f * nw + j / 4] |= uint64_t(gf_.mul(f, gen_[j])) << (16 * (j % 4));
      top_[f] = uint16_t(gf_.mul(f, gen_[n - 1]));
    }
  } else {
    mul_.assign(rows * n, 0);
    for (uint32_t f = 0; f < rows; ++f)
      for (size_t j = 0; j < n; ++j) mul_[f * n + j] = uint16_t(gf_.mul(f, gen_[j]));
  }
}

namespace {

// The register of N symbols in 16-bit lanes of 64-bit words (symbol j in
// lane j % 4 of word j / 4), moved up one lane per message symbol with the
// generator row of the feedback XORed in.  The top symbol, which gives the
// next feedback, is kept apart (t) so that the chain from one feedback to
// the next is one table load and one XOR.
template <int N, typename Sym>
void RsFeedPacked(uint16_t* parity, const Sym* s, size_t count, const uint64_t* rows, const uint16_t* top,
                  uint32_t mask) {
  constexpr int NW = (N + 3) / 4;
  uint64_t P[NW] = {};
  for (int j = 0; j < N; ++j) P[j / 4] |= uint64_t(parity[j]) << (16 * (j % 4));
  uint32_t t = parity[N - 1] & mask;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t f = (uint32_t(s[i]) & mask) ^ t;
    uint32_t q = 0;  // symbol N-2, the next top symbol but for the row
    if constexpr (N >= 2) q = uint32_t(P[(N - 2) / 4] >> (16 * ((N - 2) % 4))) & mask;
    t = q ^ top[f];
    const uint64_t* row = rows + size_t(f) * NW;
    for (int k = NW - 1; k > 0; --k) P[k] = ((P[k] << 16) | (P[k - 1] >> 48)) ^ row[k];
    P[0] = (P[0] << 16) ^ row[0];
  }
  for (int j = 0; j < N; ++j) parity[j] = uint16_t(P[j / 4] >> (16 * (j % 4)));
}

template <typename Sym>
using RsFn = void (*)(uint16_t*, const Sym*, size_t, const uint64_t*, const uint16_t*, uint32_t);

template <typename Sym, size_t... I>
constexpr std::array<RsFn<Sym>, sizeof...(I)> RsTable(std::index_sequence<I...>) {
  return {{&RsFeedPacked<int(I) + 1, Sym>...}};
}

// More roots than the packed register holds: one symbol at a time.
template <typename Sym>
void RsFeedWide(uint16_t* parity, const Sym* s, size_t count, const uint16_t* mul, uint32_t mask, int n) {
  for (size_t i = 0; i < count; ++i) {
    const uint16_t* row = mul + size_t((uint32_t(s[i]) ^ parity[n - 1]) & mask) * size_t(n);
    for (int j = n - 1; j > 0; --j) parity[j] = uint16_t(parity[j - 1] ^ row[j]);
    parity[0] = row[0];
  }
}

template <typename Sym>
void RsFeed(uint16_t* parity, const Sym* s, size_t count, const std::vector<uint64_t>& rows,
            const std::vector<uint16_t>& top, const std::vector<uint16_t>& mul, uint32_t mask, int n) {
  static constexpr auto kFns = RsTable<Sym>(std::make_index_sequence<kPackedRoots>{});
  if (n <= kPackedRoots)
    kFns[size_t(n - 1)](parity, s, count, rows.data(), top.data(), mask);
  else
    RsFeedWide(parity, s, count, mul.data(), mask, n);
}

}  // namespace

void ReedSolomon::feed(uint16_t* parity, const uint16_t* symbols, size_t count) const {
  RsFeed(parity, symbols, count, rows_, top_, mul_, gf_.size() - 1, nroots_);
}

void ReedSolomon::feed_bytes(uint16_t* parity, const uint8_t* bytes, size_t count) const {
  RsFeed(parity, bytes, count, rows_, top_, mul_, gf_.size() - 1, nroots_);
}

void ReedSolomon::encode(const uint16_t* symbols, size_t count, uint16_t* parity) const {
  std::fill(parity, parity + nroots_, uint16_t(0));
  feed(parity, symbols, count);
}

void ReedSolomon::encode_bytes(const uint8_t* bytes, size_t count, uint16_t* parity) const {
  std::fill(parity, parity + nroots_, uint16_t(0));
  feed_bytes(parity, bytes, count);
}

uint32_t ReedSolomon::eval(const uint16_t* symbols, size_t count, uint32_t a) const {
  uint32_t acc = 0;  // Horner, first symbol highest
  for (size_t i = 0; i < count; ++i) acc = gf_.mul(acc, a) ^ symbols[i];
  return acc;
}

// ---------------------------------------------------------------------------
// Bit streams
//
// A value is turned into the stream's own order first (top bit first for an
// MsbFirst fill, bit 0 first for LsbFirst), then moved as one 64-bit window
// of the buffer, or a byte at a time within eight bytes of its end.

namespace {
inline void StoreBe64(uint8_t* p, uint64_t v) {
  for (int k = 0; k < 8; ++k) p[k] = uint8_t(v >> (56 - 8 * k));
}
inline void StoreLe64(uint8_t* p, uint64_t v) {
  for (int k = 0; k < 8; ++k) p[k] = uint8_t(v >> (8 * k));
}
}  // namespace

BitWriter::BitWriter(uint8_t* out, size_t nbytes, BitOrder fill) : out_(out), nbytes_(nbytes), fill_(fill) {
  std::fill(out_, out_ + nbytes_, uint8_t(0));
}

void BitWriter::put(uint32_t value, int nbits, BitOrder valueOrder) {
  if (nbits <= 0) return;
  if (nbits > 32) nbits = 32;
  uint64_t v = nbits == 32 ? value : value & ((1u << nbits) - 1);
  if (valueOrder != fill_) v = bit_reverse(uint32_t(v), nbits);
  const unsigned off = unsigned(pos_ % 8);
  const size_t first = pos_ / 8;
  pos_ += size_t(nbits);
  if (first >= nbytes_) return;
  uint8_t* o = out_ + first;
  // The value placed in a window of eight bytes from byte `first` on (the
  // stream's first bit at bit 63 or bit 0); at most five bytes are touched.
  if (fill_ == BitOrder::MsbFirst)
    v <<= 64 - off - unsigned(nbits);
  else
    v <<= off;
  if (nbytes_ - first >= 8) {
    if (fill_ == BitOrder::MsbFirst)
      StoreBe64(o, bits::LoadBe64(o) | v);
    else
      StoreLe64(o, bits::LoadLe64(o) | v);
    return;
  }
  const unsigned n = unsigned(nbytes_ - first);  // the buffer's end is near
  for (unsigned k = 0; k < n; ++k)
    o[k] = uint8_t(o[k] | (fill_ == BitOrder::MsbFirst ? v >> (56 - 8 * k) : v >> (8 * k)));
}

BitReader::BitReader(const uint8_t* in, size_t nbytes, BitOrder fill)
    : in_(in), nbytes_(nbytes), fill_(fill) {}

uint32_t BitReader::get(int nbits, BitOrder valueOrder) {
  if (nbits <= 0) return 0;
  if (nbits > 32) nbits = 32;
  const unsigned off = unsigned(pos_ % 8);
  const size_t first = pos_ / 8;
  pos_ += size_t(nbits);
  // Eight bytes from byte `first` on (bytes past the buffer read as 0).
  uint64_t win = 0;
  const bool msb = fill_ == BitOrder::MsbFirst;
  if (first < nbytes_ && nbytes_ - first >= 8) {
    win = msb ? bits::LoadBe64(in_ + first) : bits::LoadLe64(in_ + first);
  } else if (first < nbytes_) {
    const unsigned n = unsigned(nbytes_ - first);
    for (unsigned k = 0; k < n; ++k) win |= uint64_t(in_[first + k]) << (msb ? 56 - 8 * k : 8 * k);
  }
  const uint64_t mask = nbits == 32 ? 0xFFFFFFFFull : (uint64_t(1) << nbits) - 1;
  const uint32_t v = uint32_t((msb ? win >> (64 - off - unsigned(nbits)) : win >> off) & mask);
  return valueOrder == fill_ ? v : bit_reverse(v, nbits);
}

// ---------------------------------------------------------------------------
// Crc

// t[k][b]: the register after byte b and then k zero bytes, from a zero
// register, in the engine's internal form (reflected for refin, else
// left-aligned to 32 bits); out: the byte table as table() describes it.
struct Crc::Tables {
  uint32_t t[8][256];
  uint32_t out[256];
};

namespace {

std::shared_ptr<const Crc::Tables> SharedCrcTables(int width, uint32_t poly, bool refin) {
  struct Entry {
    int width;
    uint32_t poly;
    bool refin;
    std::shared_ptr<const Crc::Tables> tables;
  };
  static std::mutex mu;
  static std::vector<Entry> cache;
  std::lock_guard<std::mutex> lock(mu);
  for (const Entry& e : cache)
    if (e.width == width && e.poly == poly && e.refin == refin) return e.tables;
  auto t = std::make_shared<Crc::Tables>();
  auto& T = t->t;
  if (refin) {
    const uint32_t rpoly = bit_reverse(poly, width);
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i;
      for (int k = 0; k < 8; ++k) r = (r & 1) ? (r >> 1) ^ rpoly : r >> 1;
      T[0][i] = r;
      t->out[i] = r;
    }
    for (int k = 1; k < 8; ++k)
      for (int i = 0; i < 256; ++i) T[k][i] = (T[k - 1][i] >> 8) ^ T[0][T[k - 1][i] & 0xFF];
  } else {
    const int sh = 32 - width;
    const uint32_t lpoly = poly << sh;
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i << 24;
      for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ lpoly : r << 1;
      T[0][i] = r;
      t->out[i] = r >> sh;
    }
    for (int k = 1; k < 8; ++k)
      for (int i = 0; i < 256; ++i) T[k][i] = (T[k - 1][i] << 8) ^ T[0][T[k - 1][i] >> 24];
  }
  cache.push_back({width, poly, refin, t});
  return t;
}

}  // namespace

Crc::Crc(const CrcSpec& spec) : spec_(spec) {
  if (spec.width < 1 || spec.width > 32) throw std::invalid_argument("Crc: width out of range");
  mask_ = spec.width == 32 ? 0xFFFFFFFFu : (1u << spec.width) - 1;
  tables_ = SharedCrcTables(spec.width, spec.poly & mask_, spec.refin);
}

const uint32_t* Crc::table() const { return tables_->out; }

uint32_t Crc::begin() const {
  const uint32_t init = spec_.init & mask_;
  return spec_.refin ? bit_reverse(init, spec_.width) : init << (32 - spec_.width);
}

// Eight bytes per step: the register is XORed into the first four, and each
// of the eight bytes picks the entry of the table for the bytes behind it.
uint32_t Crc::update(uint32_t reg, const uint8_t* p, size_t len) const {
  const auto& T = tables_->t;
  if (spec_.refin) {
    for (; len >= 8; len -= 8, p += 8) {
      const uint32_t a = reg ^ bits::LoadLe32(p), b = bits::LoadLe32(p + 4);
      reg = ((T[7][a & 0xFF] ^ T[6][(a >> 8) & 0xFF]) ^ (T[5][(a >> 16) & 0xFF] ^ T[4][a >> 24])) ^
            ((T[3][b & 0xFF] ^ T[2][(b >> 8) & 0xFF]) ^ (T[1][(b >> 16) & 0xFF] ^ T[0][b >> 24]));
    }
    if (len >= 4) {
      const uint32_t a = reg ^ bits::LoadLe32(p);
      reg = (T[3][a & 0xFF] ^ T[2][(a >> 8) & 0xFF]) ^ (T[1][(a >> 16) & 0xFF] ^ T[0][a >> 24]);
      len -= 4;
      p += 4;
    }
    for (; len != 0; --len) reg = (reg >> 8) ^ T[0][(reg ^ *p++) & 0xFF];
  } else {
    for (; len >= 8; len -= 8, p += 8) {
      const uint32_t a = reg ^ bits::LoadBe32(p), b = bits::LoadBe32(p + 4);
      reg = ((T[7][a >> 24] ^ T[6][(a >> 16) & 0xFF]) ^ (T[5][(a >> 8) & 0xFF] ^ T[4][a & 0xFF])) ^
            ((T[3][b >> 24] ^ T[2][(b >> 16) & 0xFF]) ^ (T[1][(b >> 8) & 0xFF] ^ T[0][b & 0xFF]));
    }
    if (len >= 4) {
      const uint32_t a = reg ^ bits::LoadBe32(p);
      reg = (T[3][a >> 24] ^ T[2][(a >> 16) & 0xFF]) ^ (T[1][(a >> 8) & 0xFF] ^ T[0][a & 0xFF]);
      len -= 4;
      p += 4;
    }
    for (; len != 0; --len) reg = (reg << 8) ^ T[0][(reg >> 24) ^ *p++];
  }
  return reg;
}

uint32_t Crc::finish(uint32_t reg) const {
  uint32_t v;
  if (spec_.refin)
    v = spec_.refout ? reg : bit_reverse(reg, spec_.width);
  else {
    v = reg >> (32 - spec_.width);
    if (spec_.refout) v = bit_reverse(v, spec_.width);
  }
  return (v ^ spec_.xorout) & mask_;
}

uint32_t Crc::compute(const uint8_t* data, size_t len) const { return finish(update(begin(), data, len)); }

}  // namespace ecc
