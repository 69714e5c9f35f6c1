// Shared Hamming helpers and the table-driven BCH encoder.
#include "bbm/BBMgr_ECC.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "bbm/codec/EccToolkit.h"
#include "platform/LM_Phapi.h"
#include "sim/SimHost.h"
#include "tests/TestSupport.h"

namespace {

using testsupport::RandomLowBytes;

// Ak=v / Bk=v straight from their definition.
int LineParity(const uint8_t* d, int n, int k, int v) {
  // XORs the parity of the bytes whose index has bit k equal to v. With k = 0 and v = 1 these are
  // the odd-numbered bytes.
  int p = 0;
  for (int i = 0; i < n; ++i)
    if (((i >> k) & 1) == v) p ^= __builtin_parity(d[i]);
  return p;
}
// Takes bit positions instead of byte indices: k = 1 and v = 1 selects bits 2, 3, 6 and 7 of every
// byte.
int ColParity(const uint8_t* d, int n, int k, int v) {
  int p = 0;
  for (int i = 0; i < n; ++i)
    for (int b = 0; b < 8; ++b)
      if (((b >> k) & 1) == v) p ^= (d[i] >> b) & 1;
  return p;
}
// The EccGen3 table, raw.
std::vector<uint8_t> RefEcc3(const uint8_t* d) {
  std::vector<uint8_t> e(3, 0);
  for (int k = 0; k < 8; ++k) {
    // Each index bit owns a pair of result bits, v = 1 above v = 0, four pairs to a byte. For k =
    // 5 that is byte 1, bits 3 and 2.
    e[size_t(k / 4)] |= uint8_t(LineParity(d, 512, k, 1) << (2 * (k % 4) + 1));
    e[size_t(k / 4)] |= uint8_t(LineParity(d, 512, k, 0) << (2 * (k % 4)));
  }
  // The ninth line pair has no room in the first two bytes, so it takes bits 1 and 0 here and
  // pushes the three column pairs up to bits 2 to 7.
  e[2] |= uint8_t(LineParity(d, 512, 8, 1) << 1 | LineParity(d, 512, 8, 0));
  for (int k = 0; k < 3; ++k) {
    e[2] |= uint8_t(ColParity(d, 512, k, 1) << (2 * k + 3));
    e[2] |= uint8_t(ColParity(d, 512, k, 0) << (2 * k + 2));
  }
  return e;
}
std::vector<uint8_t> Ecc3(const uint8_t* d, bool invert) {
  std::vector<uint8_t> e(3);
  EccGen3(d, invert, e.data());
  return e;
}

}  // namespace

TEST(EccGen3, ZerosAndOneSetBit) {
  std::vector<uint8_t> d(512, 0);
  EXPECT_EQ(Ecc3(d.data(), false), (std::vector<uint8_t>{0, 0, 0}));
  EXPECT_EQ(Ecc3(d.data(), true), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF}));
  // Byte 300 bit 5: A0=0 A1=0 A2=1 A3=1 | A4=0 A5=1 A6=0 A7=0 | A8=1 B0=1 B1=0 B2=1.
  d[300] = 0x20;
  // 300 is 256 + 32 + 8 + 4, so index bits 2, 3, 5 and 8 are set. A single data bit falls in
  // exactly one half of each pair, which gives every pair the value 01 or 10: the pairs of A3 to
  // A0 read 10 10 01 01, or 0xA5.
  EXPECT_EQ(Ecc3(d.data(), false), (std::vector<uint8_t>{0xA5, 0x59, 0x9A}));
  EXPECT_EQ(Ecc3(d.data(), true), (std::vector<uint8_t>{0x5A, 0xA6, 0x65}));
}

