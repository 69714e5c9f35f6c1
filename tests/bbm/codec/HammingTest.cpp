// Hamming-family kernel and codes: the kernel against a unit-by-unit model of
// its definition for every layout, each code against a bit-serial model
// written from its format's definition and against its known answers, and
// the single-bit-flip property of a single-error-correcting code.
#include "bbm/codec/HammingCodes.h"
#include "bbm/codec/HammingKernel.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>
#include "tests/TestSupport.h"

using namespace ecc::hamming;

namespace {

using testsupport::Hex;
using testsupport::RandomBytes;

int BitOf(uint32_t v, int k) { return int((v >> k) & 1u); }

int Popcount(uint32_t v) {
  int n = 0;
  for (; v; v &= v - 1) ++n;
  return n;
}

// ---------------------------------------------------------------------------
// Kernel model: units read one by one, each stream value's bits counted.

struct ModelStream {
  uint32_t line = 0, parity = 0, column = 0;
  int bits = 8;
  std::vector<uint32_t> values;  // stream value of each index
};

ModelStream Model(const std::vector<uint8_t>& d, size_t units, Layout lay, Bits which) {
  ModelStream m;
  const int ub = lay.unit == Unit::Byte ? 8 : 16;
  m.bits = which == Bits::All ? ub : ub / 2;
  size_t maxIndex = 0;
  for (size_t u = 0; u < units; ++u) maxIndex = std::max(maxIndex, u ^ lay.indexXor);
  m.values.assign(maxIndex + 1, 0);
  for (size_t u = 0; u < units; ++u) {
    uint32_t w = lay.unit == Unit::Byte       ? d[u]
                 : lay.unit == Unit::Word16Le ? uint32_t(d[2 * u]) | uint32_t(d[2 * u + 1]) << 8
                                              : uint32_t(d[2 * u]) << 8 | uint32_t(d[2 * u + 1]);
    uint32_t v = 0;
    if (which == Bits::All) v = w;
    for (int k = 0; which != Bits::All && k < m.bits; ++k)
      v |= uint32_t(BitOf(w, 2 * k + (which == Bits::Odd))) << k;
    const size_t idx = u ^ lay.indexXor;
    m.values[idx] = v;
    const uint32_t p = uint32_t(Popcount(v) & 1);
    if (p) m.line ^= uint32_t(idx);
    m.parity ^= p;
    m.column ^= v;
  }
  return m;
}

// Parity of the stream bits whose address index * bits + number has bit k equal to v.
unsigned ModelAddr(const ModelStream& m, int k, int v) {
  unsigned p = 0;
  for (size_t i = 0; i < m.values.size(); ++i)
    for (int b = 0; b < m.bits; ++b)
      if (BitOf(uint32_t(i * size_t(m.bits) + size_t(b)), k) == v) p ^= unsigned(BitOf(m.values[i], b));
  return p;
}

}  // namespace

TEST(HammingKernel, EveryLayoutAndStreamMatchesTheUnitByUnitModel) {
  const Unit unitKinds[] = {Unit::Byte, Unit::Word16Le, Unit::Word16Be};
  const uint8_t xors[] = {0, 1, 3};
  const size_t counts[] = {1, 3, 8, 13, 256, 264, 528, 1040};
  const Bits streams[] = {Bits::All, Bits::Even, Bits::Odd};
  uint32_t seed = 1;
  for (Unit unit : unitKinds)
    for (uint8_t x : xors)
      for (size_t n : counts) {
        const auto d = RandomBytes(n * 2, seed++);
        const Layout lay{unit, x};
        const Sums sums = Accumulate(d.data(), n, lay);
        for (Bits which : streams) {
          SCOPED_TRACE("unit " + std::to_string(int(unit)) + " xor " + std::to_string(x) + " units " +
                       std::to_string(n) + " stream " + std::to_string(int(which)));
          const ModelStream m = Model(d, n, lay, which);
          const Stream s = StreamOf(sums, which);
          EXPECT_EQ(s.line, m.line);
          EXPECT_EQ(s.parity, m.parity);
          EXPECT_EQ(s.column, m.column);
          EXPECT_EQ(s.bits, m.bits);
          if (n == 3 || n == 264) {  // the derived parities, against bit addresses
            for (int k = 0; k < 16; ++k) {
              EXPECT_EQ(s.Addr1(k), ModelAddr(m, k, 1)) << "Addr1 " << k;
              EXPECT_EQ(s.Addr0(k), ModelAddr(m, k, 0)) << "Addr0 " << k;
            }
          }
        }
      }
}

