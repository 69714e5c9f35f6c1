// Codec toolkit: the arithmetic that the spare-area ECC routines of the
// schemes are written on.  One tested implementation of each code family:
//
//   GaloisField      GF(2^m) for a given field polynomial (m = 2..16)
//   bch_generator    generator of a narrow-sense binary BCH code
//   RemainderEngine  table-driven x^r * m(x) mod g(x) over GF(2), fed bytes
//                    MSB or LSB first, optionally complemented, with the
//                    output packings the on-chip formats use
//   ReedSolomon      table-driven systematic RS encoder over GF(2^m)
//   BitWriter/Reader bit streams for packing symbols of any width
//   Crc              parametric CRC (width 1..32, reflected or not)
//
// Nothing here depends on the host; everything is deterministic and gives the
// same bytes on little- and big-endian machines.  Invalid construction
// parameters (a programming error of the caller) throw std::invalid_argument.
//
// Conventions used throughout:
// - A binary polynomial (BinPoly) is a vector of 0/1 coefficients, index =
//   degree; the last entry is the leading coefficient 1.
// - "Feeding" message bits into a remainder computes x^r * m(x) mod g(x),
//   r = deg g, where the first bit fed is the highest coefficient of m(x):
//   the classic systematic-encoder shift register (feedback = bit XOR top
//   cell; shift up; XOR g when the feedback is 1).
// - A field element is an integer whose bit i is the coefficient of alpha^i;
//   alpha is the element x (value 2) and must be primitive.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ecc {

// ---------------------------------------------------------------------------
// Bits

// The 8 bits of v in reverse order (bit 0 <-> bit 7).
uint8_t bit_reverse8(uint8_t v);
// The low `width` bits of v in reverse order (width 1..32); other bits 0.
uint32_t bit_reverse(uint32_t v, int width);

enum class BitOrder {
  MsbFirst,  // bit 7 of a byte (bit width-1 of a value) comes first
  LsbFirst,  // bit 0 comes first
};

// ---------------------------------------------------------------------------
// GF(2^m)

class GaloisField {
 public:
  // poly includes the x^m term (e.g. 0x201B = x^13 + x^4 + x^3 + x + 1).
  // Throws std::invalid_argument unless 2 <= m <= 16, bit m of poly is set,
  // no higher bit is set, and x is a primitive element of the field.
  GaloisField(int m, uint32_t poly);

  int m() const { return m_; }
  uint32_t poly() const { return poly_; }
  uint32_t size() const { return 1u << m_; }         // 2^m elements
  uint32_t order() const { return (1u << m_) - 1; }  // 2^m - 1

  // alpha^e for any e (negative allowed; taken modulo 2^m - 1).
  uint32_t exp(long e) const;
  // Discrete logarithm of v != 0, in 0 .. 2^m - 2.  log(0) is -1.
  int log(uint32_t v) const;

  uint32_t mul(uint32_t a, uint32_t b) const;
  uint32_t div(uint32_t a, uint32_t b) const;  // b != 0
  uint32_t inv(uint32_t a) const;              // a != 0
  uint32_t pow(uint32_t a, long e) const;      // a^e (0^0 = 1)

  // Carry-less product reduced modulo poly, without tables (reference).
  static uint32_t mul_slow(uint32_t a, uint32_t b, int m, uint32_t poly);

 private:
  int m_;
  uint32_t poly_;
  std::vector<uint16_t> exp_;  // 2 * order entries, so exp_[la + lb] needs no mod
  std::vector<int32_t> log_;
};

// ---------------------------------------------------------------------------
// Binary polynomials and BCH generators

using BinPoly = std::vector<uint8_t>;  // coefficient of x^i at index i

// Degree of p (-1 for the zero polynomial).
int degree(const BinPoly& p);
// Product over GF(2).
BinPoly poly_mul(const BinPoly& a, const BinPoly& b);
// a mod b over GF(2) (b not zero), deg < deg b, padded to deg b entries.
BinPoly poly_mod(const BinPoly& a, const BinPoly& b);
// Polynomial from a number: bit i = coefficient of x^i (up to 64 bits).
BinPoly poly_from_u64(uint64_t v);
// Polynomial from a hexadecimal number string ("1B98B3A06375B75", optional
// "0x"): bit i of the number = coefficient of x^i; any length.
BinPoly poly_from_hex(const std::string& hex);
// The inverse of poly_from_hex: upper-case hex digits, no prefix.
std::string poly_to_hex(const BinPoly& p);