TEST(EccGen3, EveryVariantFollowsTheParityTable) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    auto d = RandomLowBytes(512, seed);
    // The last round uses all ones. Every parity group then holds an even number of set bits, so
    // the plain code is 0 and the inverted one 0xFF throughout.
    if (seed == 40) d.assign(512, 0xFF);
    const auto ref = RefEcc3(d.data());
    EXPECT_EQ(Ecc3(d.data(), false), ref);
    const std::vector<uint8_t> inv{uint8_t(~ref[0]), uint8_t(~ref[1]), uint8_t(~ref[2])};
    EXPECT_EQ(Ecc3(d.data(), true), inv);
    uint8_t s[3];
    // EccGen_S takes no invert flag; its result is the inverted form.
    EccGen_S(d.data(), s);
    EXPECT_EQ(std::vector<uint8_t>(s, s + 3), inv);
    // make_ecc_512 == EccGen3 of the data with every 32-bit word reversed.
    auto sw = d;
    // The comma keeps both swaps in the loop body: bytes 0 and 3 change places, then 1 and 2, in
    // each group of four.
    for (size_t i = 0; i < 512; i += 4) std::swap(sw[i], sw[i + 3]), std::swap(sw[i + 1], sw[i + 2]);
    std::vector<uint8_t> m(3);
    make_ecc_512(d.data(), m.data());
    EXPECT_EQ(m, RefEcc3(sw.data()));
  }
}

// One set bit at every byte index (every bit number in turn): each line and
// column parity bit lands in its place.
TEST(EccGen3, SingleBitsAtEveryByteIndex) {
  std::vector<uint8_t> d(512, 0);
  for (int i = 0; i < 512; ++i) {
    d[size_t(i)] = uint8_t(1 << (i % 8));
    ASSERT_EQ(Ecc3(d.data(), false), RefEcc3(d.data())) << "byte " << i;
    // Clearing the byte again keeps exactly one bit set in each round, so a mismatch points at one
    // index.
    d[size_t(i)] = 0;
  }
}

// Byte 0 of the buffer counts as byte 3 of the first word, hence the same bit is set at a[0] and
// b[3] and the two codes must agree.
TEST(EccGen3, MakeEcc512NumbersBytesFromTheLeastSignificant) {
  for (int bit = 0; bit < 8; ++bit) {
    std::vector<uint8_t> a(512, 0), b(512, 0);
    a[0] = uint8_t(1 << bit);
    b[3] = uint8_t(1 << bit);
    std::vector<uint8_t> m(3);
    make_ecc_512(a.data(), m.data());
    EXPECT_EQ(m, Ecc3(b.data(), false));
  }
}

namespace {

// The yaffs spare image from the definition: row entries per byte, for a
// stream at bit offset sh (A 1, B 0).  Codes: 'a' line parity, 'b' column
// parity; v the set; -1 always 0.
struct Cell {
  char kind;
  int k;
  int v;
};
// Row r describes output byte 8 + r, with the leftmost cell in the top two bits. The kind '0'
// matches neither parity branch, so its k and v are ignored and the bits stay 0.
const Cell kYaffs[6][4] = {
    {{'a', 4, 0}, {'a', 3, 0}, {'a', 2, 0}, {'a', 1, 0}},
    {{'a', 0, 0}, {'b', 2, 0}, {'b', 1, 0}, {'b', 0, 0}},
    {{'a', 1, 1}, {'a', 0, 1}, {'b', 2, 1}, {'b', 1, 1}},
    {{'b', 0, 1}, {'a', 7, 0}, {'a', 6, 0}, {'a', 5, 0}},
    {{'0', 0, 0}, {'0', 0, 0}, {'a', 7, 1}, {'a', 6, 1}},
    {{'a', 5, 1}, {'a', 4, 1}, {'a', 3, 1}, {'a', 2, 1}},
};
std::vector<uint8_t> RefYaffs(const uint8_t* a, const uint8_t* b) {
  // Only bytes 8 to 13 are computed below; bytes 0 to 7, 14 and 15 keep this 0xFF.
  std::vector<uint8_t> out(16, 0xFF);
  for (int row = 0; row < 6; ++row) {
    uint8_t v = 0;
    for (int c = 0; c < 4; ++c) {
      const Cell& cell = kYaffs[row][c];
      for (int s = 0; s < 2; ++s) {
        const uint8_t* d = s ? a : b;
        int bit = 0;
        if (cell.kind == 'a') bit = LineParity(d, 256, cell.k, cell.v);
        if (cell.kind == 'b') bit = ColParity(d, 256, cell.k, cell.v);
        // Column c takes bits 7 - 2c (stream A, s = 1) and 6 - 2c (stream B, s = 0). Column 0 thus
        // fills bits 7 and 6, column 3 bits 1 and 0.
        v = uint8_t(v | (bit << (6 - 2 * c + s)));
      }
    }
    out[size_t(8 + row)] = v;
  }
  return out;
}

}  // namespace