TEST(HammingKernel, RefusesCallsOutsideItsRange) {
  const uint8_t d[4] = {};
  EXPECT_THROW(Accumulate(d, 1, {Unit::Byte, 2}), std::invalid_argument);
  EXPECT_THROW(Accumulate(d, size_t(1) << 17, {Unit::Byte, 0}), std::invalid_argument);
  uint8_t e[3], sector[512] = {};
  EXPECT_THROW(ECC_GenM(e, sector, 8), std::invalid_argument);
}

// ---------------------------------------------------------------------------
// Bit-serial models of the codes, each written from its definition.

namespace {

// The Monahans 6-byte code: 256 words, streams E and O, row parities r[i],
// column parities c[k], CP and LP by their bit sets, the packing table.
void RefMonahans6(const uint8_t* data, uint8_t* ecc, int width) {
  int CP[2][6] = {}, LP[2][16] = {};
  for (int st = 0; st < 2; ++st) {
    int S[256];
    for (int i = 0; i < 256; ++i) {
      const int W = width == 1 ? data[2 * i] + 256 * data[2 * i + 1] : 256 * data[2 * i] + data[2 * i + 1];
      S[i] = 0;
      for (int k = 0; k < 8; ++k) S[i] |= ((W >> (2 * k + st)) & 1) << k;
    }
    int r[256], c[8] = {};
    for (int i = 0; i < 256; ++i) {
      r[i] = 0;
      for (int k = 0; k < 8; ++k) {
        r[i] ^= (S[i] >> k) & 1;
        c[k] ^= (S[i] >> k) & 1;
      }
    }
    const int sets[6][4] = {{0, 2, 4, 6}, {1, 3, 5, 7}, {0, 1, 4, 5},
                            {2, 3, 6, 7}, {0, 1, 2, 3}, {4, 5, 6, 7}};
    for (int n = 0; n < 6; ++n)
      for (int k : sets[n]) CP[st][n] ^= c[k];
    for (int n = 0; n < 8; ++n)
      for (int i = 0; i < 256; ++i) LP[st][2 * n + ((i >> n) & 1)] ^= r[i];
  }
  // The format's table, bit 0 first; {kind, number}: 'C' = CP, 'L' = LP, '-' = 0.
  const char* rows[6] = {"C0 C2 C4 L0", "L2 L4 L6 L8",  "L10 L12 L14 C1",
                         "C3 C5 L1 L3", "L5 L7 L9 L11", "L13 L15 - -"};
  for (int b = 0; b < 6; ++b) {
    ecc[b] = 0;
    std::string row = rows[b];
    size_t pos = 0;
    for (int pair = 0; pair < 4; ++pair) {
      const size_t sp = row.find(' ', pos);
      const std::string f = row.substr(pos, sp == std::string::npos ? std::string::npos : sp - pos);
      pos = sp + 1;
      if (f == "-") continue;
      const int n = std::stoi(f.substr(1));
      for (int st = 0; st < 2; ++st) {
        const int v = f[0] == 'C' ? CP[st][n] : LP[st][n];
        ecc[b] = uint8_t(ecc[b] | (v << (2 * pair + st)));
      }
    }
  }
}

// Compute256 as defined: LO, LE, CS, CO, CE, packing, inversion.
void RefCompute256(const uint8_t* d, uint8_t* code) {
  int LO = 0, LE = 0, CS = 0, CO = 0, CE = 0;
  for (int i = 0; i < 256; ++i) {
    int ones = 0;
    for (int k = 0; k < 8; ++k) ones += (d[i] >> k) & 1;
    if (ones & 1) {
      LO ^= i;
      LE ^= 255 - i;
    }
    CS ^= d[i];
  }
  for (int j = 0; j < 8; ++j)
    if ((CS >> j) & 1) {
      CO ^= j;
      CE ^= 7 - j;
    }
  int c0 = 0, c1 = 0;
  for (int k = 7; k >= 4; --k) c0 = (c0 << 2) | (BitOf(uint32_t(LO), k) << 1) | BitOf(uint32_t(LE), k);
  for (int k = 3; k >= 0; --k) c1 = (c1 << 2) | (BitOf(uint32_t(LO), k) << 1) | BitOf(uint32_t(LE), k);
  int c2 = 0;
  for (int k = 2; k >= 0; --k) c2 = (c2 << 2) | (BitOf(uint32_t(CO), k) << 1) | BitOf(uint32_t(CE), k);
  code[0] = uint8_t(~c0);
  code[1] = uint8_t(~c1);
  code[2] = uint8_t(~(c2 << 2));
}

void RefMonahans2x3(const uint8_t* d, uint8_t* ecc) {
  for (int h = 0; h < 2; ++h) {
    uint8_t copy[256];
    for (int i = 0; i < 256; ++i) copy[i] = d[256 * h + i];
    for (int i = 0; i < 256; i += 2) std::swap(copy[i], copy[i + 1]);
    RefCompute256(copy, ecc + 3 * h);
  }
}

// NANDCalcSwEcc as defined: byte parities, column and line parities, the
// bit table.
void RefNandSwEcc(const uint8_t* d, uint8_t* out) {
  int P[512], CP[6] = {}, LP1[9] = {}, LP0[9] = {};
  const int sets[6][4] = {{0, 2, 4, 6}, {1, 3, 5, 7}, {0, 1, 4, 5}, {2, 3, 6, 7}, {0, 1, 2, 3}, {4, 5, 6, 7}};
  for (int i = 0; i < 512; ++i) {
    P[i] = 0;
    for (int k = 0; k < 8; ++k) P[i] ^= (d[i] >> k) & 1;
    for (int n = 0; n < 6; ++n)
      for (int k : sets[n]) CP[n] ^= (d[i] >> k) & 1;
    for (int j = 0; j < 9; ++j) ((i >> j) & 1 ? LP1 : LP0)[j] ^= P[i];
  }
  uint32_t r = uint32_t(CP[1] | CP[3] << 1 | CP[5] << 2) | uint32_t(CP[0] << 12 | CP[2] << 13 | CP[4] << 14);
  for (int j = 0; j < 9; ++j) r |= uint32_t(LP1[j]) << (3 + j) | uint32_t(LP0[j]) << (15 + j);
  for (int b = 0; b < 4; ++b) out[b] = uint8_t(r >> (8 * b));
}

// The 512-byte line and column parities LP0..LP17, CP0..CP5 and the bit
// parity, by their definitions.
struct Parities512 {
  int LP[18] = {}, CP[6] = {}, all = 0;
};
Parities512 Ref512(const uint8_t* d) {
  Parities512 r;
  const int sets[6][4] = {{0, 2, 4, 6}, {1, 3, 5, 7}, {0, 1, 4, 5}, {2, 3, 6, 7}, {0, 1, 2, 3}, {4, 5, 6, 7}};
  for (int i = 0; i < 512; ++i)
    for (int k = 0; k < 8; ++k) {
      const int bit = (d[i] >> k) & 1;
      r.all ^= bit;
      for (int j = 0; j < 9; ++j) r.LP[2 * j + ((i >> j) & 1)] ^= bit;
      for (int n = 0; n < 6; ++n)
        for (int m : sets[n])
          if (m == k) r.CP[n] ^= bit;
    }
  return r;
}

// A byte from a list of bits, the first the most significant.
uint8_t ByteOf(std::initializer_list<int> bits) {
  int v = 0;
  for (int b : bits) v = (v << 1) | b;
  return uint8_t(v);
}

void RefGbbmPage4(const uint8_t* d, uint8_t* e) {
  const Parities512 p = Ref512(d);
  const int* L = p.LP;
  const int* C = p.CP;
  e[0] = uint8_t(~ByteOf({L[7], L[6], L[5], L[4], L[3], L[2], L[1], L[0]}));
  e[1] = uint8_t(~ByteOf({L[15], L[14], L[13], L[12], L[11], L[10], L[9], L[8]}));
  e[2] = uint8_t(~ByteOf({C[5], C[4], C[3], C[2], C[1], C[0], L[17], L[16]}));
  e[3] = p.all ? 0xA0 : 0xF0;
}

void RefXsrPage3(const uint8_t* d, uint8_t* e) {
  const Parities512 p = Ref512(d);
  const int* L = p.LP;
  const int* C = p.CP;
  e[0] = uint8_t(~ByteOf({L[13], L[12], L[11], L[10], L[9], L[8], L[7], L[6]}));
  e[1] = uint8_t(~ByteOf({C[3], C[2], C[1], C[0], L[17], L[16], L[15], L[14]}));
  e[2] = uint8_t(~ByteOf({L[5], L[4], L[3], L[2], L[1], L[0], C[5], C[4]}));
}

// ECC_GenM as defined: 128 big-endian 32-bit words, 16-bit word w the low
// half of word w / 2 (even w) or its high half (odd w), then every bit of
// every word counted into its line and column parities.
void RefGenM(const uint8_t* d, uint8_t* e) {
  int LP[16] = {}, CP[8] = {};
  for (int w = 0; w < 256; ++w) {
    const uint8_t* q = d + 4 * (w / 2);
    const uint32_t dw = uint32_t(q[0]) << 24 | uint32_t(q[1]) << 16 | uint32_t(q[2]) << 8 | q[3];
    const uint32_t word = w % 2 == 0 ? dw & 0xFFFF : dw >> 16;
    for (int c = 0; c < 16; ++c) {
      const int bit = int((word >> c) & 1u);
      for (int k = 0; k < 8; ++k) LP[2 * k + ((w >> k) & 1)] ^= bit;
      for (int k = 0; k < 4; ++k) CP[2 * k + ((c >> k) & 1)] ^= bit;
    }
  }
  e[0] = uint8_t(~ByteOf({LP[7], LP[6], LP[5], LP[4], LP[3], LP[2], LP[1], LP[0]}));
  e[1] = uint8_t(~ByteOf({LP[15], LP[14], LP[13], LP[12], LP[11], LP[10], LP[9], LP[8]}));
  e[2] = uint8_t(~ByteOf({CP[7], CP[6], CP[5], CP[4], CP[3], CP[2], CP[1], CP[0]}));
}

void NandSwEcc(const uint8_t* d, uint8_t* out) {
  const uint32_t r = NANDCalcSwEcc(d, 512);
  for (int b = 0; b < 4; ++b) out[b] = uint8_t(r >> (8 * b));
}

// DclEccGenerate as the FlashFX code defines it: the column/parity table of
// byte values (bits 0-5 CP0 .. CP5, bit 6 the byte's parity) built from its
// definition, then a, b and c and the interleaving.
void RefDclEcc(const uint8_t* d, uint8_t* out) {
  uint8_t table[256];
  const int sets[6][4] = {{0, 2, 4, 6}, {1, 3, 5, 7}, {0, 1, 4, 5}, {2, 3, 6, 7}, {0, 1, 2, 3}, {4, 5, 6, 7}};
  for (int v = 0; v < 256; ++v) {
    int t = 0, par = 0;
    for (int n = 0; n < 6; ++n) {
      int p = 0;
      for (int k : sets[n]) p ^= (v >> k) & 1;
      t |= p << n;
    }
    for (int k = 0; k < 8; ++k) par ^= (v >> k) & 1;
    table[v] = uint8_t(t | par << 6);
  }
  uint32_t a = 0xFF, b = 0xFFFFFFFF, c = 0xFFFFFFFF;
  for (uint32_t i = 0; i < 512; ++i) {
    const uint8_t t = table[d[i]];
    a ^= t;
    if (t & 0x40) {
      b ^= i;
      c ^= ~i;
    }
  }
  uint32_t W = 0;
  for (int j = 0; j < 16; ++j) W |= ((b >> j) & 1u) << (2 * j + 1) | ((c >> j) & 1u) << (2 * j);
  const uint32_t r = (W << 6) + (a & 0x3F);
  for (int k = 0; k < 4; ++k) out[k] = uint8_t(r >> (8 * k));
}

void DclEcc(const uint8_t* d, uint8_t* out) {
  const uint32_t r = DclEccGenerate(d, 512);
  for (int k = 0; k < 4; ++k) out[k] = uint8_t(r >> (8 * k));
}

struct Code {
  const char* name;
  size_t dataBytes, codeBytes;
  std::function<void(const uint8_t*, uint8_t*)> fn, ref;
};

std::vector<Code> Codes() {
  return {
      {"ECC_Monahans_6BYTE/1", 512, 6, [](const uint8_t* d, uint8_t* e) { ECC_Monahans_6BYTE(d, e, 1); },
       [](const uint8_t* d, uint8_t* e) { RefMonahans6(d, e, 1); }},
      {"ECC_Monahans_6BYTE/2", 512, 6, [](const uint8_t* d, uint8_t* e) { ECC_Monahans_6BYTE(d, e, 2); },
       [](const uint8_t* d, uint8_t* e) { RefMonahans6(d, e, 2); }},
      {"Compute256", 256, 3, [](const uint8_t* d, uint8_t* e) { Compute256(d, e); }, RefCompute256},
      {"ECC_Monahans_2_3BByte", 512, 6, [](const uint8_t* d, uint8_t* e) { ECC_Monahans_2_3BByte(d, e); },
       RefMonahans2x3},
      {"NANDCalcSwEcc", 512, 4, NandSwEcc, RefNandSwEcc},  // as a little-endian word
      {"GbbmPageEcc4", 512, 4, GbbmPageEcc4, RefGbbmPage4},
      {"XsrPageEcc3", 512, 3, XsrPageEcc3, RefXsrPage3},
      {"ECC_GenM", 512, 3, [](const uint8_t* d, uint8_t* e) { ECC_GenM(e, d, 0); }, RefGenM},
      {"DclEccGenerate", 512, 4, DclEcc, RefDclEcc},  // as a little-endian word
  };
}

const Code& CodeNamed(const std::string& name) {
  static const std::vector<Code> codes = Codes();
  for (const Code& c : codes)
    if (name == c.name) return c;
  throw std::runtime_error("no code " + name);
}

}  // namespace

