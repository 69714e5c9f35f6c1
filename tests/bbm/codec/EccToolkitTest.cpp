// Codec toolkit: field arithmetic, BCH generators, the remainder engine, the
// Reed-Solomon encoder, bit streams and CRCs, against slow references written
// here and against the known answers of the on-chip formats built on them.
#include "bbm/codec/EccToolkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>
#include "tests/TestSupport.h"

using namespace ecc;

namespace {

using testsupport::Hex;
using testsupport::RandomLowBytes;

// Bit-serial reference: x^r m(x) mod g(x), the message given as bits (first
// bit highest), the result as coefficients (index = degree).
std::vector<int> SlowRemainder(const std::vector<int>& bits, const BinPoly& g) {
  // g carries its leading coefficient, so the degree is one less than its size. It must be at
  // least 1, since the loop reads reg[r - 1].
  const int r = int(g.size()) - 1;
  std::vector<int> reg(size_t(r), 0);
  for (int b : bits) {
    // The message bit is added at the top of the register, which multiplies the message by x^r on
    // the way in; no r trailing zero bits have to be fed. With g = x^2 + x + 1 a single 1 bit
    // leaves {1, 1}, which is x^2 mod g = x + 1.
    const int f = b ^ reg[size_t(r - 1)];
    // j runs downwards so that reg[j - 1] still holds its value from before this shift.
    for (int j = r - 1; j >= 1; --j) reg[size_t(j)] = reg[size_t(j - 1)] ^ (f & g[size_t(j)]);
    reg[0] = f & g[0];
  }
  return reg;
}

// Expands bytes into the bit list that SlowRemainder takes, in the order the engine is told to
// read them. 0x01 becomes 1,0,0,0,0,0,0,0 with LsbFirst and 0,0,0,0,0,0,0,1 with MsbFirst. b is a
// copy, so complementing leaves the caller's data alone.
std::vector<int> Bits(const std::vector<uint8_t>& d, BitOrder o, bool complement) {
  std::vector<int> bits;
  for (uint8_t b : d) {
    if (complement) b = uint8_t(~b);
    for (int k = 0; k < 8; ++k) {
      bits.push_back(o == BitOrder::MsbFirst ? (b >> (7 - k)) & 1 : (b >> k) & 1);
    }
  }
  return bits;
}

}  // namespace

// ---------------------------------------------------------------------------

TEST(GaloisField, TablesAgreeWithCarrylessProduct) {
  struct F {
    int m;
    uint32_t poly;
  };
  // Degree 14 appears with two polynomials, so tables chosen by m alone would fail one of them.
  for (F f :
       {F{8, 0x11D}, F{9, 0x211}, F{10, 0x409}, F{13, 0x201B}, F{14, 0x402B}, F{14, 0x5803}, F{15, 0x8003}}) {
    GaloisField gf(f.m, f.poly);
    std::mt19937 rng(uint32_t(f.m));
    for (int i = 0; i < 2000; ++i) {
      // size() is 2^m, which makes size() - 1 a mask for valid elements, zero included.
      const uint32_t a = rng() & (gf.size() - 1), b = rng() & (gf.size() - 1);
      ASSERT_EQ(gf.mul(a, b), GaloisField::mul_slow(a, b, f.m, f.poly)) << f.m << " " << a << " " << b;
      // Zero has no inverse, so b = 0 is tested for the product but not for the quotient.
      if (b) {
        ASSERT_EQ(gf.mul(gf.div(a, b), b), a);
      }
    }
    // Exponents wrap at the group order and may be negative: alpha^-1 is the inverse of alpha, the
    // element 2. Zero is no power of alpha, and log reports it as -1.
    EXPECT_EQ(gf.exp(long(gf.order())), 1u);
    EXPECT_EQ(gf.exp(-1), gf.inv(2));
    EXPECT_EQ(gf.log(0), -1);
  }
  EXPECT_EQ(GaloisField(10, 0x409).exp(10), 0x009u);  // x^10 = x^3 + 1
}

TEST(GaloisField, RefusesBadParameters) {
  // 0x3 does have degree 1, so it is m = 1 itself that is refused. The same holds for the last
  // line, where 0x20009 has degree 17 as m says. With order 5, x in the third case reaches 5 of
  // the 15 nonzero elements, too few to fill a log table.
  EXPECT_THROW(GaloisField(1, 0x3), std::invalid_argument);
  EXPECT_THROW(GaloisField(8, 0x1FF1), std::invalid_argument);  // degree above m
  EXPECT_THROW(GaloisField(4, 0x1F), std::invalid_argument);    // x^4+x^3+x^2+x+1: x has order 5
  EXPECT_THROW(GaloisField(17, 0x20009), std::invalid_argument);
}

TEST(BchGenerator, KnownGenerators) {
  struct G {
    int m;
    uint32_t poly;
    int t;
    const char* hex;
  };
  // The hex form has the highest degree first. For t = 1 the generator is the minimal polynomial
  // of alpha, the field polynomial itself. For t = 4 over GF(2^13) the degree is 4 * 13 = 52, a
  // leading 1 and 13 more digits.
  const G cases[] = {
      {13, 0x201B, 1, "201B"},
      {13, 0x201B, 4, "14523043AB86AB"},
      {13, 0x201B, 8, "115F914E07B0C138741C5C4FB23"},
      {13, 0x201B, 12, "1E4873256115A56784A6940A4C6E6D7E1205E051"},
      {14, 0x5803, 4, "1B98B3A06375B75"},
  };
  for (const G& c : cases)
    EXPECT_EQ(poly_to_hex(bch_generator(c.m, c.poly, c.t)), c.hex) << c.m << "/" << c.t;
  // Coefficients written lowest degree first.
  const BinPoly g2 = bch_generator(13, 0x201B, 2);
  // A BinPoly is indexed by degree, so walking it forwards prints x^0 first, the reverse of the
  // hex form.
  std::string s;
  for (uint8_t c : g2) s += char('0' + c);
  EXPECT_EQ(s, "110100101010100010101011001");
  // t = 18 and t = 30 over GF(2^14) with x^14 + x^5 + x^3 + x + 1.
  EXPECT_EQ(degree(bch_generator(14, 0x402B, 18)), 252);
  // Each correctable error adds one minimal polynomial of degree 14 here: 18 * 14 = 252 above and
  // 30 * 14 = 420.
  EXPECT_EQ(degree(bch_generator(14, 0x402B, 30)), 420);
  // Every root alpha^1 .. alpha^2t is a root of the generator.
  GaloisField gf(14, 0x402B);
  // A binary polynomial that vanishes at alpha^j also vanishes at alpha^2j, so 18 minimal
  // polynomials for the odd powers cover 36 consecutive roots. alpha^37 must not be a root, or the
  // generator would hold a factor it does not need.
  const BinPoly g18 = bch_generator(gf, 18);
  for (int j = 1; j <= 36; ++j) EXPECT_EQ(poly_eval_binary(gf, g18, j), 0u) << j;
  EXPECT_NE(poly_eval_binary(gf, g18, 37), 0u);
}

