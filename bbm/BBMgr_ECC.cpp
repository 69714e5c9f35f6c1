// Shared spare-area ECC helpers: Hamming line/column parities and the
// table-driven BCH encoder over GF(2^13) / GF(2^14).
#include "bbm/BBMgr_ECC.h"

#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "bbm/codec/BitOps.h"
#include "bbm/codec/EccToolkit.h"
#include "platform/LM_Phapi.h"

// ---------------------------------------------------------------------------
// Hamming parities

namespace {

using ecc::bits::LoadLe64;

// Bit k of n moved to bit 2k (n < 256).
constexpr std::array<uint16_t, 256> MakeSpread8() {
  std::array<uint16_t, 256> t{};
  for (int n = 0; n < 256; ++n)
    for (int k = 0; k < 8; ++k) t[size_t(n)] = uint16_t(t[size_t(n)] | (((n >> k) & 1) << (2 * k)));
  return t;
}
constexpr std::array<uint16_t, 256> kSpread8 = MakeSpread8();

// For the XOR c of all bytes: the column parities in their EccGen3 places
// (bits 7..2: B2=1 B2=0 B1=1 B1=0 B0=1 B0=0) and the parity of all bits in
// bit 0.
constexpr std::array<uint8_t, 256> MakeColumnTable() {
  std::array<uint8_t, 256> t{};
  constexpr unsigned kOnes[3] = {0xAA, 0xCC, 0xF0};  // bit numbers with bit k set
  for (unsigned c = 0; c < 256; ++c) {
    unsigned v = 0, all = 0;
    for (int b = 0; b < 8; ++b) all ^= (c >> b) & 1;
    for (int k = 0; k < 3; ++k) {
      unsigned p1 = 0, p0 = 0;
      for (int b = 0; b < 8; ++b) {
        if (kOnes[k] & (1u << b))
          p1 ^= (c >> b) & 1;
        else
          p0 ^= (c >> b) & 1;
      }
      v |= (p1 << (2 * k + 3)) | (p0 << (2 * k + 2));
    }
    t[c] = uint8_t(v | all);
  }
  return t;
}
constexpr std::array<uint8_t, 256> kColumn = MakeColumnTable();

// For the parities b of the eight byte lanes of a word (bit p = lane p):
// bit k = parity of the lanes whose number has bit k set (k = 0..2).
constexpr std::array<uint8_t, 256> MakeLaneTable() {
  std::array<uint8_t, 256> t{};
  for (unsigned b = 0; b < 256; ++b)
    for (unsigned p = 0; p < 8; ++p)
      if (b & (1u << p)) t[b] = uint8_t(t[b] ^ (p & 7));
  return t;
}
constexpr std::array<uint8_t, 256> kLanes = MakeLaneTable();

// Bit p = parity of byte lane p of v.
inline unsigned LaneParities(uint64_t v) {
  v ^= v >> 4;
  v ^= v >> 2;
  v ^= v >> 1;
  return unsigned(((v & 0x0101010101010101ull) * 0x0102040810204080ull) >> 56);
}

// Bit i = parity of the word Li, for eight words at once: pairs of words
// are folded into the two halves of one word, pairs of those into its
// quarters, then into bytes (word Li ends in byte lane i).
inline unsigned Parities8(uint64_t L0, uint64_t L1, uint64_t L2, uint64_t L3, uint64_t L4, uint64_t L5,
                          uint64_t L6, uint64_t L7) {
  auto f32 = [](uint64_t a, uint64_t b) {
    return ((a ^ (a >> 32)) & 0x00000000FFFFFFFFull) | ((b ^ (b << 32)) & 0xFFFFFFFF00000000ull);
  };
  auto f16 = [](uint64_t a, uint64_t b) {
    return ((a ^ (a >> 16)) & 0x0000FFFF0000FFFFull) | ((b ^ (b << 16)) & 0xFFFF0000FFFF0000ull);
  };
  auto f8 = [](uint64_t a, uint64_t b) {
    return ((a ^ (a >> 8)) & 0x00FF00FF00FF00FFull) | ((b ^ (b << 8)) & 0xFF00FF00FF00FF00ull);
  };
  return LaneParities(f8(f16(f32(L0, L4), f32(L2, L6)), f16(f32(L1, L5), f32(L3, L7))));
}

// Two 64-bit words side by side; every operation acts on both alike (a
// vectorising compiler keeps a pair in one register).
struct Pair {
  uint64_t lo, hi;
};
inline Pair operator^(Pair a, Pair b) { return {a.lo ^ b.lo, a.hi ^ b.hi}; }
inline Pair LoadPair(const uint8_t* d) { return {LoadLe64(d), LoadLe64(d + 8)}; }

// Line and column parities of 64 * G bytes (G = 4 or 8).  line: bit k =
// parity of the bytes whose index has bit k set (A_k=1); col: the XOR of all
// bytes.  Words are read little-endian, so byte 8j + p of the block is byte
// lane p of word j on every machine: the lanes give the index bits 0..2, the
// word index j the bits above.  Words 2v and 2v + 1 form pair v, and pairs
// 4q .. 4q + 3 group q: bit 0 of j is the half of a pair, bits 1, 2 the pair
// within its group, bits 3 and up the group.
void LineColumnParity(const uint8_t* d, int G, unsigned& line, unsigned& col) {
  Pair p1{0, 0}, p2{0, 0};  // pairs whose index in the group has bit 0 / bit 1 set
  Pair g[8];                // XOR of each group
  for (int q = 0; q < G; ++q, d += 64) {
    const Pair v0 = LoadPair(d), v1 = LoadPair(d + 16), v2 = LoadPair(d + 32), v3 = LoadPair(d + 48);
    const Pair u = v2 ^ v3;
    p1 = p1 ^ (v1 ^ v3);
    p2 = p2 ^ u;
    g[q] = (v0 ^ v1) ^ u;
  }
  Pair t = g[0], g1{0, 0}, g2{0, 0}, g4{0, 0};  // all groups; groups with bit 0, 1, 2 set
  for (int q = 1; q < G; ++q) {
    t = t ^ g[q];
    if (q & 1) g1 = g1 ^ g[q];
    if (q & 2) g2 = g2 ^ g[q];
    if (q & 4) g4 = g4 ^ g[q];
  }
  const uint64_t x = t.lo ^ t.hi;  // XOR of all words
  line =
      kLanes[LaneParities(x)] |
      (Parities8(t.hi, p1.lo ^ p1.hi, p2.lo ^ p2.hi, g1.lo ^ g1.hi, g2.lo ^ g2.hi, g4.lo ^ g4.hi, 0, 0) << 3);
  uint64_t c = x ^ (x >> 32);
  c ^= c >> 16;
  c ^= c >> 8;
  col = unsigned(c & 0xFF);
}

// The three EccGen3 bytes of 512 bytes with the given line parities.
void Layout512(unsigned a1, unsigned col, uint8_t* out) {
  const uint8_t c = kColumn[col];
  const unsigned a0 = a1 ^ ((c & 1) ? 0x1FFu : 0u);
  const unsigned lines = (unsigned(kSpread8[a1 & 0xFF]) << 1) | kSpread8[a0 & 0xFF];
  out[0] = uint8_t(lines);
  out[1] = uint8_t(lines >> 8);
  out[2] = uint8_t((c & 0xFC) | (((a1 >> 8) & 1) << 1) | ((a0 >> 8) & 1));
}

// Stream parities in the yaffs spare layout (one stream at bit offset `sh`:
// 1 for stream A, 0 for stream B).
void YaffsStream(const uint8_t* s, int sh, uint8_t* out) {
  unsigned lp, col;
  LineColumnParity(s, 4, lp, col);
  const unsigned total = kColumn[col] & 1;
  const unsigned a1 = lp, a0 = lp ^ (total ? 0xFFu : 0u);
  auto A1 = [&](int k) { return (a1 >> k) & 1; };
  auto A0 = [&](int k) { return (a0 >> k) & 1; };
  // kColumn: B2=1 bit 7, B2=0 bit 6, B1=1 bit 5, B1=0 bit 4, B0=1 bit 3, B0=0 bit 2.
  const unsigned c = kColumn[col];
  auto B1 = [&](int k) { return (c >> (2 * k + 3)) & 1; };
  auto B0 = [&](int k) { return (c >> (2 * k + 2)) & 1; };
  auto put = [&](int byte, unsigned b7, unsigned b5, unsigned b3, unsigned b1) {
    out[byte] = uint8_t(out[byte] | (b7 << (6 + sh)) | (b5 << (4 + sh)) | (b3 << (2 + sh)) | (b1 << sh));
  };
  put(8, A0(4), A0(3), A0(2), A0(1));
  put(9, A0(0), B0(2), B0(1), B0(0));
  put(10, A1(1), A1(0), B1(2), B1(1));
  put(11, B1(0), A0(7), A0(6), A0(5));
  put(12, 0, 0, A1(7), A1(6));
  put(13, A1(5), A1(4), A1(3), A1(2));
}

}  // namespace