TEST(YaffsEcc, FollowsTheSpareLayout) {
  uint8_t out[16];
  std::vector<uint8_t> z(256, 0);
  yaffs_ECCCalculate(z.data(), z.data(), out);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 16), RefYaffs(z.data(), z.data()));
  // All-zero data must give zero parity bytes: this code is stored without inversion.
  EXPECT_EQ(out[8] | out[9] | out[10] | out[11] | out[12] | out[13], 0);
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    // The two streams get different seeds, since equal data would hide an exchange of A and B.
    const auto a = RandomLowBytes(256, seed), b = RandomLowBytes(256, seed + 100);
    yaffs_ECCCalculate(a.data(), b.data(), out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 16), RefYaffs(a.data(), b.data())) << seed;
  }
}

TEST(YaffsEcc, SingleBitsAtEveryByteIndexOfEitherStream) {
  std::vector<uint8_t> a(256, 0), b(256, 0);
  uint8_t out[16];
  // One stream carries a single bit while the other is all zero, so parity leaking into the other
  // stream's positions shows up.
  for (int i = 0; i < 256; ++i)
    for (auto* s : {&a, &b}) {
      (*s)[size_t(i)] = uint8_t(0x80 >> (i % 8));
      yaffs_ECCCalculate(a.data(), b.data(), out);
      ASSERT_EQ(std::vector<uint8_t>(out, out + 16), RefYaffs(a.data(), b.data())) << "byte " << i;
      (*s)[size_t(i)] = 0;
    }
}

TEST(YaffsEcc, StreamSplitMatchesTheBitRule) {
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    const auto raw = RandomLowBytes(512, seed);
    uint16_t words[256];
    std::memcpy(words, raw.data(), 512);
    uint8_t a[256], b[256];
    stream_split(words, a, b);
    for (int i = 0; i < 256; ++i) {
      // The word is built from its bytes, low one first, so the expected value does not depend on
      // the byte order of the machine running the test.
      const unsigned w = unsigned(raw[size_t(2 * i)]) | (unsigned(raw[size_t(2 * i + 1)]) << 8);
      unsigned ra = 0, rb = 0;
      for (int j = 0; j < 8; ++j) {
        // Odd word bits go to stream A and even ones to stream B, each packed in order: word bit 7
        // becomes bit 3 of A, word bit 6 bit 3 of B.
        ra |= ((w >> (2 * j + 1)) & 1) << j;
        rb |= ((w >> (2 * j)) & 1) << j;
      }
      ASSERT_EQ(a[i], ra) << i;
      ASSERT_EQ(b[i], rb) << i;
    }
  }
}

TEST(YaffsEcc, StreamSplitTakesWordsLowByteFirstInMemory) {
  // Word bytes as they lie in memory: 0x02 0x80 -> value 0x8002.
  uint8_t raw[512] = {};
  raw[0] = 0x02;
  raw[1] = 0x80;
  raw[2] = 0x01;
  uint16_t words[256];
  std::memcpy(words, raw, sizeof raw);
  uint8_t a[256], b[256];
  stream_split(words, a, b);
  // Word bit 1 is 2 * 0 + 1 and bit 15 is 2 * 7 + 1, so they land in bits 0 and 7 of stream A.
  EXPECT_EQ(a[0], 0x81);  // bits 1 and 15
  EXPECT_EQ(b[0], 0x00);
  EXPECT_EQ(b[1], 0x01);  // bit 0
  EXPECT_EQ(a[1], 0x00);
}

TEST(YaffsEcc, OXA6BKeepsTheFixedBytes) {
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    const auto raw = RandomLowBytes(512, seed);
    uint16_t words[256];
    std::memcpy(words, raw.data(), 512);
    uint8_t out[16], a[256], b[256];
    EccGen_OXA6B(words, out);
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 14, 15}) EXPECT_EQ(out[i], 0xFF);
    // Byte 12 is table row 4, whose first two cells are constant zeros and cover the upper four
    // bits.
    EXPECT_EQ(out[12] & 0xF0, 0);
    stream_split(words, a, b);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 16), RefYaffs(a, b));
  }
}