// Minimal polynomial over GF(2) of alpha^e.
BinPoly minimal_polynomial(const GaloisField& f, long e);
// The cyclotomic coset of e (multiplication by 2 modulo 2^m - 1), ascending.
std::vector<uint32_t> cyclotomic_coset(const GaloisField& f, long e);
// Generator of the narrow-sense binary BCH code correcting t errors: the
// least common multiple of the minimal polynomials of alpha^1 .. alpha^(2t).
BinPoly bch_generator(const GaloisField& f, int t);
BinPoly bch_generator(int m, uint32_t poly, int t);

// Evaluates a binary polynomial at alpha^e (syndrome of a received word).
uint32_t poly_eval_binary(const GaloisField& f, const BinPoly& p, long e);

// ---------------------------------------------------------------------------
// Remainder engine: r = x^deg(g) * m(x) mod g(x), table-driven
//
//   ecc::RemainderEngine eng(ecc::bch_generator(13, 0x201B, 8));
//   ecc::Remainder rem = eng.zero();
//   eng.feed(rem, data, 512, {ecc::BitOrder::LsbFirst});
//   rem.pack(out, 13, {ecc::Packing::HighFirst, ecc::BitOrder::LsbFirst});
//
// Up to 1024 parity bits.  Whole bytes are consumed 64 bits per step (up to
// 192 parity bits) or 32 bits per step through one 256-entry table per byte
// of the step, the bytes left over one at a time through the last of them;
// nothing branches on the data, so every message of a length costs the same.
// The tables take 16 KiB (8 KiB above 192 bits) per 64 bits of register.

struct Input {
  BitOrder order = BitOrder::MsbFirst;  // which bit of each byte enters first
  bool complement = false;              // feed each byte XOR 0xFF
};

// How a remainder is written out as bytes.  The coefficients are taken as a
// stream (from the highest x^(r-1) down to x^0, or from x^0 up) and the
// stream fills the bytes with its first bit in bit 7 (MsbFirst) or bit 0
// (LsbFirst) of each byte.  When the output has more bits than the remainder
// the remaining bits are 0: at the end of the stream (Align::Left) or at its
// start (Align::Right).  With `complement` every written byte is inverted.
//
//   HighFirst + MsbFirst + Right : the remainder as a big-endian number
//   HighFirst + MsbFirst + Left  : the remainder left-justified, zeros behind
//   HighFirst + LsbFirst + Left  : x^(r-1) in bit 0 of byte 0, then upwards
//   LowFirst  + MsbFirst + Left  : x^0 in bit 7 of byte 0, x^1 in bit 6 ...
//   LowFirst  + LsbFirst + Left  : the remainder as a little-endian number
struct Packing {
  enum From { HighFirst, LowFirst };
  enum Align { Left, Right };
  From from = HighFirst;
  BitOrder fill = BitOrder::MsbFirst;
  Align align = Left;
  bool complement = false;
};

constexpr int kMaxRemainderBits = 1024;

// The division register.  Copyable value; obtained from RemainderEngine.
class Remainder {
 public:
  int degree() const { return r_; }  // number of parity bits r
  // Coefficient of x^i, i in 0 .. r-1.
  int coef(int i) const;
  // Writes `nbytes` bytes as described by `pk`; bits beyond 8 * nbytes are
  // dropped (from the end of the stream).
  void pack(uint8_t* out, size_t nbytes, const Packing& pk) const;
  // The coefficients as a polynomial of r entries (index = degree).
  BinPoly to_poly() const;
  bool operator==(const Remainder& o) const;

 private:
  friend class RemainderEngine;
  static constexpr int kWords = kMaxRemainderBits / 64;
  int r_ = 0;
  int words_ = 0;
  // x^(r-1) is bit 63 of w_[0]; bits below x^0 are always 0.
  uint64_t w_[kWords] = {};
};

class RemainderEngine {
 public:
  // g of degree 1 .. 1024 with g[0] arbitrary and leading coefficient 1.
  explicit RemainderEngine(const BinPoly& g);

  int degree() const { return r_; }
  const BinPoly& generator() const { return g_; }

