// Sector codes of the partition schemes' pages against bit-serial models
// written from the codes' definitions (generator coefficients as the formats
// give them, not the toolkit's generator) and the formats' known answers.
#include "bbm/codec/SectorCodes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>
#include "tests/TestSupport.h"

namespace {

using testsupport::RandomLowBytes;

using Bytes = std::vector<uint8_t>;

Bytes Fill(size_t n, uint8_t v) { return Bytes(n, v); }

Bytes Hex(const std::string& s) {
  Bytes out;
  for (size_t i = 0; i < s.size(); i += 3) out.push_back(uint8_t(std::stoul(s.substr(i, 2), nullptr, 16)));
  return out;
}

// The bits of the generator's coefficients below its leading term, highest
// first, from bytes (the last `nbits` bits of the string of bytes).
std::vector<int> GenBits(const Bytes& g, int nbits) {
  std::vector<int> bits;
  const int total = int(g.size()) * 8;
  for (int i = total - nbits; i < total; ++i) bits.push_back((g[size_t(i / 8)] >> (7 - i % 8)) & 1);
  return bits;
}

// x^r m(x) mod g(x) bit by bit: register reg[0] = x^(r-1) .. reg[r-1] = x^0;
// message bits MSB first (or LSB first); result packed highest first from
// bit 7 (or from bit 0) of each byte, zero-filled.
Bytes SerialBch(const Bytes& data, const Bytes& gen, int r, bool lsbFirst, size_t outBytes) {
  const std::vector<int> g = GenBits(gen, r);
  std::vector<int> reg(size_t(r), 0);
  for (uint8_t byte : data) {
    for (int k = 0; k < 8; ++k) {
      const int bit = lsbFirst ? (byte >> k) & 1 : (byte >> (7 - k)) & 1;
      const int fb = bit ^ reg[0];
      for (int j = 0; j + 1 < r; ++j) reg[size_t(j)] = reg[size_t(j + 1)] ^ (fb & g[size_t(j)]);
      reg[size_t(r - 1)] = fb & g[size_t(r - 1)];
    }
  }
  Bytes out(outBytes, 0);
  for (int i = 0; i < r && size_t(i / 8) < outBytes; ++i)
    if (reg[size_t(i)]) out[size_t(i / 8)] |= uint8_t(lsbFirst ? 1 << (i % 8) : 0x80 >> (i % 8));
  return out;
}

// The reflected BCH-8 as its format describes the computation: a 4096-bit
// register holding the byte-reversed sector, shifted right one bit per step
// (bit 0 of each byte into bit 7 of the next), the constant XORed into its
// last 13 bytes when the bit shifted out is 1; the check bytes are the last
// 13 bytes, last first.
Bytes RegisterBch8Reflected(const Bytes& sector) {
  const Bytes c = Hex("C4 DF 23 A3 82 E1 C8 30 DE 07 28 9F A8");
  Bytes reg(sector.rbegin(), sector.rend());
  for (int step = 0; step < 4096; ++step) {
    const int out = reg.back() & 1;
    for (size_t i = reg.size(); i-- > 1;) reg[i] = uint8_t((reg[i] >> 1) | ((reg[i - 1] & 1) << 7));
    reg[0] = uint8_t(reg[0] >> 1);
    if (out)
      for (size_t i = 0; i < 13; ++i) reg[reg.size() - 13 + i] ^= c[i];
  }
  return Bytes(reg.rbegin(), reg.rbegin() + 13);
}

uint16_t SerialCrc16(const Bytes& d) {
  uint16_t crc = 0x4F4E;
  for (uint8_t byte : d)
    for (int k = 7; k >= 0; --k) {
      const bool fb = ((crc >> 15) & 1) != ((byte >> k) & 1);
      crc = uint16_t(crc << 1);
      if (fb) crc ^= 0x8005;
    }
  return crc;
}

uint32_t SerialCrc32Ubi(const Bytes& d) {
  uint32_t crc = 0xFFFFFFFFu;
  for (uint8_t byte : d) {
    crc ^= byte;
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return crc;
}

struct Code {
  const char* name;
  void (*fn)(const uint8_t*, uint8_t*);
  size_t data_bytes, check_bytes;
  const char* gen;  // generator coefficients below the leading term
  int r;
  bool lsb_first;
};

const Code kCodes[] = {
    {"Bch8M13", ecc::sector::Bch8M13, 512, 13, "15 F9 14 E0 7B 0C 13 87 41 C5 C4 FB 23", 104, false},
    {"Bch8M13Reflected", ecc::sector::Bch8M13Reflected, 512, 13, "15 F9 14 E0 7B 0C 13 87 41 C5 C4 FB 23",
     104, true},
    {"Bch4M13", ecc::sector::Bch4M13, 512, 8, "03 81 A1 0B DA 2D 8F", 52, false},
    {"Bch4M14", ecc::sector::Bch4M14, 521, 7, "B9 8B 3A 06 37 5B 75", 56, false},
};

Bytes Encode(const Code& c, const Bytes& data) {
  Bytes out(c.check_bytes, 0xAA);
  c.fn(data.data(), out.data());
  return out;
}

}  // namespace

TEST(SectorCodes, KnownAnswers) {
  Bytes bit0of511 = Fill(512, 0);
  bit0of511[511] = 0x01;
  Bytes zolta = Fill(521, 0xFF);
  std::memset(zolta.data(), 0, 512);
  struct Case {
    const Code& code;
    Bytes data;
    const char* check;
  } cases[] = {
      {kCodes[0], Fill(512, 0xFF), "10 AE D1 F6 12 6C 65 3D 68 86 1A DB 4A"},
      {kCodes[0], Fill(512, 0x00), "00 00 00 00 00 00 00 00 00 00 00 00 00"},
      {kCodes[1], Fill(512, 0xFF), "08 75 8B 6F 48 36 A6 BC 16 61 58 DB 52"},
      {kCodes[1], Fill(512, 0x00), "00 00 00 00 00 00 00 00 00 00 00 00 00"},
      {kCodes[2], Fill(512, 0xFF), "E6 AB A8 AE 6F 98 90 00"},
      {kCodes[2], Fill(512, 0x00), "00 00 00 00 00 00 00 00"},
      {kCodes[2], bit0of511, "38 1A 10 BD A2 D8 F0 00"},
      {kCodes[3], zolta, "EE 94 23 4B A3 78 19"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Encode(c.code, c.data), Hex(c.check)) << c.code.name << " " << c.check;
}

TEST(SectorCodes, MatchBitSerialModelsOnRandomSectors) {
  for (const Code& c : kCodes) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
      const Bytes data = RandomLowBytes(c.data_bytes, seed * 77 + uint32_t(c.r));
      ASSERT_EQ(Encode(c, data), SerialBch(data, Hex(c.gen), c.r, c.lsb_first, c.check_bytes))
          << c.name << " seed " << seed;
    }
    // Every single-bit message at a few positions: the generator's multiples.
    for (size_t byte : {size_t(0), size_t(1), c.data_bytes / 2, c.data_bytes - 1})
      for (int bit = 0; bit < 8; ++bit) {
        Bytes data = Fill(c.data_bytes, 0);
        data[byte] = uint8_t(1 << bit);
        ASSERT_EQ(Encode(c, data), SerialBch(data, Hex(c.gen), c.r, c.lsb_first, c.check_bytes))
            << c.name << " byte " << byte << " bit " << bit;
      }
  }
}