TEST(HammingCodes, MatchTheirBitSerialModelsOnRandomData) {
  for (const Code& c : Codes()) {
    for (uint32_t seed = 0; seed < 40; ++seed) {
      const auto d = RandomBytes(c.dataBytes, seed * 31 + 7);
      uint8_t got[8], want[8];
      c.fn(d.data(), got);
      c.ref(d.data(), want);
      ASSERT_EQ(Hex(got, c.codeBytes), Hex(want, c.codeBytes)) << c.name << " seed " << seed;
    }
  }
}

// The formats' own known answers.  Data: `fill` everywhere, then the listed
// bytes set.
TEST(HammingCodes, KnownAnswers) {
  struct Case {
    const char* code;
    uint8_t fill;
    std::vector<std::pair<size_t, uint8_t>> set;
    const char* expect;
  };
  const Case cases[] = {
      {"ECC_Monahans_6BYTE/1", 0x00, {}, "00 00 00 00 00 00"},
      {"ECC_Monahans_6BYTE/1", 0xFF, {}, "00 00 00 00 00 00"},
      {"ECC_Monahans_6BYTE/2", 0xFF, {}, "00 00 00 00 00 00"},
      {"ECC_Monahans_6BYTE/1", 0x00, {{0, 0x01}}, "55 55 15 00 00 00"},
      {"ECC_Monahans_6BYTE/2", 0x00, {{0, 0x01}}, "45 55 15 04 00 00"},
      {"ECC_Monahans_6BYTE/1", 0x00, {{511, 0x01}}, "05 00 00 54 55 05"},
      {"ECC_Monahans_6BYTE/1", 0x00, {{1, 0x01}}, "45 55 15 04 00 00"},  // the word 0x0100
      {"ECC_Monahans_2_3BByte", 0x00, {}, "FF FF FF FF FF FF"},
      {"ECC_Monahans_2_3BByte", 0xFF, {}, "FF FF FF FF FF FF"},
      {"ECC_Monahans_2_3BByte", 0x00, {{0, 0x01}}, "AA A9 AB FF FF FF"},
      {"NANDCalcSwEcc", 0x00, {}, "00 00 00 00"},
      {"NANDCalcSwEcc", 0xFF, {}, "00 00 00 00"},
      {"NANDCalcSwEcc", 0x00, {{0, 0x01}}, "00 F0 FF 00"},    // CP0 CP2 CP4, every LPj_0
      {"NANDCalcSwEcc", 0x00, {{511, 0x80}}, "FF 0F 00 00"},  // CP1 CP3 CP5, every LPj_1
      {"GbbmPageEcc4", 0xFF, {}, "FF FF FF F0"},
      {"GbbmPageEcc4", 0x00, {}, "FF FF FF F0"},
      {"GbbmPageEcc4", 0x00, {{0, 0x01}}, "AA AA AA A0"},
      {"XsrPageEcc3", 0xFF, {}, "FF FF FF"},
      {"XsrPageEcc3", 0x00, {}, "FF FF FF"},
      {"XsrPageEcc3", 0x00, {{0, 0x01}}, "AA AA AA"},
      {"ECC_GenM", 0xFF, {}, "FF FF FF"},
      {"ECC_GenM", 0x00, {}, "FF FF FF"},
      // The word 0x01F8 alone (bytes 6-7 of the 32-bit word 00 00 01 F8 are
      // its low half, word 2): every line even, the columns of 0x01F8.
      {"ECC_GenM", 0xFF, {{4, 0x00}, {5, 0x00}, {6, 0x01}, {7, 0xF8}}, "FF FF 30"},
      {"DclEccGenerate", 0x00, {}, "FF FF FF FF"},
      {"DclEccGenerate", 0x00, {{0, 0x01}}, "AA AA AA AA"},  // CP0 CP2 CP4 and every LPj_0 (j up to 12) set
  };
  for (const Case& c : cases) {
    const Code& code = CodeNamed(c.code);
    std::vector<uint8_t> d(code.dataBytes, c.fill);
    for (auto [i, v] : c.set) d[i] = v;
    uint8_t got[8];
    code.fn(d.data(), got);
    EXPECT_EQ(Hex(got, code.codeBytes), c.expect) << c.code;
  }
}