TEST(BchGenerator, HexRoundTrip) {
  // The 0x prefix is accepted on input and not printed back.
  EXPECT_EQ(poly_to_hex(poly_from_hex("0x1B98B3A06375B75")), "1B98B3A06375B75");
  EXPECT_EQ(poly_to_hex(poly_from_u64(0x201B)), "201B");
  // The field polynomial is a factor of the t = 4 generator, so the remainder is zero, and the
  // zero polynomial prints as a single digit.
  EXPECT_EQ(poly_to_hex(poly_mod(poly_from_hex("14523043AB86AB"), poly_from_u64(0x201B))), "0");
}

// ---------------------------------------------------------------------------
// Remainder engine

TEST(RemainderEngine, MatchesBitSerialDivisionForEveryPathAndOrder) {
  // Degrees below 8 (bit path), 8..31 (byte path) and 32 up (word path),
  // including multiples of 64 and the widest codes in use.
  const BinPoly gens[] = {
      poly_from_u64(0x7),                                                         // degree 2
      poly_from_u64(0x11D),                                                       // 8
      poly_from_u64(0x201B),                                                      // 13
      poly_from_u64(0x104C11DB7ull),                                              // 32
      bch_generator(13, 0x201B, 4),                                               // 52
      bch_generator(16 - 3, 0x201B, 8),                                           // 104
      poly_mul(bch_generator(13, 0x201B, 4), poly_from_u64(0x1000000000003ull)),  // 100
      bch_generator(15, 0x8003, 16),                                              // 240
      bch_generator(14, 0x402B, 18),                                              // 252
      bch_generator(14, 0x5803, 40),                                              // 560
  };
  // Advances with each data set, so lengths and orders do not share their bytes.
  int seed = 1;
  for (const BinPoly& g : gens) {
    // One engine serves all the messages of a generator. The running state is in the Remainder,
    // and zero() starts a fresh one.
    RemainderEngine eng(g);
    // Every remainder of the lengths by the 8-, 4- and 1-byte steps.
    for (size_t len = 0; len <= 20; ++len) {
      for (BitOrder o : {BitOrder::MsbFirst, BitOrder::LsbFirst}) {
        for (bool cpl : {false, true}) {
          // For len 0 the vector's data() may be null. feed has to leave the register at zero
          // without reading through the pointer.
          const auto data = RandomLowBytes(len, uint32_t(seed++));
          Remainder rem = eng.zero();
          eng.feed(rem, data.data(), data.size(), {o, cpl});
          const auto ref = SlowRemainder(Bits(data, o, cpl), g);
          for (int i = 0; i < eng.degree(); ++i)
            ASSERT_EQ(rem.coef(i), ref[size_t(i)]) << "deg " << eng.degree() << " len " << len << " x^" << i;
        }
      }
    }
  }
}

TEST(RemainderEngine, PartialBytesZerosAndSplitFeedsCompose) {
  // Degree 104 takes more than one 64-bit word, so the pieces below also exercise carries between
  // words.
  RemainderEngine eng(bch_generator(13, 0x201B, 8));
  const auto data = RandomLowBytes(100, 7);
  for (BitOrder o : {BitOrder::MsbFirst, BitOrder::LsbFirst}) {
    // feed_bits over 797 bits == the first 797 bits of the stream.
    Remainder a = eng.zero();
    // 797 = 99 * 8 + 5, so the last byte gives five bits: its high five with MsbFirst, its low
    // five with LsbFirst. Cutting the expanded list at 797 picks the same ones.
    eng.feed_bits(a, data.data(), 797, {o, false});
    auto bits = Bits(data, o, false);
    bits.resize(797);
    const auto ref = SlowRemainder(bits, eng.generator());
    for (int i = 0; i < eng.degree(); ++i) ASSERT_EQ(a.coef(i), ref[size_t(i)]);
    // Feeding in pieces gives the same register as one feed.
    Remainder whole = eng.zero(), parts = eng.zero();
    // The split at 13 is a multiple of neither 8 nor 4, so the two feeds divide the data into
    // steps differently from the single one. Complementing works byte by byte and therefore
    // survives the split.
    eng.feed(whole, data.data(), 100, {o, true});
    eng.feed(parts, data.data(), 13, {o, true});
    eng.feed(parts, data.data() + 13, 87, {o, true});
    EXPECT_TRUE(whole == parts);
  }
  Remainder z = eng.zero(), b = eng.zero();
  const uint8_t zeros[3] = {0, 0, 0};
  // The register is loaded with data first, because zeros fed into a zero register leave it zero
  // and would prove nothing.
  eng.feed(z, data.data(), 10);
  // b takes the state from before the zeros; then z gets them by count and b from a buffer. 21
  // bits use two bytes and five bits of the third.
  b = z;
  eng.feed_zeros(z, 21);
  eng.feed_bits(b, zeros, 21);
  EXPECT_TRUE(z == b);
}

TEST(RemainderEngine, Packings) {
  // g = x^12 + ... so r = 12; remainder chosen by feeding; compare packings
  // with the coefficients directly.
  RemainderEngine eng(poly_from_u64(0x180F));
  // Two message bytes are longer than the 12-bit register, so the feedback has been at work before
  // the packings are read.
  const uint8_t msg[2] = {0xA7, 0x31};
  Remainder rem = eng.zero();
  eng.feed(rem, msg, 2);
  uint32_t v = 0;  // the remainder as a number
  // Coefficient i goes to bit i, the plain number the packings below are compared with. If v were
  // 0x123, the five calls would give 01 23, then 12 30, then DC FE, then C4 80, then 48 0C.
  for (int i = 0; i < 12; ++i) v |= uint32_t(rem.coef(i)) << i;
  // A zero remainder would look the same in all the packings that do not complement.
  ASSERT_NE(v, 0u);
  uint8_t o[2];
  // Right puts the four spare bits ahead of the code, so the two bytes read as v in big-endian
  // form; Left, next, puts them behind it, which shifts v up by four.
  rem.pack(o, 2, {Packing::HighFirst, BitOrder::MsbFirst, Packing::Right, false});
  EXPECT_EQ((o[0] << 8) | o[1], int(v));
  rem.pack(o, 2, {Packing::HighFirst, BitOrder::MsbFirst, Packing::Left, false});
  EXPECT_EQ((o[0] << 8) | o[1], int(v << 4));
  // Low coefficient first into low bits is little-endian v. The complement covers the four pad
  // bits too, so the XOR is with 0xFFFF and not 0x0FFF.
  rem.pack(o, 2, {Packing::LowFirst, BitOrder::LsbFirst, Packing::Left, true});
  EXPECT_EQ(((o[1] << 8) | o[0]) ^ 0xFFFF, int(v));
  // When the coefficient order and the fill order disagree, the code comes out bit-reversed: here
  // x^0 lands in bit 7 of the first byte.
  rem.pack(o, 2, {Packing::LowFirst, BitOrder::MsbFirst, Packing::Left, false});
  EXPECT_EQ((o[0] << 8) | o[1], int(bit_reverse(v, 12) << 4));
  rem.pack(o, 2, {Packing::HighFirst, BitOrder::LsbFirst, Packing::Left, false});
  EXPECT_EQ((o[1] << 8) | o[0], int(bit_reverse(v, 12)));
}