TEST(SectorCodes, ReflectedBch8IsTheFormatsShiftRegister) {
  for (uint32_t seed : {3u, 4u, 5u}) {
    const Bytes data = RandomLowBytes(512, seed);
    EXPECT_EQ(Encode(kCodes[1], data), RegisterBch8Reflected(data)) << seed;
  }
  EXPECT_EQ(RegisterBch8Reflected(Fill(512, 0xFF)), Hex("08 75 8B 6F 48 36 A6 BC 16 61 58 DB 52"));
}

TEST(SectorCodes, HeaderCrcs) {
  const Bytes abc = {'a', 'b', 'c'};
  EXPECT_EQ(ecc::sector::Crc16Header(abc.data(), 3), 0x6B11);
  const Bytes list = Hex("BA DD B1 0C 00 00");
  EXPECT_EQ(ecc::sector::Crc16Header(list.data(), 6), 0xF734);
  const Bytes ec = Hex("55 42 49 23 01 00 00 00 00 00 00 00 00 00 00 00 00 00 08 00 00 00 10 00 12 34 56 78");
  Bytes hdr(60, 0);
  std::copy(ec.begin(), ec.end(), hdr.begin());
  EXPECT_EQ(ecc::sector::Crc32Ubi(hdr.data(), 60), 0xF0EF3182u);
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    const Bytes d = RandomLowBytes(100 + seed * 37, seed);
    EXPECT_EQ(ecc::sector::Crc16Header(d.data(), uint32_t(d.size())), SerialCrc16(d));
    EXPECT_EQ(ecc::sector::Crc32Ubi(d.data(), uint32_t(d.size())), SerialCrc32Ubi(d));
  }
}
