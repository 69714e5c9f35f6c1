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

#include "bbm/codec/BitOps.h"

namespace ecc {
namespace hamming {

namespace {

using bits::LoadLe64;

inline uint64_t SwapInLanes16(uint64_t v) {
  return ((v >> 8) & 0x00FF00FF00FF00FFull) | ((v & 0x00FF00FF00FF00FFull) << 8);
}

inline unsigned Parity32(uint32_t v) { return bits::Parity64(v); }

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
  static constexpr uint32_t kSet[4] = {0xAAAA, 0xCCCC, 0xF0F0, 0xFF00};
  return k < 4 ? kSet[k] & ((1u << bits) - 1u) : 0u;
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
  const bool swap = layout.unit == Unit::Word16Be;
  auto load = [&](size_t j) {
    const size_t first = j * size_t(lanes);
    uint64_t w;
    if (first + size_t(lanes) <= units) {
      w = LoadLe64(data + first * unitBytes);
    } else {
      uint8_t tail[8] = {};
      for (size_t b = 0; b < (units - first) * unitBytes; ++b) tail[b] = data[first * unitBytes + b];
      w = LoadLe64(tail);
    }
    return swap ? SwapInLanes16(w) : w;
  };
  // Groups of eight words: word bits 0..2 inside the group by fixed XORs,
  // the group number's bits by masks.
  size_t j = 0;
  for (; j + 8 <= words; j += 8) {
    const uint64_t w0 = load(j), w1 = load(j + 1), w2 = load(j + 2), w3 = load(j + 3);
    const uint64_t w4 = load(j + 4), w5 = load(j + 5), w6 = load(j + 6), w7 = load(j + 7);
    const uint64_t a = w1 ^ w3, b = w5 ^ w7, c = w2 ^ w3, d = w6 ^ w7, e = w4 ^ w5;
    const uint64_t hi = e ^ d;  // words 4..7
    const uint64_t g = w0 ^ w1 ^ c ^ hi;
    byWordBit[0] ^= a ^ b;
    byWordBit[1] ^= c ^ d;
    byWordBit[2] ^= hi;
    all ^= g;
    for (int m = 3; m < wordBits; ++m) byWordBit[m] ^= g & (0 - uint64_t((j >> m) & 1u));
  }
  for (; j < words; ++j) {
    const uint64_t w = load(j);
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

Words WordsOf(const Stream& s) {
  Words w{};
  const uint32_t all = s.parity ? 0xFFFFFFFFu : 0u;
  const int low = Log2(s.bits);
  uint32_t col1 = 0;
  for (int k = 0; k < low; ++k) col1 |= s.Col1(k) << k;
  w.of[Bit::One] = 0xFFFFFFFFu;
  w.of[Bit::Line1] = s.line;
  w.of[Bit::Line0] = s.line ^ all;
  w.of[Bit::Col1] = col1;
  w.of[Bit::Col0] = col1 ^ all;
  w.of[Bit::Addr1] = col1 | (s.line << low);
  w.of[Bit::Addr0] = w.of[Bit::Addr1] ^ all;
  return w;
}

}  // namespace hamming
}  // namespace ecc
