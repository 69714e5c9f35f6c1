// Shared spare-area ECC helpers: Hamming line/column parities and the
// table-driven BCH encoder over GF(2^13) / GF(2^14).
#include "bbm/BBMgr_ECC.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "bbm/codec/EccToolkit.h"
#include "platform/LM_Phapi.h"

uint8_t ecc_gen[3];

// ---------------------------------------------------------------------------
// Hamming parities

namespace {

inline unsigned parity8(unsigned v) { return unsigned(__builtin_parity(v & 0xFFu)); }

// Parities of len bytes (len a multiple of 8): lp = XOR of the indices of
// the bytes with an odd number of set bits, col = XOR of all bytes,
// total = parity of all bits.  Eight bytes are taken at a time; only XOR and
// bit parity are applied to the loaded word and its bytes are read back in
// memory order, so the machine's byte order does not enter the result.
void LineColumnParity(const uint8_t* d, size_t len, unsigned& lp, unsigned& col, unsigned& total) {
  uint64_t x = 0;
  unsigned hi = 0;
  for (size_t j = 0; j < len / 8; ++j) {
    uint64_t w;
    std::memcpy(&w, d + 8 * j, 8);
    x ^= w;
    hi ^= unsigned(j << 3) & (0u - unsigned(__builtin_parityll(w)));
  }
  uint8_t xb[8];
  std::memcpy(xb, &x, 8);
  unsigned c = 0;
  for (unsigned p = 0; p < 8; ++p) {
    if (parity8(xb[p])) hi ^= p;
    c ^= xb[p];
  }
  lp = hi;
  col = c;
  total = parity8(c);
}

// The three EccGen3 bytes from the raw parities (nine line bits).
void Layout512(unsigned lp, unsigned col, unsigned total, uint8_t* out) {
  const unsigned a1 = lp, a0 = lp ^ (total ? 0x1FFu : 0u);
  uint8_t e0 = 0, e1 = 0;
  for (int k = 0; k < 4; ++k) {
    e0 = uint8_t(e0 | (((a1 >> k) & 1) << (2 * k + 1)) | (((a0 >> k) & 1) << (2 * k)));
    e1 = uint8_t(e1 | (((a1 >> (k + 4)) & 1) << (2 * k + 1)) | (((a0 >> (k + 4)) & 1) << (2 * k)));
  }
  static const unsigned kMask1[3] = {0xAA, 0xCC, 0xF0};
  uint8_t e2 = uint8_t((((a1 >> 8) & 1) << 1) | ((a0 >> 8) & 1));
  for (int k = 0; k < 3; ++k) {
    e2 = uint8_t(e2 | (parity8(col & kMask1[k]) << (2 * k + 3)) |
                 (parity8(col & ~kMask1[k]) << (2 * k + 2)));
  }
  out[0] = e0;
  out[1] = e1;
  out[2] = e2;
}

// Stream parities in the yaffs spare layout (one stream at bit offset `sh`:
// 1 for stream A, 0 for stream B).
void YaffsStream(const uint8_t* s, int sh, uint8_t* out) {
  unsigned lp, col, total;
  LineColumnParity(s, 256, lp, col, total);
  const unsigned a1 = lp, a0 = lp ^ (total ? 0xFFu : 0u);
  auto A1 = [&](int k) { return (a1 >> k) & 1; };
  auto A0 = [&](int k) { return (a0 >> k) & 1; };
  auto B1 = [&](unsigned m) { return parity8(col & m); };
  auto B0 = [&](unsigned m) { return parity8(col & ~m & 0xFFu); };
  // Column masks of bit numbers with bit k set: B0 0xAA, B1 0xCC, B2 0xF0.
  auto put = [&](int byte, unsigned b7, unsigned b5, unsigned b3, unsigned b1) {
    out[byte] = uint8_t(out[byte] | (b7 << (6 + sh)) | (b5 << (4 + sh)) | (b3 << (2 + sh)) | (b1 << sh));
  };
  put(8, A0(4), A0(3), A0(2), A0(1));
  put(9, A0(0), B0(0xF0), B0(0xCC), B0(0xAA));
  put(10, A1(1), A1(0), B1(0xF0), B1(0xCC));
  put(11, B1(0xAA), A0(7), A0(6), A0(5));
  put(12, 0, 0, A1(7), A1(6));
  put(13, A1(5), A1(4), A1(3), A1(2));
}

}  // namespace