// ---------------------------------------------------------------------------
// Generator tables

TEST(GtxTables, ValuesOfTheFields) {
  // Coefficients are stored with the lowest power first, so entry j belongs to x^j and a table has
  // m * t + 1 entries.
  auto hex = [](const int* g, int n) { return ecc::poly_to_hex(ecc::BinPoly(g, g + n)); };
  EXPECT_EQ(hex(gtx13_1.data(), 14), "201B");
  EXPECT_EQ(hex(gtx14_1.data(), 15), "5803");
  EXPECT_EQ(hex(gtx13_4.data(), int(gtx13_4.size())), "14523043AB86AB");
  EXPECT_EQ(hex(gtx14_4.data(), int(gtx14_4.size())), "1B98B3A06375B75");
  EXPECT_EQ(hex(gtx13_8.data(), int(gtx13_8.size())), "115F914E07B0C138741C5C4FB23");
  // All eighty from the runtime generator of the toolkit.
  for (int m : {13, 14}) {
    // The field polynomial is the same value as the t = 1 generator checked above: 0x201B is x^13
    // + x^4 + x^3 + x + 1.
    ecc::GaloisField f(m, m == 13 ? 0x201B : 0x5803);
    for (int t = 1; t <= 40; ++t) {
      const int* g = BchGeneratorTable(m, t);
      ASSERT_NE(g, nullptr);
      const ecc::BinPoly ref = ecc::bch_generator(f, t);
      ASSERT_EQ(int(ref.size()), m * t + 1) << m << "/" << t;
      for (int j = 0; j <= m * t; ++j) ASSERT_EQ(g[j], ref[size_t(j)]) << m << "/" << t << " x^" << j;
    }
  }
  // There are tables for m = 13 and 14 with t from 1 to 40; other requests yield null, which
  // callers have to check before indexing.
  EXPECT_EQ(BchGeneratorTable(12, 4), nullptr);
  EXPECT_EQ(BchGeneratorTable(13, 41), nullptr);
  EXPECT_EQ(BchGeneratorTable(14, 0), nullptr);
}

// ---------------------------------------------------------------------------
// BRCM_bch

namespace {

// The encoder cell by cell, as defined.
std::vector<uint8_t> RefBrcm(const uint8_t* data, int m, int n, int k, int t, int dataBytes, int eccBytes) {
  // Works on one int per bit. The data fills the k data cells from the top down, most significant
  // bit of byte 0 in cell k - 1, and cells the data does not reach stay 0.
  const int* g = BchGeneratorTable(m, t);
  std::vector<int> d(size_t(k), 0);
  for (int i = 0; i < dataBytes; ++i)
    for (int j = 0; j < 8; ++j) d[size_t(k - 1 - 8 * i - (7 - j))] = (data[i] >> j) & 1;
  // This is a shift register dividing by the generator. Its length is n - k, not m * t, so with a
  // shorter register only the lowest n - k coefficients take part.
  const int r = n - k;
  std::vector<int> p(size_t(r), 0);
  for (int i = k - 1; i >= 0; --i) {
    const int f = d[size_t(i)] ^ p[size_t(r - 1)];
    // The index runs downwards so that p[j - 1] still holds its value from before this step.
    for (int j = r - 1; j >= 1; --j) p[size_t(j)] = p[size_t(j - 1)] ^ (f & g[j]);
    p[0] = f & g[0];
  }
  // Parity occupies the lowest r cells of the codeword and data lies above it.
  std::vector<int> c(static_cast<size_t>(n), 0);
  for (int j = 0; j < r; ++j) c[size_t(j)] = p[size_t(j)];
  for (int j = 0; j < k; ++j) c[size_t(r + j)] = d[size_t(j)];
  // The output is the lowest 8 * eccBytes cells, highest first. If that exceeds r, the leading
  // bits are data cells: with r = 14 and two bytes, the top two bits of e[0] are d[1] and d[0].
  std::vector<uint8_t> e(size_t(eccBytes), 0);
  for (int b = 0; b < eccBytes; ++b)
    for (int bit = 0; bit < 8; ++bit) e[size_t(b)] |= uint8_t(c[size_t(8 * (eccBytes - b) - 8 + bit)] << bit);
  return e;
}

}  // namespace