void EccGen3(const uint8_t* data, bool invert, uint8_t* ecc) {
  unsigned lp, col;
  LineColumnParity(data, 8, lp, col);
  Layout512(lp, col, ecc);
  if (invert)
    for (int i = 0; i < 3; ++i) ecc[i] = uint8_t(~ecc[i]);
}

void EccGen_S(uint8_t* data, uint8_t* ecc) {
  unsigned lp, col;
  LineColumnParity(data, 8, lp, col);
  Layout512(lp, col, ecc);
  for (int i = 0; i < 3; ++i) ecc[i] = uint8_t(~ecc[i]);
}

void make_ecc_512(uint8_t* data, uint8_t* ecc) {
  unsigned lp, col;
  LineColumnParity(data, 8, lp, col);
  // Byte i counts as i XOR 3: every odd-parity byte flips index bits 0 and 1.
  Layout512(lp ^ ((kColumn[col] & 1) ? 3u : 0u), col, ecc);
}

void yaffs_ECCCalculate(const uint8_t* streamA, const uint8_t* streamB, uint8_t* out) {
  for (int i = 0; i < 16; ++i) out[i] = 0xFF;
  for (int i = 8; i < 14; ++i) out[i] = 0;
  YaffsStream(streamA, 1, out);
  YaffsStream(streamB, 0, out);
}