void EccGen3(const uint8_t* data, bool invert) {
  unsigned lp, col, total;
  LineColumnParity(data, 512, lp, col, total);
  Layout512(lp, col, total, ecc_gen);
  if (invert)
    for (auto& b : ecc_gen) b = uint8_t(~b);
}

void EccGen_S(uint8_t* data, uint8_t* ecc) {
  unsigned lp, col, total;
  LineColumnParity(data, 512, lp, col, total);
  Layout512(lp, col, total, ecc);
  for (int i = 0; i < 3; ++i) ecc[i] = uint8_t(~ecc[i]);
}

void make_ecc_512(uint8_t* data) {
  unsigned lp, col, total;
  LineColumnParity(data, 512, lp, col, total);
  // Byte i counts as i XOR 3: every odd-parity byte flips index bits 0 and 1.
  Layout512(lp ^ (total ? 3u : 0u), col, total, ecc_gen);
}

void yaffs_ECCCalculate(const uint8_t* streamA, const uint8_t* streamB, uint8_t* out) {
  for (int i = 0; i < 16; ++i) out[i] = 0xFF;
  for (int i = 8; i < 14; ++i) out[i] = 0;
  YaffsStream(streamA, 1, out);
  YaffsStream(streamB, 0, out);
}

void stream_split(uint16_t* words, uint8_t* streamA, uint8_t* streamB) {
  // The words as they lie in memory: first byte = low 8 bits.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(words);
  for (int i = 0; i < 256; ++i) {
    const unsigned w = unsigned(p[2 * i]) | (unsigned(p[2 * i + 1]) << 8);
    uint8_t a = 0, b = 0;
    for (int j = 0; j < 8; ++j) {
      a = uint8_t(a | (((w >> (2 * j + 1)) & 1) << j));
      b = uint8_t(b | (((w >> (2 * j)) & 1) << j));
    }
    streamA[i] = a;
    streamB[i] = b;
  }
}

void EccGen_OXA6B(uint16_t* words, uint8_t* out) {
  uint8_t a[256], b[256];
  stream_split(words, a, b);
  yaffs_ECCCalculate(a, b, out);
}

// ---------------------------------------------------------------------------
// BCH generator tables, computed at compile time

