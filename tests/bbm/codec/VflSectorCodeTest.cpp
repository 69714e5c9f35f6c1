// The PocketMory 7-byte sector code against a bit-serial model of its
// definition (x^53 m(x) mod g(x), MSB first), the byte-wise register steps
// its format describes, and the format's known answer.
#include "bbm/codec/VflSectorCode.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint64_t kG = 0x3CF650C4FC8BFDull;  // x^53 + ... + 1
constexpr uint64_t kTop = 1ull << 53;

// The 53-bit remainder, bit i = coefficient of x^i, one message bit at a time.
uint64_t Serial(const Bytes& data) {
  uint64_t r = 0;  // x^52 .. x^0
  for (uint8_t byte : data)
    for (int k = 7; k >= 0; --k) {
      const uint64_t fb = ((r >> 52) & 1) ^ ((byte >> k) & 1);
      r = (r << 1) & (kTop - 1);
      if (fb) r ^= kG & (kTop - 1);
    }
  return r;
}

// The remainder left-aligned in 7 bytes, highest power first.
Bytes Packed(uint64_t r) {
  Bytes out(7);
  const uint64_t v = r << 3;  // 56 bits, the low 3 zero
  for (int i = 0; i < 7; ++i) out[size_t(i)] = uint8_t(v >> (8 * (6 - i)));
  return out;
}

// The format's byte-wise steps: t = code of (s0 ^ d), then the shift.
Bytes ByteWise(const Bytes& data) {
  Bytes s(7, 0);
  for (uint8_t d : data) {
    const Bytes t = Packed(Serial(Bytes{uint8_t(s[0] ^ d)}));
    for (int i = 0; i < 5; ++i) s[size_t(i)] = s[size_t(i + 1)] ^ t[size_t(i)];
    s[5] = uint8_t((s[6] & 0xF8) ^ t[5]);
    s[6] = t[6];
  }
  return s;
}

Bytes Code(const Bytes& data) {
  Bytes out(7);
  ecc::sector::Vfl53(data.data(), data.size(), out.data());
  return out;
}

}  // namespace

TEST(VflSectorCode, KnownAnswerOfAnErasedSector) {
  EXPECT_EQ(Code(Bytes(512, 0xFF)), (Bytes{0xd7, 0xec, 0x33, 0xc6, 0x69, 0x53, 0x80}));
  EXPECT_EQ(Code(Bytes(512, 0x00)), Bytes(7, 0));
}

TEST(VflSectorCode, MatchesTheBitSerialAndByteWiseModels) {
  std::mt19937 rng(53);
  for (size_t len : {1u, 7u, 44u, 84u, 512u}) {
    Bytes data(len);
    for (auto& b : data) b = uint8_t(rng());
    SCOPED_TRACE(len);
    EXPECT_EQ(Code(data), Packed(Serial(data)));
    EXPECT_EQ(Code(data), ByteWise(data));
  }
  // One bit set anywhere gives a different code.
  Bytes one(512, 0);
  one[300] = 0x10;
  EXPECT_EQ(Code(one), Packed(Serial(one)));
  EXPECT_NE(Code(one), Bytes(7, 0));
}