TEST(BrcmBch, MatchesTheCellEncoder) {
  struct C {
    int m, n, k, t, dataBytes, eccBytes;
  };
  // The cases vary how well the sizes fit. In the first, 521 bytes are exactly k = 4168 bits and 7
  // bytes exactly the 56 parity bits; later ones leave data cells empty, let the ecc bytes overlap
  // data, or lengthen the register to 560 bits.
  const C cases[] = {
      {14, 4224, 4168, 4, 521, 7},  // exact fit
      {14, 4224, 4210, 1, 526, 2},  // two empty data cells inside the parity bytes
      {13, 4200, 4096, 8, 512, 13},
      {13, 4300, 4196, 8, 500, 20},  // short data, parity bytes reach into data cells
      {14, 8800, 8240, 40, 1030, 70},
      {13, 1000, 961, 3, 100, 5},
      {14, 600, 590, 4, 60, 2},       // register shorter than the generator
      {14, 4224, 4112, 8, 514, 14},   // the 528-byte codeword, t = 8
      {14, 4320, 4096, 16, 512, 28},  // four register words
      {14, 4400, 4064, 24, 508, 45},  // six words; 24 data cells in the ecc bytes
      {13, 4616, 4096, 40, 512, 65},  // 520 parity bits, nine words
      {13, 4202, 4098, 8, 512, 17},   // two data cells short of whole bytes
      {14, 1000, 986, 1, 123, 3},     // t = 1: ecc reaches 10 bits into the data
  };
  uint32_t seed = 1;
  for (const C& c : cases) {
    const auto data = RandomLowBytes(size_t(c.dataBytes), seed++);
    // The 0xEE fill exposes any output byte the encoder fails to write.
    std::vector<uint8_t> ecc(size_t(c.eccBytes), 0xEE);
    BRCM_bch(data.data(), ecc.data(), c.m, c.n, c.k, c.t, c.dataBytes, c.eccBytes);
    EXPECT_EQ(ecc, RefBrcm(data.data(), c.m, c.n, c.k, c.t, c.dataBytes, c.eccBytes)) << c.m << "/" << c.t;
    const std::vector<uint8_t> zeros(size_t(c.dataBytes), 0);
    BRCM_bch(zeros.data(), ecc.data(), c.m, c.n, c.k, c.t, c.dataBytes, c.eccBytes);
    // The buffer still holds the previous code, so this also proves that each byte is overwritten
    // and not merged.
    EXPECT_EQ(ecc, std::vector<uint8_t>(size_t(c.eccBytes), 0));
  }
}

TEST(BrcmBch, General528ByteCodewords) {
  const auto data = RandomLowBytes(528, 42);
  uint8_t ecc[80], n = 0;
  BCH_ECC_General(data.data(), ecc, 4, &n);
  ASSERT_EQ(n, 7);
  // 4168 data bits then the 56 parity bits: divisible by gtx14_4.
  ecc::BinPoly cw(4224, 0);
  // Byte 0 starts at cell 4223 and byte 520 ends at cell 56, directly above the parity in cells 55
  // to 0.
  for (int i = 0; i < 521; ++i)
    for (int j = 0; j < 8; ++j) cw[size_t(4223 - 8 * i - (7 - j))] = uint8_t((data[size_t(i)] >> j) & 1);
  for (int b = 0; b < 7; ++b)
    for (int j = 0; j < 8; ++j) cw[size_t(55 - 8 * b - (7 - j))] = uint8_t((ecc[b] >> j) & 1);
  // Degree -1 stands for the zero polynomial, meaning that the division leaves no remainder.
  EXPECT_EQ(ecc::degree(ecc::poly_mod(cw, ecc::BinPoly(gtx14_4.begin(), gtx14_4.end()))), -1);

  BCH_ECC_General(data.data(), ecc, 1, &n);
  EXPECT_EQ(n, 2);
  // One correctable bit needs 14 parity bits but two bytes are stored; the two spare bits at the
  // top are zero.
  EXPECT_EQ(ecc[0] & 0xC0, 0);
  BCH_ECC_General(data.data(), ecc, 8, &n);
  EXPECT_EQ(n, 14);
  BCH_ECC_General(data.data(), ecc, 40, &n);
  EXPECT_EQ(n, 70);
}

