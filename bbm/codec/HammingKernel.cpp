// Hamming-family kernel: one pass over the data 64 bits at a time.
//
// Eight bytes are read as one little-endian word (the same value on every
// machine), so the units of the word sit in fixed lanes: eight byte lanes,
// or four 16-bit lanes (for big-endian words the two bytes of every lane are
// exchanged first).  Word j holds the units of index j * L + (p ^ indexXor),
// p the lane, L the lanes per word; as indexXor < L it only renames lanes.
// So the index bits below log2 L come from the lanes of the XOR of all words,
// and index bit log2 L + m from the XOR of the words whose number j has bit
// m set.  A partial last word is padded with zero units, which change no
// parity.
#include "bbm/codec/HammingKernel.h"

#include <stdexcept>

namespace ecc {
namespace hamming {

namespace {

inline uint64_t LoadLe64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

inline uint64_t SwapInLanes16(uint64_t v) {
  return ((v >> 8) & 0x00FF00FF00FF00FFull) | ((v & 0x00FF00FF00FF00FFull) << 8);
}

inline unsigned Parity32(uint32_t v) {
  v ^= v >> 16;
  v ^= v >> 8;
  v ^= v >> 4;
  return (0x6996u >> (v & 0xFu)) & 1u;
}

// XOR of the lanes of v.
inline uint32_t Fold(uint64_t v, int laneBits) {
  v ^= v >> 32;
  v ^= v >> 16;
  if (laneBits == 8) v ^= v >> 8;
  return uint32_t(v) & (laneBits == 8 ? 0xFFu : 0xFFFFu);
}

// Bit k of v moved to bit k / 2 for the bits k of the given parity.
uint32_t Compress(uint32_t v, int odd) {
  uint32_t r = 0;
  for (int k = 0; k < 8; ++k) r |= ((v >> (2 * k + odd)) & 1u) << k;
  return r;
}

int Log2(int bits) { return bits == 4 ? 2 : bits == 8 ? 3 : 4; }

// Bits whose number has bit k set, within a unit of `bits` bits.
uint32_t NumberMask(int k, int bits) {
  uint32_t m = 0;
  for (int b = 0; b < bits; ++b)
    if ((b >> k) & 1) m |= 1u << b;
  return m;
}

}  // namespace

Sums Accumulate(const uint8_t* data, size_t units, Layout layout) {
  const bool bytes = layout.unit == Unit::Byte;
  const int laneBits = bytes ? 8 : 16;
  const int lanes = 64 / laneBits;
  const int laneLog = bytes ? 3 : 2;
  const unsigned x = layout.indexXor;
  if (units > (size_t(1) << kMaxIndexBits) || !(x == 0 || x == 1 || x == 3))
    throw std::invalid_argument("hamming::Accumulate: units or index order out of range");

  const size_t unitBytes = bytes ? 1 : 2;
  const size_t words = (units + size_t(lanes) - 1) / size_t(lanes);
  int wordBits = 0;  // bits of the highest word number
  while (wordBits < kMaxIndexBits - laneLog && (size_t(1) << wordBits) < words) ++wordBits;
  uint64_t all = 0;
  uint64_t byWordBit[kMaxIndexBits] = {};
  for (size_t j = 0; j < words; ++j) {
    uint64_t w;
    const size_t first = j * size_t(lanes);
    if (first + size_t(lanes) <= units) {
      w = LoadLe64(data + first * unitBytes);
    } else {
      uint8_t tail[8] = {};
      for (size_t b = 0; b < (units - first) * unitBytes; ++b) tail[b] = data[first * unitBytes + b];
      w = LoadLe64(tail);
    }
    if (layout.unit == Unit::Word16Be) w = SwapInLanes16(w);
    all ^= w;
    for (int m = 0; m < wordBits; ++m) byWordBit[m] ^= w & (0 - uint64_t((j >> m) & 1u));
  }

  Sums s;
  s.unitBits = laneBits;
  s.all = Fold(all, laneBits);
  const uint64_t laneMask = bytes ? 0xFFull : 0xFFFFull;
  for (int k = 0; k < laneLog; ++k) {
    uint64_t sel = 0;
    for (int p = 0; p < lanes; ++p)
      if (((unsigned(p) ^ x) >> k) & 1u) sel |= laneMask << (p * laneBits);
    s.withBit[k] = Fold(all & sel, laneBits);
  }
  for (int m = 0; m < wordBits; ++m) s.withBit[laneLog + m] = Fold(byWordBit[m], laneBits);
  return s;
}

Stream StreamOf(const Sums& sums, Bits which) {
  Stream st;
  uint32_t mask;
  if (which == Bits::All) {
    mask = sums.unitBits == 8 ? 0xFFu : 0xFFFFu;
    st.bits = sums.unitBits;
    st.column = sums.all;
  } else {
    const int odd = which == Bits::Odd ? 1 : 0;
    mask = (sums.unitBits == 8 ? 0x55u : 0x5555u) << odd;
    st.bits = sums.unitBits / 2;
    st.column = Compress(sums.all, odd);
  }
  st.parity = Parity32(sums.all & mask);
  for (int k = 0; k < kMaxIndexBits; ++k) st.line |= Parity32(sums.withBit[k] & mask) << k;
  return st;
}

unsigned Stream::Cols(uint32_t mask) const { return Parity32(column & mask); }

unsigned Stream::Col1(int k) const { return Cols(NumberMask(k, bits)); }

unsigned Stream::Addr1(int k) const {
  const int low = Log2(bits);
  return k < low ? Col1(k) : Line1(k - low);
}

unsigned Eval(const Stream* streams, const Bit& b) {
  const Stream& s = streams[b.stream];
  unsigned v = 0;
  switch (b.kind) {
    case Bit::Zero: v = 0; break;
    case Bit::One: v = 1; break;
    case Bit::Line1: v = s.Line1(b.arg); break;
    case Bit::Line0: v = s.Line0(b.arg); break;
    case Bit::Col1: v = s.Col1(b.arg); break;
    case Bit::Col0: v = s.Col0(b.arg); break;
    case Bit::Addr1: v = s.Addr1(b.arg); break;
    case Bit::Addr0: v = s.Addr0(b.arg); break;
    case Bit::Cols: v = s.Cols(b.arg); break;
  }
  return v ^ (b.invert ? 1u : 0u);
}

void Pack(const Stream* streams, const ByteSpec* spec, size_t n, uint8_t* out) {
  for (size_t j = 0; j < n; ++j) {
    unsigned v = 0;
    for (int b = 0; b < 8; ++b) v |= Eval(streams, spec[j].bit[b]) << b;
    out[j] = uint8_t(v);
  }
}

uint32_t PackWord(const Stream* streams, const ByteSpec* spec, size_t n) {
  uint8_t bytes[4] = {};
  Pack(streams, spec, n < 4 ? n : 4, bytes);
  return uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 24);
}

}  // namespace hamming
}  // namespace ecc
