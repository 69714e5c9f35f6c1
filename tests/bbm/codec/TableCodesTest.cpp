// The table schemes' page codes against bit-serial reference models written
// from their definitions here (their own field arithmetic and shift
// registers), the known answers of their formats, and the properties of a
// linear code.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bbm/codec/TableCodes.h"
#include "tests/TestSupport.h"

namespace {

using testsupport::Hex;
using testsupport::RandomLowBytes;

using namespace ecc::table;

// ---- reference field and generator ----

uint32_t GfMul(uint32_t a, uint32_t b, int m, uint32_t poly) {
  // Shift-and-add product. poly carries its x^m term, so the XOR in the loop also clears the
  // overflow bit and a stays below 2^m. With m = 13, poly 0x201B, a = 0x1000, b = 2, a becomes
  // 0x2000, then 0x001B, and that is the result.
  uint32_t r = 0;
  while (b) {
    if (b & 1) r ^= a;
    b >>= 1;
    a <<= 1;
    if (a >> m) a ^= poly;
  }
  return r;
}

// g(alpha^e) for g highest degree first (one coefficient per entry).
uint32_t EvalHighFirst(const std::vector<uint8_t>& g, uint32_t e, int m, uint32_t poly) {
  uint32_t x = 1;
  for (uint32_t i = 0; i < e; ++i) x = GfMul(x, 2, m, poly);
  // Horner's rule: each step multiplies what is gathered so far by x and adds the next
  // coefficient, which is why g must come highest degree first.
  uint32_t acc = 0;
  for (uint8_t c : g) acc = GfMul(acc, x, m, poly) ^ c;
  return acc;
}

// Roots alpha^1 .. alpha^(2t), degree m t, ends 1: with distinct cosets of
// m members each this is the lcm of the minimal polynomials.
void ExpectBchGenerator(const std::vector<uint8_t>& g, int m, uint32_t poly, int t) {
  // The fatal check guards front() and back() against an empty vector. It leaves only this helper;
  // the calling test goes on.
  ASSERT_EQ(g.size(), size_t(m * t + 1));
  EXPECT_EQ(g.front(), 1);
  EXPECT_EQ(g.back(), 1);
  for (int e = 1; e <= 2 * t; ++e) EXPECT_EQ(EvalHighFirst(g, uint32_t(e), m, poly), 0u) << "root " << e;
}

// Part-literal shift register: b[0] the top cell, shifted towards b[0], g
// highest first, feedback XORs g[1..r] into b[0..r-1].
std::vector<uint8_t> LfsrHighFirst(const std::vector<uint8_t>& g, const std::vector<uint8_t>& bits) {
  const size_t r = g.size() - 1;
  std::vector<uint8_t> b(r, 0);
  for (uint8_t u : bits) {
    // The message bit meets the top cell before the shift, so the register ends as the message
    // times x^r mod g without r zero bits fed behind it. For g = 1011 and the single bit 1, f is 1
    // and b becomes 011, which is x^3 mod x^3 + x + 1. g needs at least two entries, or there is
    // no b[0].
    const uint8_t f = uint8_t(u ^ b[0]);
    for (size_t j = 0; j + 1 < r; ++j) b[j] = b[j + 1];
    b[r - 1] = 0;
    // g[0] is left out: the leading term cancels against the cell just shifted out.
    if (f)
      for (size_t j = 0; j < r; ++j) b[j] ^= g[j + 1];
  }
  return b;  // b[j] = coefficient of x^(r-1-j)
}

// The order chosen here decides which bit of a byte gets the higher power, since LfsrHighFirst
// takes its first bit as the highest. Byte 0x01 gives 1,0,0,0,0,0,0,0 here and 0,0,0,0,0,0,0,1
// from BitsMsbFirst.
std::vector<uint8_t> BitsLsbFirst(const uint8_t* d, size_t n) {
  std::vector<uint8_t> bits;
  for (size_t i = 0; i < n; ++i)
    for (int k = 0; k < 8; ++k) bits.push_back(uint8_t((d[i] >> k) & 1));
  return bits;
}
std::vector<uint8_t> BitsMsbFirst(const uint8_t* d, size_t n) {
  std::vector<uint8_t> bits;
  for (size_t i = 0; i < n; ++i)
    for (int k = 7; k >= 0; --k) bits.push_back(uint8_t((d[i] >> k) & 1));
  return bits;
}

// Bits packed into bytes from bit 0 (lsb) or bit 7 (msb), zeros behind.
std::vector<uint8_t> Pack(const std::vector<uint8_t>& bits, size_t bytes, bool lsb) {
  std::vector<uint8_t> out(bytes, 0);
  for (size_t i = 0; i < bits.size() && i < 8 * bytes; ++i)
    if (bits[i]) out[i / 8] |= uint8_t(lsb ? 1u << (i % 8) : 0x80u >> (i % 8));
  return out;
}

// Leading zeros are stripped so that the front entry is the leading coefficient and the size is
// the degree plus one, as LfsrHighFirst expects. The 14 digits of the BCH-4 generator hold 56
// bits, of which three leading zeros go, leaving 53 entries for degree 52.
std::vector<uint8_t> FromHexPoly(const std::string& hex) {  // highest first
  std::vector<uint8_t> bits;
  for (char c : hex) {
    const int v = c <= '9' ? c - '0' : c - 'A' + 10;
    for (int k = 3; k >= 0; --k) bits.push_back(uint8_t((v >> k) & 1));
  }
  while (!bits.empty() && bits.front() == 0) bits.erase(bits.begin());
  return bits;
}

// ---- BCH-18 ----

TEST(TableCodes, Bch18GeneratorsByRule) {
  ExpectBchGenerator(Bch18Generator(0), 14, 0x402B, 18);
  ExpectBchGenerator(Bch18Generator(1), 14, 0x402B, 30);
}

TEST(TableCodes, Bch18KnownAnswersAndReference) {
  struct Case {
    size_t byte;
    uint8_t value;
    const char* ecc;
  };
  // The two single bits are the first and the last of the message in LSB-first order. The last one
  // alone meets an empty register, so its code is the generator below its leading term.
  const Case cases[] = {
      {0, 0x00,
       "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
      {0, 0x01,
       "D3 E8 14 87 BB 91 0D CA 44 84 46 93 7F 42 23 CF 30 B7 66 35 2E AE 94 59 93 12 AE 40 04 55 6B 01"},
      {1023, 0x80,
       "1D E6 00 CD BC A8 20 70 D5 E7 D3 97 62 83 44 DB BA F0 4A CB 85 60 C1 4C 0C BB A2 00 36 F4 B4 0D"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> d(1024, 0);
    d[c.byte] = c.value;
    uint8_t e[32];
    Bch18Sector(d.data(), e);
    EXPECT_EQ(Hex(e, 32), c.ecc);
  }
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    const auto d = RandomLowBytes(1024, seed);
    uint8_t e[32];
    Bch18Sector(d.data(), e);
    const auto want = Pack(LfsrHighFirst(Bch18Generator(0), BitsLsbFirst(d.data(), 1024)), 32, true);
    EXPECT_EQ(Hex(e, 32), Hex(want.data(), 32)) << seed;
    // 18 * 14 = 252 parity bits fill 31 bytes and the low half of the last one.
    EXPECT_EQ(e[31] & 0xF0, 0);
  }
}

TEST(TableCodes, Bch18IsLinearAndSeesEverySingleBit) {
  const auto a = RandomLowBytes(1024, 7), b = RandomLowBytes(1024, 8);
  std::vector<uint8_t> x(1024);
  for (size_t i = 0; i < 1024; ++i) x[i] = uint8_t(a[i] ^ b[i]);
  uint8_t ea[32], eb[32], ex[32];
  Bch18Sector(a.data(), ea);
  Bch18Sector(b.data(), eb);
  Bch18Sector(x.data(), ex);
  // This holds because the register starts at zero and the result is not inverted; a preset or a
  // final mask would leave an extra term in the sum.
  for (int i = 0; i < 32; ++i) EXPECT_EQ(ex[i], uint8_t(ea[i] ^ eb[i]));
  // A single bit's ECC is never zero (the code's distance is 37).
  std::vector<uint8_t> one(1024, 0);
  // The step of 97 samples 85 of the 8192 positions. Being odd, it passes through all eight bit
  // positions of a byte.
  for (size_t bit = 0; bit < 8192; bit += 97) {
    one.assign(1024, 0);
    one[bit / 8] = uint8_t(1u << (bit % 8));
    uint8_t e[32];
    Bch18Sector(one.data(), e);
    EXPECT_NE(Hex(e, 32), Hex(std::vector<uint8_t>(32, 0).data(), 32)) << bit;
  }
}

TEST(TableCodes, Bch18BitArrayEncoderBothSelectors) {
  const auto d = RandomLowBytes(1024, 11);
  std::vector<uint8_t> bits(8192), back(1024);
  // The round trip shows that the two calls undo each other; the comparison with Bch18Sector at
  // the end of the test ties their bit order to the packed form.
  BitsExpand(d.data(), bits.data(), 1024);
  BitsContract(bits.data(), back.data(), 1024);
  EXPECT_EQ(back, d);
  for (int sel : {0, 1}) {
    const int r = sel == 0 ? kBch18ParityBits : kBch30ParityBits;
    std::vector<uint8_t> cw(size_t(8192 + r), 0);
    Bch18Encode(cw.data(), bits.data(), sel, 8192, 8192 + r);
    // The codeword is systematic: the message entries come first, unchanged, and the parity
    // follows from index 8192, highest coefficient first.
    EXPECT_TRUE(std::equal(bits.begin(), bits.end(), cw.begin()));
    const auto par = LfsrHighFirst(Bch18Generator(sel), bits);
    EXPECT_TRUE(std::equal(par.begin(), par.end(), cw.begin() + 8192)) << sel;
  }
  // The packed sector form is the codeword's parity part packed.
  std::vector<uint8_t> cw(8448, 0);
  // 8444 is 8192 + 252. The buffer has four more zero entries, so the contraction to 1056 whole
  // bytes has 8448 entries to read.
  Bch18Encode(cw.data(), bits.data(), 0, 8192, 8444);
  std::vector<uint8_t> packed(1056);
  BitsContract(cw.data(), packed.data(), 1056);
  uint8_t e[32];
  Bch18Sector(d.data(), e);
  EXPECT_EQ(Hex(packed.data() + 1024, 32), Hex(e, 32));
  EXPECT_THROW(Bch18Encode(cw.data(), bits.data(), 0, 8192, 8192 + 100), std::invalid_argument);
}

// ---- BCH-4 and BCH-12 ----

TEST(TableCodes, Bch4SevenBytes) {
  const auto g = FromHexPoly("14523043AB86AB");
  struct Case {
    size_t len;
    uint8_t fill;
    const char* code;
  };
  // The length matters for a nonzero fill, because each further bit steps the register again; an
  // all-zero message leaves it at zero.
  for (const Case& c : {Case{520, 0xFF, "64 04 19 D8 E1 76 30"}, Case{512, 0xFF, "D7 EC 33 C6 69 53 80"},
                        Case{520, 0x00, "00 00 00 00 00 00 00"}}) {
    std::vector<uint8_t> d(c.len, c.fill);
    uint8_t code[7];
    ASSERT_EQ(Bch4Code7(d.data(), uint32_t(d.size()), code), 0);
    EXPECT_EQ(Hex(code, 7), c.code);
  }
  const auto d = RandomLowBytes(520, 3);
  uint8_t code[7];
  Bch4Code7(d.data(), 520, code);
  // 52 parity bits packed from bit 7 leave the low four bits of the seventh byte zero.
  const auto want = Pack(LfsrHighFirst(g, BitsMsbFirst(d.data(), 520)), 7, false);
  EXPECT_EQ(Hex(code, 7), Hex(want.data(), 7));
  // The preset values show whether a refused call has written to its output.
  uint8_t untouched[7] = {1, 2, 3, 4, 5, 6, 7};
  std::vector<uint8_t> big(521, 0);
  EXPECT_EQ(Bch4Code7(big.data(), 521, untouched), -1);
  EXPECT_EQ(untouched[0], 1);
}

TEST(TableCodes, Bch12TwentyBytes) {
  const auto g = FromHexPoly("1E4873256115A56784A6940A4C6E6D7E1205E051");
  ASSERT_EQ(g.size(), 157u);
  ExpectBchGenerator(g, 13, 0x201B, 12);
  const ecc::BinPoly& kit = Bch12Generator();
  // The library's polynomial is indexed by degree, lowest first, so it is reversed to compare with
  // g.
  EXPECT_EQ(std::vector<uint8_t>(kit.rbegin(), kit.rend()), g);
  std::vector<uint8_t> ff(518, 0xFF), zero(518, 0);
  uint8_t p[20];
  Bch12Sector(ff.data(), p);
  EXPECT_EQ(Hex(p, 20), "40 3E 2B 9B A1 82 43 E4 56 51 D5 8A CE 79 77 4F C0 0A 5A 60");
  Bch12Sector(zero.data(), p);
  EXPECT_EQ(Hex(p, 20), Hex(std::vector<uint8_t>(20, 0).data(), 20));
  // The register of the definition: f = b ^ r155; r0 = g0 f; rj = r(j-1) ^ gj f.
  const auto d = RandomLowBytes(518, 5);
  std::vector<uint8_t> r(156, 0);
  for (uint8_t b : BitsMsbFirst(d.data(), 518)) {
    const uint8_t f = uint8_t(b ^ r[155]);
    // Counting down keeps r[j-1] at its old value until it has been used; counting up would carry
    // one cell through the whole register.
    for (int j = 155; j >= 1; --j) r[size_t(j)] = uint8_t(r[size_t(j - 1)] ^ (kit[size_t(j)] & f));
    r[0] = uint8_t(kit[0] & f);
  }
  // r is indexed by degree, while Pack puts its first entry in the top bit, hence the reversal.
  std::vector<uint8_t> high(r.rbegin(), r.rend());
  Bch12Sector(d.data(), p);
  EXPECT_EQ(Hex(p, 20), Hex(Pack(high, 20, false).data(), 20));
}

// ---- the table-driven encoder ----

TEST(TableCodes, GeneratorStringsByRule) {
  EXPECT_EQ(*GeneratorString(13, 2), "110100101010100010101011001");
  EXPECT_EQ(*GeneratorString(13, 8),
            "110001001101111100100011101000111000001011100001110010000011000011011110000001110010100010011111"
            "101010001");
  for (int m : {13, 14})
    for (int t = 2; t <= 40; t += 2) {
      const std::string* s = GeneratorString(m, t);
      // Fatal, because the string is dereferenced right below.
      ASSERT_NE(s, nullptr);
      std::vector<uint8_t> high;
      // The strings hold the constant term first, so they are read backwards for the root check.
      for (auto it = s->rbegin(); it != s->rend(); ++it) high.push_back(uint8_t(*it - '0'));
      if (t == 2 || t == 40)
        ExpectBchGenerator(high, m, m == 13 ? 0x201B : 0x402B, t);
      else
        EXPECT_EQ(s->size(), size_t(m * t + 1));
    }
  // Odd t, t above 40 and a field degree other than 13 or 14 give null. TableReference
  // dereferences the result unchecked and must be called with supported pairs only.
  EXPECT_EQ(GeneratorString(13, 3), nullptr);
  EXPECT_EQ(GeneratorString(13, 42), nullptr);
  EXPECT_EQ(GeneratorString(15, 8), nullptr);
}

TEST(TableCodes, Ceil01RaisesWholeNumbers) {
  // Unlike std::ceil, a positive whole number goes up by one while zero stays. The padding in
  // TableReference depends on this.
  EXPECT_EQ(Ceil01(2.0f), 3.0f);
  EXPECT_EQ(Ceil01(6.5f), 7.0f);
  EXPECT_EQ(Ceil01(0.0f), 0.0f);
  EXPECT_EQ(Ceil01(-1.5f), -1.0f);
}

// pol_div_xnk and swap_inv_write_data as defined: rmd[nk-1] the top cell,
// the padded bit string cut into 32-bit words written last word first, each
// least significant byte first.
std::vector<uint8_t> TableReference(int t, uint32_t nbits, int field, const uint8_t* data) {
  const int m = field == 0 ? 13 : 14;
  const std::string& s = *GeneratorString(m, t);
  std::vector<int> g(s.size());
  for (size_t i = 0; i < s.size(); ++i) g[i] = s[i] - '0';
  const int nk = m * t;
  std::vector<int> rmd(size_t(nk), 0);
  // nbits need not be a multiple of 8: with 100 bits, the last four come from the low half of byte
  // 12.
  for (uint32_t i = 0; i < nbits; ++i) {
    const int b = (data[i / 8] >> (i % 8)) & 1;
    const int f = b ^ rmd[size_t(nk - 1)];
    for (int j = nk - 1; j >= 1; --j)
      rmd[size_t(j)] = f ? rmd[size_t(j - 1)] ^ g[size_t(j)] : rmd[size_t(j - 1)];
    rmd[0] = f ? g[0] : 0;
  }
  // For m = 13, t = 8, nk is 104: 6.5 goes to 7, pad is 8, then 3.5 goes to 4 and pad2 is 16,
  // giving 128 bits or 16 bytes. For m = 14, t = 16, nk is 224 and 14 goes to 15, so pad is 16 and
  // the output 32 bytes; a plain ceiling would give 28.
  const int pad = 16 * int(Ceil01(float(nk) / 16.0f)) - nk;
  const int pad2 = 32 * int(Ceil01(float(nk + pad) / 32.0f)) - (nk + pad);
  std::vector<int> a(size_t(pad + pad2), 0);
  a.insert(a.end(), rmd.begin(), rmd.end());
  const size_t words = a.size() / 32;
  std::vector<uint8_t> out;
  // The padding stands in front of rmd[0], so the top cell is the last entry of a. Last word first
  // and low byte first, it lands in bit 0 of the first output byte, and the padding comes out as
  // zeros at the end.
  for (size_t w = words; w-- > 0;) {
    uint32_t v = 0;
    for (int c = 0; c < 32; ++c) v = (v << 1) | uint32_t(a[32 * w + size_t(c)]);
    for (int y = 0; y < 4; ++y) out.push_back(uint8_t(v >> (8 * y)));
  }
  return out;
}

TEST(TableCodes, TableBchKnownAnswersReferenceAndRefusals) {
  std::vector<uint8_t> ff(524, 0xFF);
  uint8_t out[kTableBchMaxOut];
  ASSERT_EQ(TableBch(8, 4192, 0, ff.data(), out), 16);
  EXPECT_EQ(Hex(out, 16), "9C D3 A4 F7 6B B6 CD C8 80 0E C8 FA 47 00 00 00");
  // The thirteen parity bytes equal the reflected BCH-8 answer for a sector of 0xFF in
  // SectorCodesTest.cpp; the three bytes after them are padding.
  ASSERT_EQ(TableBch(8, 4096, 0, ff.data(), out), 16);
  EXPECT_EQ(Hex(out, 13), "08 75 8B 6F 48 36 A6 BC 16 61 58 DB 52");
  const auto d = RandomLowBytes(1024, 9);
  struct Case {
    int t;
    uint32_t nbits;
    int field;
  };
  for (const Case& c :
       {Case{8, 4192, 0}, Case{2, 4096, 0}, Case{16, 4096, 1}, Case{40, 8192, 1}, Case{4, 100, 0}}) {
    const auto want = TableReference(c.t, c.nbits, c.field, d.data());
    const int n = TableBch(c.t, c.nbits, c.field, d.data(), out);
    ASSERT_EQ(n, int(want.size())) << c.t;
    EXPECT_EQ(Hex(out, size_t(n)), Hex(want.data(), want.size())) << c.t << " " << c.field;
  }
  EXPECT_EQ(TableBch(7, 4096, 0, d.data(), out), -1);
  EXPECT_EQ(TableBch(42, 4096, 0, d.data(), out), -1);
  EXPECT_EQ(TableBch(8, 4096, 2, d.data(), out), -1);
  EXPECT_EQ(TableBch(8, 8193, 0, d.data(), out), -1);
}

// ---- the 16-bit chunk code ----

uint16_t Hamming16Reference(const uint8_t* c) {
  // x gathers the XOR of the positions of the set bits, 11 bits wide. The two flags are the
  // parities of the set bits whose position has bit 0 or bit 1 clear.
  unsigned x = 0, even = 0, bit1clear = 0;
  for (unsigned p = 0; p < 2048; ++p) {
    if (!((c[p / 8] >> (p % 8)) & 1)) continue;
    x ^= p;
    if (!(p & 1)) even ^= 1;
    if (!(p & 2)) bit1clear ^= 1;
  }
  unsigned v = x | even << 12 | bit1clear << 13;
  unsigned par = 0;
  // The check bit covers bits 1 to 10 and 13 of v; bits 0 and 12 stay outside it.
  for (int k = 1; k <= 10; ++k) par ^= (v >> k) & 1;
  par ^= (v >> 13) & 1;
  return uint16_t(v | par << 15);
}

TEST(TableCodes, Hamming16KnownAnswersAndReference) {
  std::vector<uint8_t> c(256, 0);
  EXPECT_EQ(Hamming16(c.data()), 0x0000);
  c.assign(256, 0xFF);
  // Every position is set: the XOR of 0 to 2047 is 0 and both flags count 1024 bits, so the code
  // equals that of the empty chunk.
  EXPECT_EQ(Hamming16(c.data()), 0x0000);
  c.assign(256, 0);
  c[0] = 0x01;
  EXPECT_EQ(Hamming16(c.data()), 0xB000);
  c[0] = 0;
  c[3] = 0x01;
  // Bit 0 of byte 3 is position 24, so x is 0x018 and both flags are set, giving 0x3018. Bits 3, 4
  // and 13 make the check bit 1, which adds 0x8000.
  EXPECT_EQ(Hamming16(c.data()), 0xB018);
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    const auto r = RandomLowBytes(256, seed);
    EXPECT_EQ(Hamming16(r.data()), Hamming16Reference(r.data())) << seed;
  }
}

}  // namespace
