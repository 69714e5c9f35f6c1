// The skip schemes' list and spare codes against bit-serial models written
// from their definitions, and the known answers they come with.
#include "bbm/codec/SkipListCodes.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>
#include "tests/TestSupport.h"

namespace {

using testsupport::RandomLowBytes;

// ---- BCH-12 over GF(2^14): the generator from the minimal polynomials of
// alpha, alpha^3 .. alpha^23, and the shift-register division of the
// message's bits, the byte order reversed and each byte split from bit 7
// down, dividing from the last bit.

uint32_t GfMul(uint32_t a, uint32_t b) {
  uint32_t r = 0;
  for (; b != 0; b >>= 1, a <<= 1) {
    if (a & 0x4000) a ^= 0x4443;
    if (b & 1) r ^= a;
  }
  return r;
}

uint32_t GfPow(uint32_t e) {
  uint32_t r = 1;
  for (uint32_t i = 0; i < e % 16383; ++i) r = GfMul(r, 2);
  return r;
}

std::vector<int> Generator() {
  std::vector<uint32_t> g = {1};  // coefficients in GF(2^14), index = degree
  std::set<uint32_t> done;
  for (uint32_t e = 1; e <= 23; e += 2) {
    if (done.count(e)) continue;
    for (uint32_t c = e;; c = c * 2 % 16383) {  // the coset of e: multiply by (x - alpha^c)
      if (!done.insert(c).second) break;
      const uint32_t root = GfPow(c);
      std::vector<uint32_t> n(g.size() + 1, 0);
      for (size_t i = 0; i < g.size(); ++i) {
        n[i + 1] ^= g[i];
        n[i] ^= GfMul(g[i], root);
      }
      g = n;
    }
  }
  std::vector<int> bits;
  for (uint32_t c : g) {
    EXPECT_LE(c, 1u);  // a product of minimal polynomials is binary
    bits.push_back(int(c));
  }
  return bits;
}

void BchModel(const std::vector<int>& g, const uint8_t* msg, uint8_t* check) {
  const int r = int(g.size()) - 1;  // 168
  std::vector<int> data;            // iChangeToBch, then vByte2Bit
  for (int j = 0; j < 1033; ++j)
    for (int b = 7; b >= 0; --b) data.push_back((msg[1032 - j] >> b) & 1);
  std::vector<int> bb(size_t(r), 0);
  for (int i = int(data.size()) - 1; i >= 0; --i) {
    const int fb = data[size_t(i)] ^ bb[size_t(r - 1)];
    for (int j = r - 1; j > 0; --j) bb[size_t(j)] = bb[size_t(j - 1)] ^ (fb & g[size_t(j)]);
    bb[0] = fb & g[0];
  }
  for (int q = 0; q < 21; ++q) {
    check[q] = 0;
    for (int t = 0; t < 8; ++t) check[q] = uint8_t(check[q] | bb[size_t(167 - (8 * q + t))] << t);
  }
}

TEST(SkipListCodes, Bch12M14AgainstTheShiftRegister) {
  const std::vector<int> g = Generator();
  ASSERT_EQ(g.size(), 169u);
  std::vector<std::vector<uint8_t>> msgs = {std::vector<uint8_t>(1033, 0xFF), std::vector<uint8_t>(1033, 0),
                                            RandomLowBytes(1033, 1), RandomLowBytes(1033, 2)};
  msgs[1][0] = 0x01;  // the highest power alone
  for (size_t m = 0; m < msgs.size(); ++m) {
    uint8_t want[21], got[21];
    BchModel(g, msgs[m].data(), want);
    ecc::sector::Bch12M14Lsb(msgs[m].data(), got);
    EXPECT_EQ(std::vector<uint8_t>(got, got + 21), std::vector<uint8_t>(want, want + 21)) << "message " << m;
  }
  // The zero message has the zero code.
  const std::vector<uint8_t> zero(1033, 0);
  uint8_t got[21];
  ecc::sector::Bch12M14Lsb(zero.data(), got);
  EXPECT_EQ(std::vector<uint8_t>(got, got + 21), std::vector<uint8_t>(21, 0));
}

// ---- the storage layer's 256-byte code, bit by bit.

uint32_t StorageModel(const uint8_t* d) {
  uint32_t code = 0;
  for (uint32_t i = 0; i < 256; ++i)
    for (uint32_t j = 0; j < 8; ++j) {
      if (!((d[i] >> j) & 1u)) continue;
      code ^= (i & 1) ? 1u << 0 : 1u << 1;
      code ^= (i & 2) ? 1u << 2 : 1u << 3;
      for (uint32_t k = 2; k < 8; ++k) code ^= 1u << (2 * k + ((i >> k) & 1u));
      for (uint32_t k = 0; k < 3; ++k) code ^= 1u << (18 + 2 * k + ((j >> k) & 1u));
    }
  return ~code & 0xFCFFFFu;
}

TEST(SkipListCodes, StorageLayerEcc256) {
  std::vector<uint8_t> d(256, 0);
  EXPECT_EQ(ecc::hamming::StorageLayerEcc256(d.data()), 0xFCFFFFu);
  d[0] = 0x01;
  EXPECT_EQ(ecc::hamming::StorageLayerEcc256(d.data()), 0xA8AAA5u);
  EXPECT_EQ(StorageModel(d.data()), 0xA8AAA5u);
  const std::vector<uint8_t> ff(256, 0xFF);
  EXPECT_EQ(ecc::hamming::StorageLayerEcc256(ff.data()), 0xFCFFFFu);
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    const auto r = RandomLowBytes(256, seed);
    EXPECT_EQ(ecc::hamming::StorageLayerEcc256(r.data()), StorageModel(r.data())) << seed;
  }
  // Each single bit gives its own code.
  std::set<uint32_t> codes;
  for (uint32_t bit = 0; bit < 2048; ++bit) {
    std::vector<uint8_t> one(256, 0);
    one[bit / 8] = uint8_t(1u << (bit % 8));
    const uint32_t c = ecc::hamming::StorageLayerEcc256(one.data());
    ASSERT_EQ(c, StorageModel(one.data())) << bit;
    codes.insert(c);
  }
  EXPECT_EQ(codes.size(), 2048u);
}