  // A cleared register.
  Remainder zero() const;
  // Feeds `len` whole bytes.
  void feed(Remainder& rem, const uint8_t* data, size_t len, Input in = {}) const;
  // Feeds the first `nbits` bits of data: whole bytes, then the first
  // nbits % 8 bits (in the input's bit order) of the next byte.
  void feed_bits(Remainder& rem, const uint8_t* data, size_t nbits, Input in = {}) const;
  // Feeds one message bit (0 or 1).
  void feed_bit(Remainder& rem, int bit) const;
  // Feeds `nbits` zero bits.
  void feed_zeros(Remainder& rem, size_t nbits) const;

  // Convenience: zero(), feed(data, len, in), pack into out.
  void encode(const uint8_t* data, size_t len, Input in, uint8_t* out, size_t outLen,
              const Packing& pk) const;

 private:
  BinPoly g_;
  int r_;
  int words_;
  Remainder gpoly_;  // g without its leading term, aligned like a register
  // tables_[(j * K + k - (8 - K)) * 256 + b]: word j of the register holding
  // b(x) * x^(r + 8 * (7 - k)) mod g(x), k = 8 - K .. 7, with K = 8 bytes
  // per step up to three words and 4 above.
  std::vector<uint64_t> tables_;
};

// ---------------------------------------------------------------------------
// Reed-Solomon encoder over GF(2^m)
//
// Generator g(x) = prod_{i=0}^{nroots-1} (x - alpha^(prim * (fcr + i))).
// Messages are symbols, the first one the highest-degree coefficient; the
// parity is p(x) = x^nroots * m(x) mod g(x), kept as parity[j] = coefficient
// of x^j (j = 0 .. nroots-1).  Example (a 10-bit code, 8 check symbols):
//
//   ecc::ReedSolomon rs(10, 0x409, 1, 1, 8);   // roots alpha^1 .. alpha^8
//   uint16_t par[8];
//   rs.encode_bytes(data, 512, par);          // each byte one symbol
//   ecc::BitWriter w(out, 10, ecc::BitOrder::LsbFirst);
//   for (int j = 0; j < 8; ++j) w.put(par[j], 10, ecc::BitOrder::LsbFirst);

class ReedSolomon {
 public:
  // m and poly as for GaloisField; 1 <= nroots < 2^m - 1; fcr >= 0;
  // prim >= 1 coprime to 2^m - 1 (the primitive element is alpha^prim).
  ReedSolomon(int m, uint32_t poly, int fcr, int prim, int nroots);

  const GaloisField& field() const { return gf_; }
  int nroots() const { return nroots_; }
  // g[0 .. nroots], g[nroots] = 1, index = degree.
  const std::vector<uint16_t>& generator() const { return gen_; }

  // parity[0 .. nroots-1] = 0, then feed.
  void encode(const uint16_t* symbols, size_t count, uint16_t* parity) const;
  void encode_bytes(const uint8_t* bytes, size_t count, uint16_t* parity) const;
  // Continues an encoding: parity holds the register of the symbols so far.
  // Symbols must be below 2^m.
  void feed(uint16_t* parity, const uint16_t* symbols, size_t count) const;
  void feed_bytes(uint16_t* parity, const uint8_t* bytes, size_t count) const;

  // Evaluates c(x) = sum c[i] x^(count-1-i) at x = a (first symbol highest).
  uint32_t eval(const uint16_t* symbols, size_t count, uint32_t a) const;

 private:
  GaloisField gf_;
  int nroots_;
  std::vector<uint16_t> gen_;
  // Up to 16 roots: rows_[f * words + w] holds f * g[j] for j = 4w .. 4w + 3
  // in its 16-bit lanes (lane j % 4 at bits 16 (j % 4) and up), top_[f] =
  // f * g[nroots - 1].  More roots: mul_[f * nroots + j] = f * g[j].
  std::vector<uint64_t> rows_;
  std::vector<uint16_t> top_;
  std::vector<uint16_t> mul_;
};

// ---------------------------------------------------------------------------
// Bit streams
//
// Stream bit s is bit s % 8 (fill LsbFirst) or bit 7 - s % 8 (fill MsbFirst)
// of byte s / 8.  Values enter or leave the stream from their bit 0 upwards
// (LsbFirst) or from their top bit down (MsbFirst).

class BitWriter {
 public:
  // Clears the nbytes bytes at out.
  BitWriter(uint8_t* out, size_t nbytes, BitOrder fill);
  // Appends the low `nbits` (0..32) bits of value; bits past the end of the
  // buffer are dropped.
  void put(uint32_t value, int nbits, BitOrder valueOrder);
  void skip(size_t nbits) { pos_ += nbits; }  // leaves 0 bits
  size_t bits() const { return pos_; }

