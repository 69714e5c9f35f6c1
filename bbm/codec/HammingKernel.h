// Hamming-family kernel: the line and column parities that every
// single-error-correcting "parity pair" code of the spare areas is made of,
// from one pass over the data, and a table-driven packer that turns them into
// a code's exact bytes.
//
//   using namespace ecc::hamming;
//   const Sums s = Accumulate(data, 256, {Unit::Word16Le, 0});
//   const Stream st[2] = {StreamOf(s, Bits::Even), StreamOf(s, Bits::Odd)};
//   Pack(st, kMyCode, ecc);             // kMyCode: ByteSpec[6]
//
// Model.  The data is cut into n units (bytes, or 16-bit words with either
// byte first); unit u of the buffer has the index i = u XOR indexXor (0, 1
// or 3: pairs or groups of four counted in reverse, as a controller reading
// 16- or 32-bit words sees them).  A stream takes from every unit either all
// its bits or its even or odd bits (bit 2k or 2k + 1 becoming bit k).  Of a
// stream the codes need three things:
//   line    the XOR of the indices of the units of odd parity
//   parity  the parity of their number (= the parity of every bit)
//   column  the XOR of all units
// and every parity of the family follows from them:
//   Line1(k)  parity of the units whose index has bit k set     = bit k of line
//   Line0(k)  parity of the units whose index has bit k clear   = Line1(k) ^ parity
//   Col1(k)   parity, over all units, of the bits whose number has bit k set
//   Col0(k)   ... whose number has bit k clear (from column)
//   Cols(m)   parity of the column bits selected by mask m
//   Addr1(k)  parity of the bits whose bit address a = index * width + number
//   Addr0(k)  has bit k set / clear (Col for the low log2(width) bits of a,
//             Line above them)
// (Line1(k) is 0 and Line0(k) the parity for index bits no unit has.)
//
// Packing.  A code is a table of output bits, each naming one of these
// parities of stream 0 or 1, or a constant, optionally complemented; bytes
// are written out whole, so the result is the same on every machine.
//
// Everything is pure: no state, no allocation.  A call outside the kernel's
// range (more than 65536 units, an indexXor of 2 or above 3) is a programming
// error of the caller and throws std::invalid_argument.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ecc {
namespace hamming {

enum class Unit : uint8_t {
  Byte,      // one byte
  Word16Le,  // two bytes, the first the low byte of the word
  Word16Be,  // two bytes, the first the high byte of the word
};

struct Layout {
  Unit unit = Unit::Byte;
  uint8_t indexXor = 0;  // unit u of the buffer has index u ^ indexXor: 0, 1 or 3
};

constexpr int kMaxIndexBits = 16;  // up to 65536 units

// What one pass over the data gives.
struct Sums {
  int unitBits = 8;                      // 8 or 16
  uint32_t all = 0;                      // XOR of all units
  uint32_t withBit[kMaxIndexBits] = {};  // XOR of the units whose index has bit k set
};

// One pass over `units` units of data (units * bytes per unit bytes).
Sums Accumulate(const uint8_t* data, size_t units, Layout layout);

enum class Bits : uint8_t {
  All,   // every bit of the unit
  Even,  // bit 2k of the unit as bit k
  Odd,   // bit 2k + 1 of the unit as bit k
};

// The parities of one stream.
struct Stream {
  uint32_t line = 0;    // XOR of the indices of the units of odd parity
  unsigned parity = 0;  // parity of their number
  uint32_t column = 0;  // XOR of all units of the stream
  int bits = 8;         // width of the stream's units (4, 8 or 16)

  unsigned Line1(int k) const { return k < kMaxIndexBits ? (line >> k) & 1u : 0u; }
  unsigned Line0(int k) const { return Line1(k) ^ parity; }
  unsigned Cols(uint32_t mask) const;
  unsigned Col1(int k) const;
  unsigned Col0(int k) const { return Col1(k) ^ parity; }
  unsigned Addr1(int k) const;
  unsigned Addr0(int k) const { return Addr1(k) ^ parity; }
};

Stream StreamOf(const Sums& sums, Bits which = Bits::All);

// ---------------------------------------------------------------------------
// Code tables

struct Bit {
  enum Kind : uint8_t { Zero, One, Line1, Line0, Col1, Col0, Addr1, Addr0, Cols };
  Kind kind = Zero;
  uint8_t stream = 0;  // 0 or 1: which of the streams handed to Pack
  uint16_t arg = 0;    // k, or the column mask of Cols
  bool invert = false;