TEST(BrcmBch, OutOfRangeParametersAreRefusedWithError39) {
  sim::SimHost host;
  // The encoder reports errors through this static pointer. It refers to a local object and
  // therefore has to be cleared before the test returns.
  LM_Phapi::m_flashapi_p = &host;
  LM_Phapi::m_initialized = true;
  uint8_t data[600] = {}, ecc[80] = {}, n = 0;
  // Turns a call into its error code, with 0 for a call that does not throw.
  auto code = [&](auto call) {
    try {
      call();
    } catch (const sim::HostException& e) {
      return int(e.code);
    }
    return 0;
  };
  EXPECT_EQ(code([&] { BRCM_bch(data, ecc, 12, 4224, 4168, 4, 521, 7); }), 39);
  EXPECT_EQ(code([&] { BRCM_bch(data, ecc, 15, 4224, 4168, 4, 521, 7); }), 39);
  EXPECT_EQ(code([&] { BRCM_bch(data, ecc, 14, 4224, 4224, 0, 521, 7); }), 39);
  // Everything else is consistent here, 463 bytes being 3704 bits and 65 bytes 520 parity bits, so
  // t = 41 alone causes the refusal.
  EXPECT_EQ(code([&] { BRCM_bch(data, ecc, 13, 4224, 3704, 41, 463, 65); }), 39);
  // 522 bytes are 4176 bits, eight more than the 4168 data cells.
  EXPECT_EQ(code([&] { BRCM_bch(data, ecc, 14, 4224, 4168, 4, 522, 7); }), 39);  // data past d[]
  // 64 register cells exceed the generator's degree of 14 * 4 = 56.
  EXPECT_EQ(code([&] { BRCM_bch(data, ecc, 14, 4224, 4160, 4, 520, 8); }), 39);  // n-k above m*t
  // 13 ecc bytes ask for 104 cells of a 100-cell codeword.
  EXPECT_EQ(code([&] { BRCM_bch(data, ecc, 14, 100, 44, 4, 5, 13); }), 39);      // ecc past c[]
  EXPECT_EQ(code([&] { BCH_ECC_General(data, ecc, 0, &n); }), 39);
  EXPECT_EQ(code([&] { BCH_ECC_General(data, ecc, 41, &n); }), 39);
  // The unaltered parameter set passes, which ties the refusals above to the values changed there.
  EXPECT_EQ(code([&] { BRCM_bch(data, ecc, 14, 4224, 4168, 4, 521, 7); }), 0);
  LM_Phapi::m_flashapi_p = nullptr;
}

TEST(Swap4Byte, ReversesWordsAndRefusesRaggedLengths) {
  uint8_t a[8] = {1, 2, 3, 4, 5, 6, 7, 8}, d[8] = {};
  EXPECT_TRUE(Swap4Byte(a, 8, d));
  EXPECT_EQ(std::vector<uint8_t>(d, d + 8), (std::vector<uint8_t>{4, 3, 2, 1, 8, 7, 6, 5}));
  EXPECT_EQ(a[0], 1);
  // A null destination means reversal in place.
  EXPECT_TRUE(Swap4Byte(a, 8, nullptr));
  EXPECT_EQ(std::vector<uint8_t>(a, a + 8), (std::vector<uint8_t>{4, 3, 2, 1, 8, 7, 6, 5}));
  uint8_t e[6] = {};
  EXPECT_FALSE(Swap4Byte(a, 6, e));
  // The source was reversed in place above and now begins 4, 3, 2, 1, 8, 7. A length that is no
  // multiple of four returns false, yet the bytes are still copied, in their original order.
  EXPECT_EQ(std::vector<uint8_t>(e, e + 6), (std::vector<uint8_t>{4, 3, 2, 1, 8, 7}));
}