 private:
  uint8_t* out_;
  size_t nbytes_;
  BitOrder fill_;
  size_t pos_ = 0;
};

class BitReader {
 public:
  BitReader(const uint8_t* in, size_t nbytes, BitOrder fill);
  // Takes `nbits` (0..32) bits; bits past the end of the buffer read as 0.
  uint32_t get(int nbits, BitOrder valueOrder);
  void skip(size_t nbits) { pos_ += nbits; }
  size_t bits() const { return pos_; }

 private:
  const uint8_t* in_;
  size_t nbytes_;
  BitOrder fill_;
  size_t pos_ = 0;
};

// ---------------------------------------------------------------------------
// CRC (the usual width/poly/init/refin/refout/xorout model)

struct CrcSpec {
  int width;        // 1 .. 32
  uint32_t poly;    // normal (MSB-first) form, without the x^width term
  uint32_t init;    // register before the first byte (unreflected)
  bool refin;       // bytes enter least significant bit first
  bool refout;      // the register is reflected before xorout
  uint32_t xorout;  // XORed into the result
};

// Common parameter sets, with their check values CRC("123456789").
namespace crc {
constexpr CrcSpec kCrc16Mcrf4xx{16, 0x1021, 0xFFFF, true, true, 0x0000};       // 0x6F91
constexpr CrcSpec kCrc16Kermit{16, 0x1021, 0x0000, true, true, 0x0000};        // 0x2189
constexpr CrcSpec kCrc16X25{16, 0x1021, 0xFFFF, true, true, 0xFFFF};           // 0x906E
constexpr CrcSpec kCrc16CcittFalse{16, 0x1021, 0xFFFF, false, false, 0x0000};  // 0x29B1
constexpr CrcSpec kCrc16Xmodem{16, 0x1021, 0x0000, false, false, 0x0000};      // 0x31C3
constexpr CrcSpec kCrc16Arc{16, 0x8005, 0x0000, true, true, 0x0000};           // 0xBB3D
constexpr CrcSpec kCrc32{32, 0x04C11DB7, 0xFFFFFFFF, true, true, 0xFFFFFFFF};  // 0xCBF43926
// Reflected, initial 0xFFFFFFFF, no final complement (the UBI header CRC).
constexpr CrcSpec kCrc32Jamcrc{32, 0x04C11DB7, 0xFFFFFFFF, true, true, 0};            // 0x340BC6D9
constexpr CrcSpec kCrc32Bzip2{32, 0x04C11DB7, 0xFFFFFFFF, false, false, 0xFFFFFFFF};  // 0xFC891918
constexpr CrcSpec kCrc32Mpeg2{32, 0x04C11DB7, 0xFFFFFFFF, false, false, 0};           // 0x0376E6E7
constexpr CrcSpec kCrc32Posix{32, 0x04C11DB7, 0, false, false, 0xFFFFFFFF};           // 0x765E7680
constexpr CrcSpec kCrc32C{32, 0x1EDC6F41, 0xFFFFFFFF, true, true, 0xFFFFFFFF};        // 0xE3069283
}  // namespace crc

class Crc {
 public:
  // Cheap after the first engine of the same width, polynomial and refin.
  explicit Crc(const CrcSpec& spec);

  // The whole computation.
  uint32_t compute(const uint8_t* data, size_t len) const;

  // Streaming: reg = begin(); reg = update(reg, ...)...; crc = finish(reg).
  // The register is kept in the engine's internal form (reflected for refin).
  uint32_t begin() const;
  uint32_t update(uint32_t reg, const uint8_t* data, size_t len) const;
  uint32_t finish(uint32_t reg) const;

  // The 256-entry byte table.  Reflected specs: entry i = register after 8
  // LSB-first steps from i (reflected polynomial).  Others: entry i = the
  // register after 8 MSB-first steps from i << (width - 8) (for width >= 8;
  // e.g. entry 1 of CRC-32/MPEG-2 is 0x04C11DB7).
  const uint32_t* table() const;
  const CrcSpec& spec() const { return spec_; }

  struct Tables;  // the byte tables of one (width, poly, refin), shared

 private:
  CrcSpec spec_;
  uint32_t mask_;
  // Eight bytes per step (slicing by 8).  Engines of the same width,
  // polynomial and input reflection share one set of tables, built once.
  std::shared_ptr<const Tables> tables_;
};

}  // namespace ecc