// A single flipped data bit changes one parity of every complementary pair:
// for the 6-byte code CP0/CP1, CP2/CP3, CP4/CP5 and the eight LP pairs of its
// stream (11 of the 44 bits), for NANDCalcSwEcc the three column and nine
// line pairs, for Compute256 one of LOk/LEk and of COk/CEk.
TEST(HammingCodes, ASingleBitFlipChangesOneBitOfEveryPair) {
  const auto base = RandomBytes(512, 99);
  for (int width = 1; width <= 2; ++width) {
    uint8_t e0[6];
    ECC_Monahans_6BYTE(base.data(), e0, uint8_t(width));
    for (size_t bit = 0; bit < 4096; ++bit) {
      auto d = base;
      d[bit / 8] ^= uint8_t(1u << (bit % 8));
      uint8_t e1[6];
      ECC_Monahans_6BYTE(d.data(), e1, uint8_t(width));
      int changed = 0;
      for (int b = 0; b < 6; ++b) changed += Popcount(uint32_t(e0[b] ^ e1[b]));
      ASSERT_EQ(changed, 11) << "width " << width << " bit " << bit;
    }
  }
  const uint32_t n0 = NANDCalcSwEcc(base.data(), 512);
  for (size_t bit = 0; bit < 4096; ++bit) {
    auto d = base;
    d[bit / 8] ^= uint8_t(1u << (bit % 8));
    ASSERT_EQ(Popcount(n0 ^ NANDCalcSwEcc(d.data(), 512)), 12) << "NANDCalcSwEcc bit " << bit;
  }
  // The page codes: one bit of each of the 12 pairs (GbbmPageEcc4 also
  // turns its parity byte F0 <-> A0), ECC_GenM 8 line and 4 column pairs.
  const struct {
    const char* name;
    int changed;
  } pageCodes[] = {{"GbbmPageEcc4", 14}, {"XsrPageEcc3", 12}, {"ECC_GenM", 12}};
  for (const auto& pc : pageCodes) {
    const Code& code = CodeNamed(pc.name);
    uint8_t p0[4], p1[4];
    code.fn(base.data(), p0);
    for (size_t bit = 0; bit < 4096; ++bit) {
      auto d = base;
      d[bit / 8] ^= uint8_t(1u << (bit % 8));
      code.fn(d.data(), p1);
      int changed = 0;
      for (size_t b = 0; b < code.codeBytes; ++b) changed += Popcount(uint32_t(p0[b] ^ p1[b]));
      ASSERT_EQ(changed, pc.changed) << pc.name << " bit " << bit;
    }
  }
  uint8_t c0[6];
  ECC_Monahans_2_3BByte(base.data(), c0);
  for (size_t bit = 0; bit < 4096; ++bit) {
    auto d = base;
    d[bit / 8] ^= uint8_t(1u << (bit % 8));
    uint8_t c1[6];
    ECC_Monahans_2_3BByte(d.data(), c1);
    const int h = int(bit / 2048);
    for (int j = 0; j < 3; ++j)
      ASSERT_EQ(c0[3 * (1 - h) + j], c1[3 * (1 - h) + j]) << "other half, bit " << bit;
    const uint32_t diff = uint32_t(c0[3 * h] ^ c1[3 * h]) << 16 |
                          uint32_t(c0[3 * h + 1] ^ c1[3 * h + 1]) << 8 |
                          uint32_t(c0[3 * h + 2] ^ c1[3 * h + 2]);
    for (int pair = 1; pair < 12; ++pair)  // pairs of bits (2p + 1, 2p); pair 0 is the constant bits 1, 0
      ASSERT_EQ(BitOf(diff, 2 * pair) ^ BitOf(diff, 2 * pair + 1), 1) << "pair " << pair << " bit " << bit;
    ASSERT_EQ(diff & 3u, 0u);
  }
}