void stream_split(uint16_t* words, uint8_t* streamA, uint8_t* streamB) {
  // The words as they lie in memory, first byte = low 8 bits: four words per
  // little-endian 64-bit load, word k in bits 16k .. 16k + 15.  The odd and
  // the even bits of each word are gathered into its low byte.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(words);
  auto gather = [](uint64_t v) {  // bit 2j of each 16-bit lane -> bit j
    v &= 0x5555555555555555ull;
    v = (v | (v >> 1)) & 0x3333333333333333ull;
    v = (v | (v >> 2)) & 0x0F0F0F0F0F0F0F0Full;
    return (v | (v >> 4)) & 0x00FF00FF00FF00FFull;
  };
  for (int i = 0; i < 256; i += 4) {
    const uint64_t w = ecc::bits::LoadLe64(p + 2 * i);
    const uint64_t a = gather(w >> 1), b = gather(w);
    for (int k = 0; k < 4; ++k) {
      streamA[i + k] = uint8_t(a >> (16 * k));
      streamB[i + k] = uint8_t(b >> (16 * k));
    }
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

#define BBM_GTX_DEFINE(M, T) \
  constexpr std::array<int, (M) * (T) + 1> gtx##M##_##T = GtxSlice<M, T>(kGtx##M##All);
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

void BRCM_bch(const uint8_t* data, uint8_t* ecc, int m, int n, int k, int t, int dataBytes, int eccBytes) {
  if ((m != 13 && m != 14) || t < 1 || t > int(kMaxT)) {
    ExcErrorMsg(ERR_RANGE, __LINE__, LM_FILE, "BCH field or error count out of range");
    return;
  }
  const int r = n - k;
  if (k < 1 || r < 1 || r > m * t || dataBytes < 0 || eccBytes < 0 || dataBytes > k / 8 || eccBytes > n / 8) {
    ExcErrorMsg(ERR_RANGE, __LINE__, LM_FILE, "BCH code size out of range");
    return;
  }
  // The codeword as one bit string from the highest cell c[n-1] down: the
  // k data cells (the data bytes MSB first, zeros behind them), then the r
  // parity cells of x^r d(x) mod g(x) from x^(r-1) down.  ecc receives its
  // last 8 * eccBytes bits.  par holds the parity cells right-aligned in
  // rb bytes, so ecc[b] takes par[rb - eccBytes + b] whole.
  const int rb = (r + 7) / 8;
  uint8_t par[(kMaxT * 14 + 7) / 8];
  if (r == m * t) {
    const ecc::RemainderEngine& eng = GtxEngine(m, t);
    ecc::Remainder rem = eng.zero();
    eng.feed(rem, data, size_t(dataBytes), {ecc::BitOrder::MsbFirst, false});
    eng.feed_zeros(rem, size_t(k - 8 * dataBytes));
    rem.pack(par, size_t(rb), {ecc::Packing::HighFirst, ecc::BitOrder::MsbFirst, ecc::Packing::Right, false});
  } else {
    // A register shorter than the generator: the cell-by-cell division with
    // the generator's low coefficients, as the encoder defines it.
    const int* g = BchGeneratorTable(m, t);
    std::vector<uint8_t> p(size_t(r), 0);
    for (int i = k - 1; i >= 0; --i) {
      const uint8_t f = uint8_t(DataCell(data, k, dataBytes, i) ^ p[size_t(r - 1)]);
      for (int j = r - 1; j >= 1; --j) p[size_t(j)] = uint8_t(p[size_t(j - 1)] ^ (f & g[j]));
      p[0] = uint8_t(f & g[0]);
    }
    std::fill(par, par + rb, uint8_t(0));
    for (int j = 0; j < r; ++j)
      par[rb - 1 - j / 8] = uint8_t(par[rb - 1 - j / 8] | (p[size_t(j)] << (j % 8)));
  }
  // Data bits reach into ecc only when 8 * eccBytes > r: the 8 bits of the
  // string from bit s on lie in data bytes s / 8 and s / 8 + 1.
  auto data8 = [&](int s) -> unsigned {
    const int i = s / 8;
    if (i >= dataBytes) return 0;
    unsigned v = unsigned(data[i]) << 8;
    if (i + 1 < dataBytes) v |= data[i + 1];
    return (v >> (8 - s % 8)) & 0xFF;
  };
  for (int b = 0; b < eccBytes; ++b) {
    const int pi = rb - eccBytes + b;
    unsigned v = pi >= 0 ? par[pi] : 0u;
    if (pi <= 0) v |= data8(n - 8 * eccBytes + 8 * b);
    ecc[b] = uint8_t(v);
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