namespace {

constexpr uint32_t GfMulC(uint32_t a, uint32_t b, int m, uint32_t poly) {
  uint32_t p = 0;
  for (int i = 0; i < m; ++i) {
    if (b & 1) p ^= a;
    b >>= 1;
    a <<= 1;
    if (a & (1u << m)) a ^= poly;
  }
  return p;
}

constexpr size_t kMaxT = 40;
constexpr size_t GtxTotal(int m) { return size_t(m) * kMaxT * (kMaxT + 1) / 2 + kMaxT; }
constexpr size_t GtxOffset(int m, int t) { return size_t(m) * size_t(t - 1) * size_t(t) / 2 + size_t(t - 1); }

// All forty generators of one field, back to back (table t at GtxOffset):
// g_t = g_(t-1) times the minimal polynomial of alpha^(2t-1) unless that
// power lies in the cyclotomic coset of an earlier odd power.
template <int M>
constexpr std::array<int, GtxTotal(M)> MakeGtxAll(uint32_t poly) {
  std::array<int, GtxTotal(M)> out{};
  std::array<uint8_t, M * kMaxT + 1> g{};
  g[0] = 1;
  int deg = 0;
  const uint32_t n = (1u << M) - 1;
  for (int t = 1; t <= int(kMaxT); ++t) {
    const uint32_t i = uint32_t(2 * t - 1);
    bool seen = false;
    for (uint32_t l = 1; l < i && !seen; l += 2) {
      uint32_t c = l;
      for (int j = 0; j < M; ++j) {
        if (c == i) seen = true;
        c = (c * 2) % n;
      }
    }
    if (!seen) {
      uint32_t r = 1;
      for (uint32_t e = 0; e < i; ++e) r = GfMulC(r, 2, M, poly);
      std::array<uint32_t, M + 1> p{};
      p[0] = 1;
      int dp = 0;
      uint32_t c = i;
      do {
        for (int q = dp + 1; q >= 1; --q) p[size_t(q)] = p[size_t(q - 1)] ^ GfMulC(p[size_t(q)], r, M, poly);
        p[0] = GfMulC(p[0], r, M, poly);
        ++dp;
        r = GfMulC(r, r, M, poly);
        c = (c * 2) % n;
      } while (c != i && dp < M);
      std::array<uint8_t, M * kMaxT + 1> ng{};
      for (int a = 0; a <= deg; ++a)
        if (g[size_t(a)])
          for (int b = 0; b <= dp; ++b) ng[size_t(a + b)] = uint8_t(ng[size_t(a + b)] ^ (p[size_t(b)] & 1));
      g = ng;
      deg += dp;
    }
    const size_t off = GtxOffset(M, t);
    for (int j = 0; j <= M * t; ++j) out[off + size_t(j)] = j <= deg ? g[size_t(j)] : 0;
  }
  return out;
}

// Every table has degree m*t (leading coefficient 1).
template <int M, size_t N>
constexpr bool GtxFullDegree(const std::array<int, N>& all) {
  for (int t = 1; t <= int(kMaxT); ++t)
    if (all[GtxOffset(M, t) + size_t(M * t)] != 1) return false;
  return true;
}

constexpr auto kGtx13All = MakeGtxAll<13>(0x201B);  // x^13 + x^4 + x^3 + x + 1
constexpr auto kGtx14All = MakeGtxAll<14>(0x5803);  // x^14 + x^12 + x^11 + x + 1
static_assert(GtxFullDegree<13>(kGtx13All), "GF(2^13) generator degree");
static_assert(GtxFullDegree<14>(kGtx14All), "GF(2^14) generator degree");

template <int M, int T, size_t N>
constexpr std::array<int, M * T + 1> GtxSlice(const std::array<int, N>& all) {
  std::array<int, M * T + 1> s{};
  for (size_t j = 0; j < s.size(); ++j) s[j] = all[GtxOffset(M, T) + j];
  return s;
}

}  // namespace

#define BBM_GTX_DEFINE(M, T) constexpr std::array<int, (M) * (T) + 1> gtx##M##_##T = GtxSlice<M, T>(kGtx##M##All);
BBM_GTX_FOR_T(BBM_GTX_DEFINE, 13)
BBM_GTX_FOR_T(BBM_GTX_DEFINE, 14)

const int* BchGeneratorTable(int m, int t) {
#define BBM_GTX_POINTER(M, T) gtx##M##_##T.data(),
  static const int* const k13[] = {BBM_GTX_FOR_T(BBM_GTX_POINTER, 13)};
  static const int* const k14[] = {BBM_GTX_FOR_T(BBM_GTX_POINTER, 14)};
#undef BBM_GTX_POINTER
  if (t < 1 || t > int(kMaxT)) return nullptr;
  if (m == 13) return k13[t - 1];
  if (m == 14) return k14[t - 1];
  return nullptr;
}

// ---------------------------------------------------------------------------
// BRCM_bch

namespace {

// One shared remainder engine per (m, t), built on first use.
const ecc::RemainderEngine& GtxEngine(int m, int t) {
  static std::unique_ptr<ecc::RemainderEngine> engines[2][kMaxT];
  static std::once_flag once[2][kMaxT];
  const int f = m - 13;
  std::call_once(once[f][t - 1], [&] {
    const int* g = BchGeneratorTable(m, t);
    ecc::BinPoly p(g, g + m * t + 1);
    engines[f][t - 1] = std::make_unique<ecc::RemainderEngine>(p);
  });
  return *engines[f][t - 1];
}

// Data cell d[q] (q = 0 .. k-1): bit 7 - s%8 of byte s/8 with s = k-1-q.
int DataCell(const uint8_t* data, int k, int dataBytes, int q) {
  const int s = k - 1 - q;
  if (s / 8 >= dataBytes) return 0;
  return (data[s / 8] >> (7 - s % 8)) & 1;
}

}  // namespace