// Known answers of the binary BCH codes that the on-chip formats use.
TEST(RemainderEngine, KnownAnswersOfTheFormats) {
  struct Case {
    const char* name;
    int m;
    uint32_t poly;
    int t;
    std::vector<uint8_t> data;
    Input in;
    size_t outBytes;
    Packing pk;
    const char* expect;
  };
  auto fill = [](size_t n, uint8_t v) { return std::vector<uint8_t>(n, v); };
  // Takes the vector by value and returns it, so a case can change one byte of a fresh fill inside
  // the table.
  auto with = [](std::vector<uint8_t> d, size_t i, uint8_t v) {
    d[i] = v;
    return d;
  };
  const Input lsb{BitOrder::LsbFirst, false}, msb{BitOrder::MsbFirst, false};
  // With this packing the highest coefficient lands in bit 0 of the first byte; with the next one
  // it lands in bit 7.
  const Packing hiLsb{Packing::HighFirst, BitOrder::LsbFirst, Packing::Left, false};
  const Packing hiMsb{Packing::HighFirst, BitOrder::MsbFirst, Packing::Left, false};
  // Codes that do not end on a byte boundary leave zero bits at the end of the stream. 252 bits in
  // 32 bytes leave the high nibble of the last byte clear (01, 0D); 52 bits in 7 bytes leave the
  // low nibble clear (30, 80, D0, C0). The all-zero sector gives zero parity because the register
  // starts at zero.
  const std::vector<Case> cases = {
      // BCH-8 over GF(2^13), 512-byte chunks, bytes LSB first.
      {"bch8 ff", 13, 0x201B, 8, fill(512, 0xFF), lsb, 13, hiLsb, "08 75 8B 6F 48 36 A6 BC 16 61 58 DB 52"},
      {"bch8 b463", 13, 0x201B, 8, with(fill(512, 0), 463, 0xFF), lsb, 13, hiLsb,
       "92 2A BD 77 36 7E E7 BD 28 20 22 28 92"},
      {"bch8 meta", 13, 0x201B, 8, fill(522, 0xFF), lsb, 13, hiLsb, "D4 9D 8B 30 8A 8E 08 A2 72 32 BF 3C A4"},
      {"bch8 524", 13, 0x201B, 8, fill(524, 0xFF), lsb, 13, hiLsb, "9C D3 A4 F7 6B B6 CD C8 80 0E C8 FA 47"},
      // BCH-18 over GF(2^14) with 0x402B, 1 KiB sectors.
      {"bch18 b0", 14, 0x402B, 18, with(fill(1024, 0), 0, 0x01), lsb, 32, hiLsb,
       "D3 E8 14 87 BB 91 0D CA 44 84 46 93 7F 42 23 CF 30 B7 66 35 2E AE 94 59 93 12 AE 40 04 55 6B 01"},
      {"bch18 b1023", 14, 0x402B, 18, with(fill(1024, 0), 1023, 0x80), lsb, 32, hiLsb,
       "1D E6 00 CD BC A8 20 70 D5 E7 D3 97 62 83 44 DB BA F0 4A CB 85 60 C1 4C 0C BB A2 00 36 F4 B4 0D"},
      // BCH-4 over GF(2^13), MSB first, 52 bits left-justified in 7 bytes.
      {"bch4 520", 13, 0x201B, 4, fill(520, 0xFF), msb, 7, hiMsb, "64 04 19 D8 E1 76 30"},
      {"bch4 512", 13, 0x201B, 4, fill(512, 0xFF), msb, 7, hiMsb, "D7 EC 33 C6 69 53 80"},
      {"bch4 29", 13, 0x201B, 4, fill(29, 0xFF), msb, 7, hiMsb, "13 42 A4 88 A1 01 D0"},
      {"bch4 abc", 13, 0x201B, 4, {'a', 'b', 'c'}, msb, 7, hiMsb, "86 94 10 26 25 40 C0"},
      // BCH-12 over GF(2^13), 518-byte sectors, MSB first.
      {"bch12 ff", 13, 0x201B, 12, fill(518, 0xFF), msb, 20, hiMsb,
       "40 3E 2B 9B A1 82 43 E4 56 51 D5 8A CE 79 77 4F C0 0A 5A 60"},
      {"bch12 00", 13, 0x201B, 12, fill(518, 0x00), msb, 20, hiMsb,
       "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
  };
  for (const Case& c : cases) {
    RemainderEngine eng(bch_generator(c.m, c.poly, c.t));
    // Sized by the format and not by the degree, so the pad bits are part of the comparison.
    std::vector<uint8_t> out(c.outBytes);
    eng.encode(c.data.data(), c.data.size(), c.in, out.data(), out.size(), c.pk);
    EXPECT_EQ(Hex(out.data(), out.size()), c.expect) << c.name;
  }
}

// The codes and block sizes of the schemes, on random blocks, against the
// bit-serial division: every register width the engine has a path for
// (one to nine words, 8- and 4-byte steps) at the lengths it meets.
TEST(RemainderEngine, SchemeBlocksMatchBitSerialDivision) {
  struct Code {
    int m;
    uint32_t poly;
    int t;
    std::vector<size_t> sizes;
  };
  // The degree is m * t in each row. At 64 bits to a word, 52 bits fit in one and 560 need nine.
  const Code codes[] = {
      {13, 0x201B, 4, {29, 512, 520}},             // 52 bits
      {13, 0x2E91, 4, {512}},                      // 52
      {14, 0x5803, 4, {521}},                      // 56
      {13, 0x201B, 8, {512, 514, 515, 522, 524}},  // 104
      {13, 0x201B, 12, {518}},                     // 156
      {14, 0x4443, 12, {1024}},                    // 168
      {15, 0x8003, 16, {2080}},                    // 240
      {14, 0x402B, 18, {1024}},                    // 252
      {14, 0x5803, 40, {1030}},                    // 560
  };
  uint32_t seed = 100;
  for (const Code& c : codes) {
    RemainderEngine eng(bch_generator(c.m, c.poly, c.t));
    for (size_t len : c.sizes)
      for (BitOrder o : {BitOrder::MsbFirst, BitOrder::LsbFirst}) {
        // seed starts even and goes up by one per turn, and there are two bit orders per length,
        // so MsbFirst runs plain and LsbFirst complemented. An added loop level or another seed
        // step changes that pairing.
        const bool cpl = (seed & 1) != 0;
        const auto data = RandomLowBytes(len, seed++);
        Remainder rem = eng.zero();
        eng.feed(rem, data.data(), data.size(), {o, cpl});
        const auto ref = SlowRemainder(Bits(data, o, cpl), eng.generator());
        for (int i = 0; i < eng.degree(); ++i)
          ASSERT_EQ(rem.coef(i), ref[size_t(i)]) << c.m << "/" << c.t << " len " << len << " x^" << i;
      }
  }
}

namespace {

// The packing rule bit by bit: stream bit s from the coefficients.
std::vector<uint8_t> SlowPack(const Remainder& rem, size_t nbytes, const Packing& pk) {
  // Stream bits before pad and from pad + r on stay zero; those between carry the coefficients.
  // With r = 12 and 2 bytes, Right gives pad = 4.
  const size_t r = size_t(rem.degree()), total = nbytes * 8;
  // The test total > r keeps the unsigned difference from wrapping. A buffer shorter than the code
  // gets no padding, so Right then equals Left: the first bits of the stream are kept and the rest
  // is dropped.
  const size_t pad = (pk.align == Packing::Right && total > r) ? total - r : 0;
  std::vector<uint8_t> out(nbytes, 0);
  for (size_t s = 0; s < total; ++s) {
    // s < pad is tested first, so s - pad cannot wrap below zero.
    if (s < pad || s - pad >= r) continue;
    const size_t idx = s - pad;
    if (rem.coef(int(pk.from == Packing::HighFirst ? r - 1 - idx : idx)))
      out[s / 8] = uint8_t(out[s / 8] | (pk.fill == BitOrder::MsbFirst ? 0x80 >> (s % 8) : 1 << (s % 8)));
  }
  // Inverting comes last and covers the whole buffer, so padding reads as ones in a complemented
  // code.
  if (pk.complement)
    for (auto& b : out) b = uint8_t(~b);
  return out;
}

}  // namespace

TEST(RemainderEngine, EveryPackingMatchesTheBitRule) {
  // Every degree modulo 8 below and above a word boundary, and the widest.
  std::vector<int> degrees = {52, 104, 240, 252, 560, 1017, 1024};
  for (int r = 1; r <= 16; ++r) degrees.push_back(r);
  for (int r = 60; r <= 73; ++r) degrees.push_back(r);
  for (int r = 126; r <= 136; ++r) degrees.push_back(r);
  uint32_t seed = 1;
  for (int r : degrees) {
    // The packing depends on the degree and the register content alone, so the polynomial need not
    // generate any real code.
    BinPoly g(size_t(r + 1), 0);  // x^r + x + 1
    g[0] = g[size_t(r)] = 1;
    if (r > 1) g[1] = 1;
    const RemainderEngine eng(g);
    for (int reg = 0; reg < 8; ++reg) {  // registers of random content
      Remainder rem = eng.zero();
      // This is at least r + 65 message bits, more than the register holds, so its content has
      // been through the feedback.
      const auto data = RandomLowBytes(size_t(r) / 8 + 9, seed++);
      eng.feed(rem, data.data(), data.size());
      const size_t rb = size_t(r + 7) / 8;
      // The sizes are empty, one byte, the whole bytes of the code, the code rounded up, and three
      // bytes more. For r = 52 that is 0, 1, 6, 7 and 10: the first three cut the code short, the
      // last two need padding.
      for (size_t nbytes : {size_t(0), size_t(1), size_t(r) / 8, rb, rb + 3})
        for (auto from : {Packing::HighFirst, Packing::LowFirst})
          for (BitOrder fill : {BitOrder::MsbFirst, BitOrder::LsbFirst})
            for (auto align : {Packing::Left, Packing::Right})
              for (bool cpl : {false, true}) {
                const Packing pk{from, fill, align, cpl};
                // The extra byte holds a marker that pack must not touch. It also gives the
                // zero-length case a real buffer.
                std::vector<uint8_t> out(nbytes + 1, 0x5A);
                rem.pack(out.data(), nbytes, pk);
                EXPECT_EQ(out[nbytes], 0x5A) << "wrote past " << nbytes;
                // Drops the marker so that the sizes agree with the reference.
                out.resize(nbytes);
                ASSERT_EQ(out, SlowPack(rem, nbytes, pk))
                    << "r " << r << " bytes " << nbytes << " from " << from << " fill " << int(fill)
                    << " align " << align << " cpl " << cpl;
              }
    }
  }
}

// The bit-reversed (right-shifting) register form of a BCH-4 code: the
// register word holds x^51 in bit 0, fed LSB first.  Its constant is the
// reflected generator of t = 4 over GF(2^13) with x^13+x^10+x^8+x^7+x^5+x^3+x^2+x+1.
TEST(RemainderEngine, ReflectedRegisterFormOfBch4) {
  RemainderEngine eng(bch_generator(13, 0x25AF, 4));
  const auto data = RandomLowBytes(520, 11);
  uint64_t R = 0;
  for (uint8_t b : data)
    for (int k = 0; k < 8; ++k) {
      // Bit 0 holds x^51, the coefficient about to leave. Shifting right is therefore a
      // multiplication by x, and the leaving bit joins the incoming one as feedback.
      const uint64_t f = ((b >> k) & 1) ^ (R & 1);
      R >>= 1;
      // Bit i of the constant is the generator's coefficient of x^(51 - i); x^52 is implied by the
      // feedback. Bit 51 is set because the constant term of the generator is 1.
      if (f) R ^= 0x974798D860000ull;
    }
  uint8_t out[8];
  // 52 bits in 8 bytes leave twelve zero bits at the top of the little-endian value, just as R
  // stays below 2^52.
  eng.encode(data.data(), data.size(), {BitOrder::LsbFirst, false}, out, 8,
             {Packing::HighFirst, BitOrder::LsbFirst, Packing::Left, false});
  // Highest coefficient first into low bits is the layout of R, so its bytes compare directly,
  // lowest first.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i], uint8_t(R >> (8 * i))) << i;
}

TEST(RemainderEngine, BchCodewordHasZeroSyndromes) {
  GaloisField gf(13, 0x201B);
  const BinPoly g = bch_generator(gf, 8);
  RemainderEngine eng(g);
  const auto data = RandomLowBytes(512, 5);
  Remainder rem = eng.zero();
  eng.feed(rem, data.data(), data.size(), {BitOrder::LsbFirst, false});
  // c(x) = x^104 m(x) + r(x)
  const auto bits = Bits(data, BitOrder::LsbFirst, false);
  BinPoly c(bits.size() + 104, 0);
  // The first message bit takes the highest degree, 4096 + 104 - 1 = 4199, and the last one x^104,
  // which leaves the low 104 places to the remainder.
  for (size_t i = 0; i < bits.size(); ++i) c[c.size() - 1 - i] = uint8_t(bits[i]);
  for (int i = 0; i < 104; ++i) c[size_t(i)] = uint8_t(rem.coef(i));
  for (int j = 1; j <= 16; ++j) EXPECT_EQ(poly_eval_binary(gf, c, j), 0u) << j;
  // One flipped coefficient adds alpha^1000 to the value at alpha. That is not zero, so the check
  // above can tell a damaged word.
  c[1000] ^= 1;
  EXPECT_NE(poly_eval_binary(gf, c, 1), 0u);
}

TEST(RemainderEngine, RefusesBadGenerators) {
  // BinPoly{1} is the constant 1, of degree 0, which leaves no register. The second has 1100
  // coefficients and so degree 1099, above the 1024 that the packing test accepts.
  EXPECT_THROW(RemainderEngine(BinPoly{1}), std::invalid_argument);
  EXPECT_THROW(RemainderEngine(BinPoly(1100, 1)), std::invalid_argument);
}

// ---------------------------------------------------------------------------
// Reed-Solomon

namespace {

// Long division with the field's slow multiply: remainder of x^n m(x) / g.
std::vector<uint32_t> SlowRs(const std::vector<uint32_t>& msg, const std::vector<uint16_t>& g, int m,
                             uint32_t poly) {
  // g is given lowest degree first and must be monic with at least one root: the leading 1 is what
  // clears c[j] below, and with n = 0 the unsigned j could not fall below the loop's bound.
  const size_t n = g.size() - 1;
  std::vector<uint32_t> c(msg.size() + n, 0);
  // c is indexed by degree. The first symbol gets the highest place and the low n places start at
  // zero, which is the factor x^n.
  for (size_t i = 0; i < msg.size(); ++i) c[c.size() - 1 - i] = msg[i];
  for (size_t j = c.size() - 1; j >= n; --j) {
    // f is saved because the last step of the inner loop, l = n, sets c[j] itself to zero.
    const uint32_t f = c[j];
    if (f)
      for (size_t l = 0; l <= n; ++l) c[j - n + l] ^= GaloisField::mul_slow(f, g[l], m, poly);
  }
  // What is left below x^n is the remainder, lowest degree first like the encoder's parity. An
  // empty message skips the loop and gives zeros.
  c.resize(n);
  return c;
}

}  // namespace

TEST(ReedSolomon, GeneratorsOfTheFormats) {
  {
    // Coefficients run from x^0 up to the leading 1, nine for eight roots. The constant term is
    // the product of the roots alpha^1 to alpha^8, alpha^36 = 0x344.
    ReedSolomon rs(10, 0x409, 1, 1, 8);
    const std::vector<uint16_t> g{0x344, 0x24B, 0x03A, 0x3A0, 0x297, 0x143, 0x033, 0x1FE, 0x001};
    EXPECT_EQ(rs.generator(), g);
  }
  {
    // The roots start at alpha^0 here, so the constant term is alpha^(0+1+2+3+4+5) = alpha^15 =
    // x^8 + x^5 = 0x120.
    ReedSolomon rs(10, 0x409, 0, 1, 6);
    const std::vector<uint16_t> g{0x120, 0x1C7, 0x011, 0x3EE, 0x326, 0x03F, 0x001};
    EXPECT_EQ(rs.generator(), g);
  }
  {
    ReedSolomon rs(9, 0x211, 1, 1, 8);
    // Powers of alpha for the coefficients below the leading 1. The first is 1 + 2 + ... + 8 = 36.
    const int logs[8] = {36, 427, 227, 130, 112, 121, 209, 400};
    for (int j = 0; j < 8; ++j) EXPECT_EQ(rs.field().log(rs.generator()[size_t(j)]), logs[j]) << j;
  }
}

TEST(ReedSolomon, MatchesLongDivisionAndGivesZeroSyndromes) {
  struct P {
    int m;
    uint32_t poly;
    int fcr, prim, nroots;
  };
  // The set with 112 and 11 is the one whose roots are not consecutive powers of alpha: they step
  // by alpha^11, starting at alpha^(11 * 112).
  for (P p : {P{10, 0x409, 1, 1, 8}, P{9, 0x211, 1, 1, 8}, P{8, 0x11D, 0, 1, 16}, P{8, 0x187, 112, 11, 32},
              P{10, 0x409, 0, 1, 6}}) {
    ReedSolomon rs(p.m, p.poly, p.fcr, p.prim, p.nroots);
    std::mt19937 rng(uint32_t(p.m * 100 + p.nroots));
    std::vector<uint16_t> msg(200);
    // The mask keeps each symbol inside the field, whose size is a power of two.
    for (auto& s : msg) s = uint16_t(rng() & (rs.field().size() - 1));
    std::vector<uint16_t> par(size_t(p.nroots));
    rs.encode(msg.data(), msg.size(), par.data());
    const auto ref = SlowRs(std::vector<uint32_t>(msg.begin(), msg.end()), rs.generator(), p.m, p.poly);
    for (int j = 0; j < p.nroots; ++j) ASSERT_EQ(par[size_t(j)], ref[size_t(j)]) << p.m << " " << j;
    // Codeword: message then parity from x^(nroots-1) down to x^0.
    std::vector<uint16_t> cw(msg);
    // par[j] belongs to x^j while eval takes the highest degree first, so the parity is appended
    // backwards.
    for (int j = p.nroots - 1; j >= 0; --j) cw.push_back(par[size_t(j)]);
    for (int i = 0; i < p.nroots; ++i)
      EXPECT_EQ(rs.eval(cw.data(), cw.size(), rs.field().exp(long(p.prim) * (p.fcr + i))), 0u) << i;
  }
}

// Every root count of the packed register (1 .. 16) and one above it, at
// the message lengths of the formats, bytes and symbols, whole and in pieces.
TEST(ReedSolomon, EveryRootCountMatchesLongDivision) {
  struct F {
    int m;
    uint32_t poly;
  };
  uint32_t seed = 7;
  for (F f : {F{8, 0x11D}, F{9, 0x211}, F{10, 0x409}})
    for (int n = 1; n <= 17; ++n) {
      ReedSolomon rs(f.m, f.poly, 1, 1, n);
      // With eight roots the length is 462 nine-bit symbols or 518 of the others; the rest run
      // from 107 to 219. 518 symbols are more than a codeword over GF(2^8) can have, but the
      // division is still defined and it is the remainder that is compared here.
      const size_t len = n == 8 ? (f.m == 9 ? 462 : 518) : size_t(100 + 7 * n);
      std::mt19937 rng(seed++);
      std::vector<uint16_t> msg(len);
      for (auto& v : msg) v = uint16_t(rng() & (rs.field().size() - 1));
      const auto ref = SlowRs(std::vector<uint32_t>(msg.begin(), msg.end()), rs.generator(), f.m, f.poly);
      std::vector<uint16_t> par(static_cast<size_t>(n)), parts(static_cast<size_t>(n));
      rs.encode(msg.data(), len, par.data());
      // Encoding nothing gives the start register, and the two feeds carry it on. The first piece
      // is 33 symbols, an odd count; the shortest message, 107, leaves 74 for the second.
      rs.encode(msg.data(), 0, parts.data());
      rs.feed(parts.data(), msg.data(), 33);
      rs.feed(parts.data(), msg.data() + 33, len - 33);
      for (int j = 0; j < n; ++j) {
        ASSERT_EQ(par[size_t(j)], ref[size_t(j)]) << f.m << " roots " << n << " x^" << j;
        ASSERT_EQ(parts[size_t(j)], ref[size_t(j)]) << f.m << " roots " << n << " fed in pieces";
      }
      // Bytes as symbols.
      const auto bytes = RandomLowBytes(512, seed++);
      // par still holds the parity of the previous message, so encode_bytes has to start from zero
      // by itself. In the 9- and 10-bit fields each byte is a symbol with zero high bits.
      rs.encode_bytes(bytes.data(), bytes.size(), par.data());
      const auto refb =
          SlowRs(std::vector<uint32_t>(bytes.begin(), bytes.end()), rs.generator(), f.m, f.poly);
      for (int j = 0; j < n; ++j) ASSERT_EQ(par[size_t(j)], refb[size_t(j)]) << f.m << " bytes " << n;
    }
}

TEST(ReedSolomon, TenBitCodeKnownAnswers) {
  ReedSolomon rs(10, 0x409, 1, 1, 8);
  // Writes the parity from x^0 upwards, each symbol low bit first: 8 * 10 = 80 bits fill the ten
  // bytes.
  auto run = [&](const std::vector<uint8_t>& d) {
    uint16_t par[8];
    rs.encode_bytes(d.data(), d.size(), par);
    uint8_t out[10];
    BitWriter w(out, 10, BitOrder::LsbFirst);
    for (uint16_t s : par) w.put(s, 10, BitOrder::LsbFirst);
    return Hex(out, 10);
  };
  std::vector<uint8_t> d(512, 0);
  EXPECT_EQ(run(d), "00 00 00 00 00 00 00 00 00 00");
  // A last symbol of 1 makes the parity x^8 mod g, which is g without its leading term: 0x344,
  // 0x24B and so on. 0x344 gives the byte 44 and leaves the bits 11; 0x24B moved up by two and
  // joined to them gives 2F.
  d.back() = 1;
  EXPECT_EQ(run(d), "44 2F A9 03 E8 97 0E 35 83 7F");
  // Cleared again so that the next answer depends on the first byte alone.
  d.back() = 0;
  d[0] = 1;
  EXPECT_EQ(run(d), "5C 5C D9 72 C7 93 07 A1 BD 73");
  d[0] = 'a';
  d[1] = 'b';
  d[2] = 'c';
  EXPECT_EQ(run(d), "1B 4E 24 77 26 C6 FD 43 0D 7D");
  EXPECT_EQ(run(std::vector<uint8_t>(512, 0xFF)), "3F 27 56 F5 29 D8 61 D9 9D 14");

  // Pairs swapped, spare bytes 0-5 included; 80 bits MSB first in 16-bit
  // little-endian words.
  std::vector<uint8_t> sec(518, 0);
  for (int i = 512; i < 518; ++i) sec[size_t(i)] = 0xFF;
  std::vector<uint16_t> sym;
  // Each pair is fed with its second byte first. The length, 518, is even, so i + 1 stays inside.
  for (size_t i = 0; i < sec.size(); i += 2) {
    sym.push_back(sec[i + 1]);
    sym.push_back(sec[i]);
  }
  uint16_t par[8];
  rs.encode(sym.data(), sym.size(), par);
  uint8_t bits[10];
  BitWriter w(bits, 10, BitOrder::MsbFirst);
  // The highest coefficient goes first here, the reverse of the order in run.
  for (int j = 7; j >= 0; --j) w.put(par[j], 10, BitOrder::MsbFirst);
  uint8_t out[10];
  // The stream was filled as big-endian bytes; swapping each pair turns it into little-endian
  // 16-bit words.
  for (int j = 0; j < 5; ++j) {
    out[2 * j] = bits[2 * j + 1];
    out[2 * j + 1] = bits[2 * j];
  }
  EXPECT_EQ(Hex(out, 10), "83 5D 1B FB F9 E3 C5 0A D1 CA");
}

TEST(ReedSolomon, NineBitCodeWithComplementedBitStream) {
  ReedSolomon rs(9, 0x211, 1, 1, 8);
  // sec is a copy, so inverting it does not reach the caller's buffer, which is used again further
  // down.
  auto run = [&](std::vector<uint8_t> sec) {
    for (auto& b : sec) b = uint8_t(~b);
    BitReader r(sec.data(), 519, BitOrder::LsbFirst);
    // 462 * 9 = 4158 bits are read from 519 * 8 = 4152. The last six lie past the end and read as
    // zero, after the complement and not before it.
    std::vector<uint16_t> sym(462);
    for (auto& s : sym) s = uint16_t(r.get(9, BitOrder::LsbFirst));
    uint16_t par[8];
    rs.encode(sym.data(), sym.size(), par);
    uint8_t out[9];
    BitWriter w(out, 9, BitOrder::LsbFirst);
    for (int j = 7; j >= 0; --j) w.put(par[j], 9, BitOrder::LsbFirst);
    // Data and parity are both inverted, so an erased sector, all 0xFF, becomes a zero message
    // with zero parity and its stored code is 0xFF as well.
    for (auto& b : out) b = uint8_t(~b);
    return Hex(out, 9);
  };
  EXPECT_EQ(run(std::vector<uint8_t>(519, 0xFF)), "FF FF FF FF FF FF FF FF FF");
  EXPECT_EQ(run(std::vector<uint8_t>(519, 0x00)), "0F BD B0 78 C0 40 41 B5 28");
  std::vector<uint8_t> bbt(519, 0xFF);
  const uint8_t tail[7] = {'B', 'b', 't', '0', 0x01, 0xFF, 0xFF};
  for (int i = 0; i < 7; ++i) bbt[size_t(512 + i)] = tail[i];
  EXPECT_EQ(run(bbt), "C8 7C A1 AC F5 D9 62 B7 EB");
  const uint8_t mirror[4] = {'1', 't', 'b', 'B'};
  // Replaces the four letters and keeps the 0x01, 0xFF, 0xFF behind them, so the two answers
  // differ by the letters alone.
  for (int i = 0; i < 4; ++i) bbt[size_t(512 + i)] = mirror[i];
  EXPECT_EQ(run(bbt), "C8 2B 8B C6 30 9A EB 9B 35");
}

TEST(ReedSolomon, RefusesBadParameters) {
  // No roots means no parity at all. In the second case alpha^3 has order 255 / 3 = 85 and does
  // not reach all nonzero elements. In the third, 255 parity symbols would fill the codeword and
  // leave no place for a message.
  EXPECT_THROW(ReedSolomon(8, 0x11D, 0, 1, 0), std::invalid_argument);
  EXPECT_THROW(ReedSolomon(8, 0x11D, 0, 3, 4), std::invalid_argument);  // 3 divides 255
  EXPECT_THROW(ReedSolomon(8, 0x11D, 0, 1, 255), std::invalid_argument);
}

TEST(BitStreams, WriterAndReaderAgreeInAllOrders) {
  for (BitOrder fill : {BitOrder::MsbFirst, BitOrder::LsbFirst})
    for (BitOrder vo : {BitOrder::MsbFirst, BitOrder::LsbFirst}) {
      // Left unset on purpose of the checks below: the skipped bits and the tail read as zero
      // because the writer clears the buffer.
      uint8_t buf[16];
      BitWriter w(buf, sizeof buf, fill);
      w.skip(3);
      // The largest value is 11 * 37 + 5 = 412, which fits in 10 bits. 3 + 12 * 10 = 123 bits are
      // used of 128.
      for (uint32_t v = 0; v < 12; ++v) w.put(v * 37 + 5, 10, vo);
      BitReader r(buf, sizeof buf, fill);
      EXPECT_EQ(r.get(3, vo), 0u);
      for (uint32_t v = 0; v < 12; ++v) EXPECT_EQ(r.get(10, vo), (v * 37 + 5) & 0x3FF);
      // Five of these bits are the unused tail and three lie beyond the buffer.
      EXPECT_EQ(r.get(8, vo), 0u);  // past the end
    }
  uint8_t b[2];
  BitWriter w(b, 2, BitOrder::MsbFirst);
  w.put(0x5, 3, BitOrder::MsbFirst);
  // Low bit first puts 0x1 into the stream as 1, 0. With MsbFirst it would be 0, 1 and the byte
  // 0xA8.
  w.put(0x1, 2, BitOrder::LsbFirst);
  EXPECT_EQ(b[0], 0xB0);  // 101 10 000
}

// Random runs of values of every width, both fills and value orders, skips
// and the buffer's end, against the stream rule bit by bit.
TEST(BitStreams, MatchTheBitRuleOnRandomRuns) {
  std::mt19937 rng(3);
  for (int run = 0; run < 40; ++run) {
    const size_t nbytes = 1 + rng() % 40;
    const BitOrder fill = run & 1 ? BitOrder::LsbFirst : BitOrder::MsbFirst;
    struct Op {
      uint32_t value;
      int nbits;
      BitOrder order;
      size_t skip;
    };
    std::vector<Op> ops;
    std::vector<int> stream;  // the stream's bits in order
    // The run goes on for at least 40 bits past the buffer, so some operations cross its end or
    // lie wholly behind it.
    while (stream.size() < nbytes * 8 + 40) {
      // The value is not cut to nbits, so the writer has to ignore the bits above. Widths run from
      // 0 to 32. The parts of a braced list are evaluated in order, which keeps the random
      // sequence the same from one compiler to another.
      Op op{uint32_t(rng()), int(rng() % 33), rng() & 1 ? BitOrder::LsbFirst : BitOrder::MsbFirst,
            rng() % 4 == 0 ? rng() % 12 : 0};
      ops.push_back(op);
      stream.insert(stream.end(), op.skip, 0);
      for (int k = 0; k < op.nbits; ++k)
        stream.push_back(int((op.value >> (op.order == BitOrder::LsbFirst ? k : op.nbits - 1 - k)) & 1));
    }
    std::vector<uint8_t> ref(nbytes, 0);
    // Builds the expected buffer from the part of the stream that fits; the loop above guarantees
    // that this many bits exist.
    for (size_t i = 0; i < nbytes * 8; ++i)
      if (stream[i])
        ref[i / 8] = uint8_t(ref[i / 8] | (fill == BitOrder::MsbFirst ? 0x80 >> (i % 8) : 1 << (i % 8)));
    std::vector<uint8_t> buf(nbytes, 0xEE);  // exactly its size: the sanitizer sees any access past it
    BitWriter w(buf.data(), nbytes, fill);
    for (const Op& op : ops) {
      w.skip(op.skip);
      w.put(op.value, op.nbits, op.order);
    }
    // The position counts the bits dropped past the end as well.
    ASSERT_EQ(w.bits(), stream.size());
    ASSERT_EQ(buf, ref) << "run " << run;
    BitReader r(buf.data(), nbytes, fill);
    size_t pos = 0;
    for (const Op& op : ops) {
      r.skip(op.skip);
      pos += op.skip;
      // Bits beyond the buffer stay zero in the expected value, so a value that straddles the end
      // keeps the part that was stored.
      uint32_t expect = 0;
      for (int k = 0; k < op.nbits; ++k, ++pos)
        if (pos < nbytes * 8 && stream[pos])
          expect |= 1u << (op.order == BitOrder::LsbFirst ? k : op.nbits - 1 - k);
      ASSERT_EQ(r.get(op.nbits, op.order), expect) << "run " << run << " at bit " << pos;
    }
  }
}

// ---------------------------------------------------------------------------
// CRC

TEST(Crc, CheckValues) {
  const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  struct C {
    CrcSpec spec;
    uint32_t value;
    const char* name;
  };
  // The specs written out in place have width, polynomial, start value, input reflection, output
  // reflection and final XOR. The last row reflects the output but not the input, so the two flags
  // cannot be treated as one.
  const C cases[] = {
      {crc::kCrc16Mcrf4xx, 0x6F91, "CRC-16/MCRF4XX"},
      {crc::kCrc16Kermit, 0x2189, "CRC-16/KERMIT"},
      {crc::kCrc16X25, 0x906E, "CRC-16/X-25"},
      {crc::kCrc16CcittFalse, 0x29B1, "CRC-16/CCITT-FALSE"},
      {crc::kCrc16Xmodem, 0x31C3, "CRC-16/XMODEM"},
      {crc::kCrc16Arc, 0xBB3D, "CRC-16/ARC"},
      {crc::kCrc32, 0xCBF43926, "CRC-32"},
      {crc::kCrc32Jamcrc, 0x340BC6D9, "CRC-32/JAMCRC"},
      {crc::kCrc32Bzip2, 0xFC891918, "CRC-32/BZIP2"},
      {crc::kCrc32Mpeg2, 0x0376E6E7, "CRC-32/MPEG-2"},
      {crc::kCrc32Posix, 0x765E7680, "CRC-32/POSIX"},
      {crc::kCrc32C, 0xE3069283, "CRC-32C"},
      {{8, 0x07, 0, false, false, 0}, 0xF4, "CRC-8"},
      {{5, 0x05, 0x1F, true, true, 0x1F}, 0x19, "CRC-5/USB"},
      {{12, 0x80F, 0, false, true, 0}, 0xDAF, "CRC-12/UMTS"},
  };
  for (const C& c : cases) {
    Crc crc(c.spec);
    EXPECT_EQ(crc.compute(check, sizeof check), c.value) << c.name;
    // The caller carries the register between calls, so one Crc can serve several streams. Output
    // reflection and the final XOR belong to finish and must be applied once, after the last
    // piece.
    uint32_t reg = crc.begin();
    reg = crc.update(reg, check, 4);
    reg = crc.update(reg, check + 4, 5);
    EXPECT_EQ(crc.finish(reg), c.value) << c.name << " streamed";
  }
}

TEST(Crc, TablesAndFormatValues) {
  // Unreflected, the lone bit of index 1 reaches the top after seven shifts and the eighth brings
  // in the polynomial, so the entry is the polynomial itself. In a reflected table index 128 plays
  // that part and holds the polynomial mirrored: 0x1021 becomes 0x8408.
  EXPECT_EQ(Crc(crc::kCrc32Mpeg2).table()[1], 0x04C11DB7u);
  EXPECT_EQ(Crc(crc::kCrc32).table()[128], 0xEDB88320u);
  EXPECT_EQ(Crc(crc::kCrc16Mcrf4xx).table()[128], 0x8408u);
  // The reflected CCITT register from 0xFFFF over 512 zero bytes.
  const std::vector<uint8_t> zeros(512, 0);
  EXPECT_EQ(Crc(crc::kCrc16Mcrf4xx).compute(zeros.data(), zeros.size()), 0x2C68u);
}

namespace {

// The CRC model bit by bit: an unreflected register of `width` bits.
uint32_t SlowCrc(const CrcSpec& c, const uint8_t* d, size_t n) {
  // Computed in 64 bits, because for width 32 the shift would be undefined in a 32-bit type.
  const uint64_t mask = (uint64_t(1) << c.width) - 1;
  uint64_t reg = c.init & mask;
  for (size_t i = 0; i < n; ++i)
    for (int k = 0; k < 8; ++k) {
      // Reflected input changes the order in which the bits of a byte are fed, while the register
      // itself keeps shifting left.
      const uint64_t bit = c.refin ? (d[i] >> k) & 1 : (d[i] >> (7 - k)) & 1;
      const uint64_t fb = ((reg >> (c.width - 1)) & 1) ^ bit;
      // The mask drops the bit that left the register; fb already holds it.
      reg = (reg << 1) & mask;
      if (fb) reg ^= c.poly & mask;
    }
  if (c.refout) {
    uint64_t v = 0;
    // Mirrors the register within its width, not within 32 bits: with width 5, 00001 becomes
    // 10000.
    for (int k = 0; k < c.width; ++k) v |= ((reg >> k) & 1) << (c.width - 1 - k);
    reg = v;
  }
  return uint32_t((reg ^ c.xorout) & mask);
}

}  // namespace

// The presets and random parameter sets of every width, at the lengths the
// formats use and at every tail of the 8- and 4-byte steps, whole and
// streamed in random pieces.
TEST(Crc, MatchesTheBitModel) {
  std::vector<CrcSpec> specs = {crc::kCrc16Mcrf4xx, crc::kCrc16CcittFalse, crc::kCrc16Arc, crc::kCrc32,
                                crc::kCrc32Jamcrc,  crc::kCrc32Mpeg2,      crc::kCrc32C};
  std::mt19937 rng(11);
  for (int w = 1; w <= 32; ++w) {
    // Width 32 is set apart because shifting a 32-bit 1 by 32 is undefined.
    const uint32_t mask = w == 32 ? 0xFFFFFFFFu : (1u << w) - 1;
    // The two low bits of w choose the reflections, and the second set inverts both. Width 1 gets
    // in/not out and not in/out, width 3 gets both and neither, so two neighbouring widths cover
    // the four combinations.
    specs.push_back({w, uint32_t(rng()) & mask, uint32_t(rng()) & mask, (w & 1) != 0, (w & 2) != 0,
                     uint32_t(rng()) & mask});
    specs.push_back({w, uint32_t(rng()) & mask, uint32_t(rng()) & mask, (w & 1) == 0, (w & 2) == 0,
                     uint32_t(rng()) & mask});
  }
  const auto data = RandomLowBytes(2048, 12);
  // The lengths share one buffer and take its first n bytes, so 2048 is the most that may be
  // listed.
  std::vector<size_t> lens = {60, 512, 2048};
  for (size_t n = 0; n <= 17; ++n) lens.push_back(n);
  for (const CrcSpec& c : specs) {
    const Crc crc(c);
    for (size_t n : lens) {
      const uint32_t ref = SlowCrc(c, data.data(), n);
      ASSERT_EQ(crc.compute(data.data(), n), ref)
          << "width " << c.width << " refin " << c.refin << " len " << n;
      uint32_t reg = crc.begin();
      for (size_t done = 0; done < n;) {
        // A piece has 0 to 12 bytes and is cut to what remains. An empty piece must leave the
        // register unchanged, and the loop just draws again. For n = 0 it does not run, and finish
        // follows begin directly.
        const size_t piece = std::min(n - done, size_t(rng() % 13));
        reg = crc.update(reg, data.data() + done, piece);
        done += piece;
      }
      ASSERT_EQ(crc.finish(reg), ref) << "width " << c.width << " len " << n << " streamed";
    }
  }
}