  constexpr Bit operator~() const { return Bit{kind, stream, arg, !invert}; }
};

// Named output bits: L1(3) = Line1(3) of stream 0, L1(3, 1) of stream 1, ...
constexpr Bit Z() { return Bit{Bit::Zero, 0, 0, false}; }
constexpr Bit O() { return Bit{Bit::One, 0, 0, false}; }
constexpr Bit L1(int k, int s = 0) { return Bit{Bit::Line1, uint8_t(s), uint16_t(k), false}; }
constexpr Bit L0(int k, int s = 0) { return Bit{Bit::Line0, uint8_t(s), uint16_t(k), false}; }
constexpr Bit C1(int k, int s = 0) { return Bit{Bit::Col1, uint8_t(s), uint16_t(k), false}; }
constexpr Bit C0(int k, int s = 0) { return Bit{Bit::Col0, uint8_t(s), uint16_t(k), false}; }
constexpr Bit A1(int k, int s = 0) { return Bit{Bit::Addr1, uint8_t(s), uint16_t(k), false}; }
constexpr Bit A0(int k, int s = 0) { return Bit{Bit::Addr0, uint8_t(s), uint16_t(k), false}; }
constexpr Bit CM(uint32_t mask, int s = 0) { return Bit{Bit::Cols, uint8_t(s), uint16_t(mask), false}; }

// One output byte; bit[j] is bit j (0 = least significant).
struct ByteSpec {
  Bit bit[8];
};
// A byte written as the Parts' tables list them, bit 7 first.
constexpr ByteSpec Msb(Bit b7, Bit b6, Bit b5, Bit b4, Bit b3, Bit b2, Bit b1, Bit b0) {
  return ByteSpec{{b0, b1, b2, b3, b4, b5, b6, b7}};
}
// A byte listed bit 0 first.
constexpr ByteSpec Lsb(Bit b0, Bit b1, Bit b2, Bit b3, Bit b4, Bit b5, Bit b6, Bit b7) {
  return ByteSpec{{b0, b1, b2, b3, b4, b5, b6, b7}};
}
// The byte with every bit complemented.
constexpr ByteSpec Not(ByteSpec b) {
  return ByteSpec{{~b.bit[0], ~b.bit[1], ~b.bit[2], ~b.bit[3], ~b.bit[4], ~b.bit[5], ~b.bit[6], ~b.bit[7]}};
}

// Every parity of one kind of a stream as the bits of one word (Line and
// Addr over the first 32 index or address bits), so that a table's bits are
// shifts.
struct Words {
  uint32_t of[Bit::Cols];
};
Words WordsOf(const Stream& s);

// One output bit.
inline unsigned Eval(const Stream* streams, const Words* words, const Bit& b) {
  unsigned bit;
  if (b.kind == Bit::Cols) {
    bit = streams[b.stream].Cols(b.arg);
  } else if (b.arg < 32) {
    bit = (words[b.stream & 1].of[b.kind] >> b.arg) & 1u;
  } else {  // beyond every index: no unit has the bit set
    const bool clear = b.kind == Bit::Line0 || b.kind == Bit::Col0 || b.kind == Bit::Addr0;
    bit = b.kind == Bit::One ? 1u : clear ? streams[b.stream].parity : 0u;
  }
  return bit ^ (b.invert ? 1u : 0u);
}

// Writes N bytes, byte j from spec[j], of streams[0] (and streams[1] where
// the table names stream 1).  Inline, so that a constant table becomes
// straight-line code.
template <size_t N>
inline void Pack(const Stream* streams, const ByteSpec (&spec)[N], uint8_t* out) {
  bool two = false;
  for (const ByteSpec& byte : spec)
    for (const Bit& b : byte.bit) two = two || b.stream != 0;
  const Words w[2] = {WordsOf(streams[0]), two ? WordsOf(streams[1]) : Words{}};
  for (size_t j = 0; j < N; ++j) {
    unsigned v = 0;
    for (int i = 0; i < 8; ++i) v |= Eval(streams, w, spec[j].bit[i]) << i;
    out[j] = uint8_t(v);
  }
}

// The bytes of Pack (up to four) as a little-endian number.
template <size_t N>
inline uint32_t PackWord(const Stream* streams, const ByteSpec (&spec)[N]) {
  static_assert(N <= 4, "PackWord packs up to four bytes");
  uint8_t bytes[N];
  Pack(streams, spec, bytes);
  uint32_t v = 0;
  for (size_t j = N; j-- > 0;) v = (v << 8) | bytes[j];
  return v;
}

}  // namespace hamming
}  // namespace ecc
