// Codec toolkit implementation.  See EccToolkit.h for the contracts.
#include "bbm/codec/EccToolkit.h"

#include <algorithm>
#include <stdexcept>

namespace ecc {

namespace {

struct RevTable {
  uint8_t v[256];
  RevTable() {
    for (int i = 0; i < 256; ++i) {
      uint8_t r = 0;
      for (int b = 0; b < 8; ++b)
        if (i & (1 << b)) r = uint8_t(r | (0x80 >> b));
      v[i] = r;
    }
  }
};
const RevTable kRev;

}  // namespace

uint8_t bit_reverse8(uint8_t v) { return kRev.v[v]; }

uint32_t bit_reverse(uint32_t v, int width) {
  uint32_t r = 0;
  for (int b = 0; b < width; ++b)
    if (v & (1u << b)) r |= 1u << (width - 1 - b);
  return r;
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
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else throw std::invalid_argument("poly_from_hex: not a hex digit");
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

void Remainder::pack(uint8_t* out, size_t nbytes, const Packing& pk) const {
  const size_t total = nbytes * 8;
  const size_t pad = (pk.align == Packing::Right && total > size_t(r_)) ? total - size_t(r_) : 0;
  for (size_t b = 0; b < nbytes; ++b) {
    uint8_t v = 0;
    for (int k = 0; k < 8; ++k) {
      const size_t s = b * 8 + size_t(k);  // stream position
      int bit = 0;
      if (s >= pad && s - pad < size_t(r_)) {
        const int idx = int(s - pad);
        bit = coef(pk.from == Packing::HighFirst ? r_ - 1 - idx : idx);
      }
      if (bit) v = uint8_t(v | (pk.fill == BitOrder::MsbFirst ? 0x80 >> k : 1 << k));
    }
    out[b] = pk.complement ? uint8_t(~v) : v;
  }
}

// ---------------------------------------------------------------------------
// RemainderEngine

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
  if (r_ < 8) return;
  const int W = words_;
  tables_.assign(size_t(4) * 256 * size_t(W), 0);
  auto entry = [&](int k, int b) { return &tables_[(size_t(k) * 256 + size_t(b)) * size_t(W)]; };
  for (int b = 0; b < 256; ++b) {
    Remainder rem = zero();
    for (int k = 7; k >= 0; --k) feed_bit(rem, (b >> k) & 1);
    std::copy(rem.w_, rem.w_ + W, entry(3, b));
  }
  if (r_ < 32) return;
  for (int k = 2; k >= 0; --k) {
    for (int b = 0; b < 256; ++b) {
      Remainder rem = zero();
      std::copy(entry(k + 1, b), entry(k + 1, b) + W, rem.w_);
      feed8(rem, 0);
      std::copy(rem.w_, rem.w_ + W, entry(k, b));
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

void RemainderEngine::feed8(Remainder& rem, uint8_t byte) const {
  if (r_ < 8) {
    for (int k = 7; k >= 0; --k) feed_bit(rem, (byte >> k) & 1);
    return;
  }
  const unsigned idx = unsigned(rem.w_[0] >> 56) ^ byte;
  for (int j = 0; j < words_ - 1; ++j) rem.w_[j] = (rem.w_[j] << 8) | (rem.w_[j + 1] >> 56);
  rem.w_[words_ - 1] <<= 8;
  const uint64_t* t = &tables_[(size_t(3) * 256 + idx) * size_t(words_)];
  for (int j = 0; j < words_; ++j) rem.w_[j] ^= t[j];
}

template <int W>
void RemainderEngine::feed32(Remainder& rem, const uint8_t* data, size_t n4, Input in) const {
  uint64_t w[W];
  for (int j = 0; j < W; ++j) w[j] = rem.w_[j];
  const uint64_t* t0 = &tables_[0];
  const uint64_t* t1 = t0 + 256 * W;
  const uint64_t* t2 = t1 + 256 * W;
  const uint64_t* t3 = t2 + 256 * W;
  const uint32_t inv = in.complement ? 0xFFFFFFFFu : 0u;
  const bool lsb = in.order == BitOrder::LsbFirst;
  for (size_t i = 0; i < n4; ++i, data += 4) {
    uint32_t d;
    if (lsb)
      d = (uint32_t(kRev.v[data[0]]) << 24) | (uint32_t(kRev.v[data[1]]) << 16) |
          (uint32_t(kRev.v[data[2]]) << 8) | uint32_t(kRev.v[data[3]]);
    else
      d = (uint32_t(data[0]) << 24) | (uint32_t(data[1]) << 16) | (uint32_t(data[2]) << 8) |
          uint32_t(data[3]);
    const uint32_t idx = uint32_t(w[0] >> 32) ^ d ^ inv;
    for (int j = 0; j < W - 1; ++j) w[j] = (w[j] << 32) | (w[j + 1] >> 32);
    w[W - 1] <<= 32;
    const uint64_t* a = t0 + size_t(idx >> 24) * W;
    const uint64_t* b = t1 + size_t((idx >> 16) & 0xFF) * W;
    const uint64_t* c = t2 + size_t((idx >> 8) & 0xFF) * W;
    const uint64_t* e = t3 + size_t(idx & 0xFF) * W;
    for (int j = 0; j < W; ++j) w[j] ^= a[j] ^ b[j] ^ c[j] ^ e[j];
  }
  for (int j = 0; j < W; ++j) rem.w_[j] = w[j];
}

void RemainderEngine::feed(Remainder& rem, const uint8_t* data, size_t len, Input in) const {
  size_t done = 0;
  if (r_ >= 32) {
    const size_t n4 = len / 4;
    switch (words_) {
#define ECC_FEED_CASE(N) \
  case N: feed32<N>(rem, data, n4, in); break;
      ECC_FEED_CASE(1) ECC_FEED_CASE(2) ECC_FEED_CASE(3) ECC_FEED_CASE(4)
      ECC_FEED_CASE(5) ECC_FEED_CASE(6) ECC_FEED_CASE(7) ECC_FEED_CASE(8)
      ECC_FEED_CASE(9) ECC_FEED_CASE(10) ECC_FEED_CASE(11) ECC_FEED_CASE(12)
      ECC_FEED_CASE(13) ECC_FEED_CASE(14) ECC_FEED_CASE(15) ECC_FEED_CASE(16)
#undef ECC_FEED_CASE
      default: throw std::logic_error("RemainderEngine: register too wide");
    }
    done = n4 * 4;
  }
  for (size_t i = done; i < len; ++i) {
    uint8_t b = data[i];
    if (in.order == BitOrder::LsbFirst) b = kRev.v[b];
    if (in.complement) b = uint8_t(~b);
    feed8(rem, b);
  }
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
  for (size_t i = 0; i < nbits / 8; ++i) feed8(rem, 0);
  for (size_t i = 0; i < nbits % 8; ++i) feed_bit(rem, 0);
}

void RemainderEngine::encode(const uint8_t* data, size_t len, Input in, uint8_t* out,
                             size_t outLen, const Packing& pk) const {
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
  mul_.assign(rows * size_t(nroots), 0);
  for (uint32_t f = 0; f < rows; ++f)
    for (int j = 0; j < nroots; ++j) mul_[f * size_t(nroots) + size_t(j)] = uint16_t(gf_.mul(f, gen_[size_t(j)]));
}

namespace {

// One register step per symbol; N fixed lets the compiler keep the register
// in registers and unroll the shift.
template <int N, typename Sym>
void RsFeedFixed(uint16_t* parity, const Sym* s, size_t count, const uint16_t* mul, uint32_t mask) {
  uint16_t p[N];
  for (int j = 0; j < N; ++j) p[j] = parity[j];
  for (size_t i = 0; i < count; ++i) {
    const uint16_t* row = mul + size_t((uint32_t(s[i]) ^ p[N - 1]) & mask) * N;
    for (int j = N - 1; j > 0; --j) p[j] = uint16_t(p[j - 1] ^ row[j]);
    p[0] = row[0];
  }
  for (int j = 0; j < N; ++j) parity[j] = p[j];
}

template <typename Sym>
void RsFeed(uint16_t* parity, const Sym* s, size_t count, const uint16_t* mul, uint32_t mask, int n) {
  switch (n) {
    case 4: return RsFeedFixed<4>(parity, s, count, mul, mask);
    case 6: return RsFeedFixed<6>(parity, s, count, mul, mask);
    case 8: return RsFeedFixed<8>(parity, s, count, mul, mask);
    case 16: return RsFeedFixed<16>(parity, s, count, mul, mask);
    default: break;
  }
  for (size_t i = 0; i < count; ++i) {
    const uint16_t* row = mul + size_t((uint32_t(s[i]) ^ parity[n - 1]) & mask) * size_t(n);
    for (int j = n - 1; j > 0; --j) parity[j] = uint16_t(parity[j - 1] ^ row[j]);
    parity[0] = row[0];
  }
}

}  // namespace

void ReedSolomon::feed(uint16_t* parity, const uint16_t* symbols, size_t count) const {
  RsFeed(parity, symbols, count, mul_.data(), gf_.size() - 1, nroots_);
}

void ReedSolomon::feed_bytes(uint16_t* parity, const uint8_t* bytes, size_t count) const {
  RsFeed(parity, bytes, count, mul_.data(), gf_.size() - 1, nroots_);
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

BitWriter::BitWriter(uint8_t* out, size_t nbytes, BitOrder fill) : out_(out), nbytes_(nbytes), fill_(fill) {
  std::fill(out_, out_ + nbytes_, uint8_t(0));
}

void BitWriter::put(uint32_t value, int nbits, BitOrder valueOrder) {
  for (int k = 0; k < nbits; ++k, ++pos_) {
    const int vb = valueOrder == BitOrder::LsbFirst ? k : nbits - 1 - k;
    if (!((value >> vb) & 1) || pos_ / 8 >= nbytes_) continue;
    const int bb = fill_ == BitOrder::LsbFirst ? int(pos_ % 8) : 7 - int(pos_ % 8);
    out_[pos_ / 8] = uint8_t(out_[pos_ / 8] | (1 << bb));
  }
}

BitReader::BitReader(const uint8_t* in, size_t nbytes, BitOrder fill) : in_(in), nbytes_(nbytes), fill_(fill) {}

uint32_t BitReader::get(int nbits, BitOrder valueOrder) {
  uint32_t v = 0;
  for (int k = 0; k < nbits; ++k, ++pos_) {
    if (pos_ / 8 >= nbytes_) continue;
    const int bb = fill_ == BitOrder::LsbFirst ? int(pos_ % 8) : 7 - int(pos_ % 8);
    if ((in_[pos_ / 8] >> bb) & 1) v |= 1u << (valueOrder == BitOrder::LsbFirst ? k : nbits - 1 - k);
  }
  return v;
}

// ---------------------------------------------------------------------------
// Crc

Crc::Crc(const CrcSpec& spec) : spec_(spec) {
  if (spec.width < 1 || spec.width > 32) throw std::invalid_argument("Crc: width out of range");
  mask_ = spec.width == 32 ? 0xFFFFFFFFu : (1u << spec.width) - 1;
  const uint32_t poly = spec.poly & mask_;
  if (spec.refin) {
    const uint32_t rpoly = bit_reverse(poly, spec.width);
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i;
      for (int k = 0; k < 8; ++k) r = (r & 1) ? (r >> 1) ^ rpoly : r >> 1;
      table_[i] = r;
      table_out_[i] = r;
    }
  } else {
    const int sh = 32 - spec.width;
    const uint32_t lpoly = poly << sh;
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i << 24;
      for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ lpoly : r << 1;
      table_[i] = r;
      table_out_[i] = r >> sh;
    }
  }
}

uint32_t Crc::begin() const {
  const uint32_t init = spec_.init & mask_;
  return spec_.refin ? bit_reverse(init, spec_.width) : init << (32 - spec_.width);
}

uint32_t Crc::update(uint32_t reg, const uint8_t* data, size_t len) const {
  if (spec_.refin) {
    for (size_t i = 0; i < len; ++i) reg = (reg >> 8) ^ table_[(reg ^ data[i]) & 0xFF];
  } else {
    for (size_t i = 0; i < len; ++i) reg = (reg << 8) ^ table_[(reg >> 24) ^ data[i]];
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