// ---- the list page's CRC, literally: the MPEG-2 table built bit by bit,
// the register loaded with the complemented first word, the rest shifted in.

uint32_t CrcModel(const uint8_t* d, size_t len) {
  uint32_t t[256];
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t v = i << 24;
    for (int b = 0; b < 8; ++b) v = (v & 0x80000000u) ? (v << 1) ^ 0x04C11DB7u : v << 1;
    t[i] = v;
  }
  uint32_t r = ~(uint32_t(d[0]) << 24 | uint32_t(d[1]) << 16 | uint32_t(d[2]) << 8 | d[3]);
  for (size_t i = 4; i < len; ++i) r = ((r << 8) | d[i]) ^ t[r >> 24];
  return ~r;
}

TEST(SkipListCodes, Crc32Mpeg2Direct) {
  const uint8_t abcd[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(ecc::crc::Crc32Mpeg2Direct(abcd, 4), 0x61626364u);
  std::vector<uint8_t> page(2048, 0xFF);
  const uint8_t head[12] = {0xCE, 0xFA, 0xAD, 0xBA, 0, 0, 0, 0, 0xAF, 0xDE, 0xFE, 0xCA};
  std::copy(head, head + 12, page.begin());
  EXPECT_EQ(ecc::crc::Crc32Mpeg2Direct(page.data(), page.size()), 0xC56225A0u);
  EXPECT_EQ(CrcModel(page.data(), page.size()), 0xC56225A0u);
  for (size_t len : {5u, 7u, 512u, 4096u}) {
    const auto r = RandomLowBytes(len, uint32_t(len));
    EXPECT_EQ(ecc::crc::Crc32Mpeg2Direct(r.data(), len), CrcModel(r.data(), len)) << len;
  }
  EXPECT_THROW(ecc::crc::Crc32Mpeg2Direct(abcd, 3), std::invalid_argument);
}

}  // namespace