void BRCM_bch(const uint8_t* data, uint8_t* ecc, int m, int n, int k, int t, int dataBytes,
              int eccBytes) {
  if ((m != 13 && m != 14) || t < 1 || t > int(kMaxT)) {
    ExcErrorMsg(ERR_RANGE, __LINE__, LM_FILE, "BCH field or error count out of range");
    return;
  }
  const int r = n - k;
  if (k < 1 || r < 1 || r > m * t || dataBytes < 0 || eccBytes < 0 || dataBytes > k / 8 ||
      eccBytes > n / 8) {
    ExcErrorMsg(ERR_RANGE, __LINE__, LM_FILE, "BCH code size out of range");
    return;
  }
  // The parity register p[0 .. r-1] = x^r d(x) mod g(x).
  std::vector<uint8_t> p;
  if (r == m * t) {
    const ecc::RemainderEngine& eng = GtxEngine(m, t);
    ecc::Remainder rem = eng.zero();
    eng.feed(rem, data, size_t(dataBytes), {ecc::BitOrder::MsbFirst, false});
    eng.feed_zeros(rem, size_t(k - 8 * dataBytes));
    p.resize(size_t(r));
    for (int j = 0; j < r; ++j) p[size_t(j)] = uint8_t(rem.coef(j));
  } else {
    // A register shorter than the generator: the cell-by-cell division with
    // the generator's low coefficients, as the encoder defines it.
    const int* g = BchGeneratorTable(m, t);
    p.assign(size_t(r), 0);
    for (int i = k - 1; i >= 0; --i) {
      const uint8_t f = uint8_t(DataCell(data, k, dataBytes, i) ^ p[size_t(r - 1)]);
      for (int j = r - 1; j >= 1; --j) p[size_t(j)] = uint8_t(p[size_t(j - 1)] ^ (f & g[j]));
      p[0] = uint8_t(f & g[0]);
    }
  }
  // ecc[b] bit 7 .. bit 0 = c[8(eccBytes-b)-1] .. c[8(eccBytes-b)-8].
  for (int b = 0; b < eccBytes; ++b) {
    uint8_t v = 0;
    for (int bit = 7; bit >= 0; --bit) {
      const int pos = 8 * (eccBytes - b) - 8 + bit;
      const int c = pos < r ? p[size_t(pos)] : DataCell(data, k, dataBytes, pos - r);
      v = uint8_t(v | (c << bit));
    }
    ecc[b] = v;
  }
}

void BCH_ECC_General(const uint8_t* data, uint8_t* ecc, int t, uint8_t* eccBytesOut) {
  if (t < 1 || t > int(kMaxT)) {
    ExcErrorMsg(ERR_RANGE, __LINE__, LM_FILE, "BCH error count out of range");
    return;
  }
  const int k = 4224 - 14 * t;
  const int dataBytes = k / 8;
  const int eccBytes = 528 - dataBytes;
  *eccBytesOut = uint8_t(eccBytes);
  BRCM_bch(data, ecc, 14, 4224, k, t, dataBytes, eccBytes);
}

bool Swap4Byte(uint8_t* src, uint32_t len, uint8_t* dst) {
  uint8_t* p = src;
  if (dst) {
    std::memmove(dst, src, len);
    p = dst;
  }
  if (len % 4 != 0) return false;
  for (uint32_t i = 0; i < len; i += 4) {
    uint8_t a = p[i], b = p[i + 1];
    p[i] = p[i + 3];
    p[i + 1] = p[i + 2];
    p[i + 2] = b;
    p[i + 3] = a;
  }
  return true;
}
