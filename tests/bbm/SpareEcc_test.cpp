// The spare-area ECC engines against the codes they stand for, and the
// layouts' placement and refusals.
#include "bbm/SpareEcc.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "bbm/BBMgr_ECC.h"

namespace {

// Keeps the low byte of each 32-bit generator output. The sequence of mt19937 is fixed by the
// standard, so a seed gives the same bytes on every platform and a failure repeats.
std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 g(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = uint8_t(g());
  return v;
}

// The buffer is sized from CodeBytes(), so a wrong code length shows up as unequal vectors. data
// must hold one whole step.
std::vector<uint8_t> Code(const SpareEccEngine& e, const uint8_t* data) {
  std::vector<uint8_t> c(e.CodeBytes());
  e.Compute(data, c.data());
  return c;
}

TEST(SpareEcc, HammingEnginesGiveTheHelpersCodes) {
  const auto d = RandomBytes(512, 7);
  uint8_t want[3];
  EccGen3(d.data(), false, want);
  EXPECT_EQ(Code(SpareEccHamming512(SpareEccHamming512::kEccGen3), d.data()),
            std::vector<uint8_t>(want, want + 3));
  std::vector<uint8_t> copy = d;
  EccGen_S(copy.data(), want);
  EXPECT_EQ(Code(SpareEccHamming512(SpareEccHamming512::kEccGen3Complement), d.data()),
            std::vector<uint8_t>(want, want + 3));
  make_ecc_512(copy.data(), want);
  EXPECT_EQ(Code(SpareEccHamming512(SpareEccHamming512::kMakeEcc512), d.data()),
            std::vector<uint8_t>(want, want + 3));
}

// BCH-8 over GF(2^13) as a big-endian number behind the data: the
// table-driven encoder's answer, and a codeword of the code.
TEST(SpareEcc, BchEngineIsACodewordOfTheCode) {
  // 13 * 8 = 104 parity bits fill the 13 code bytes exactly, so Right alignment adds no padding
  // here.
  const SpareEccBch bch({13,
                         0x201B,
                         8,
                         512,
                         13,
                         {},
                         {ecc::Packing::HighFirst, ecc::BitOrder::MsbFirst, ecc::Packing::Right, false}});
  EXPECT_EQ(bch.StepBytes(), 512u);
  EXPECT_EQ(bch.CodeBytes(), 13u);
  const auto d = RandomBytes(512, 11);
  const std::vector<uint8_t> code = Code(bch, d.data());
  std::vector<uint8_t> want(13);
  BRCM_bch(d.data(), want.data(), 13, 4096 + 104, 4096, 8, 512, 13);
  EXPECT_EQ(code, want);
  // c(x) = x^104 d(x) + r(x): zero at alpha^1 .. alpha^16.
  ecc::BinPoly c(4096 + 104, 0);
  // Bit j of byte i gets degree 4199 - (8i + 7 - j): bit 7 of byte 0 is x^4199 and bit 0 of byte
  // 511 is x^104, just above the parity.
  for (uint32_t i = 0; i < 512; ++i)
    for (int j = 0; j < 8; ++j) c[4096 + 104 - 1 - (8 * i + (7 - j))] = (d[i] >> j) & 1;
  // The parity is read as a big-endian number: bit 0 of byte 12 is x^0 and bit 7 of byte 0 is
  // x^103.
  for (int i = 0; i < 104; ++i) c[size_t(i)] = (code[size_t(12 - i / 8)] >> (i % 8)) & 1;
  const ecc::GaloisField f(13, 0x201B);
  for (int k = 1; k <= 16; ++k) EXPECT_EQ(ecc::poly_eval_binary(f, c, k), 0u) << k;
}

// Reed-Solomon with 4 roots over GF(2^10): the codeword of data symbols and
// the parity (highest first) vanishes at every root.
TEST(SpareEcc, ReedSolomonEngineIsACodewordOfTheCode) {
  // Four 10-bit symbols make 40 bits, hence the 5 code bytes.
  const SpareEccReedSolomon rs(
      {10, 0x409, 1, 1, 4, 512, 5, true, ecc::BitOrder::MsbFirst, ecc::BitOrder::MsbFirst});
  const auto d = RandomBytes(512, 3);
  const std::vector<uint8_t> code = Code(rs, d.data());
  ASSERT_EQ(code.size(), 5u);
  ecc::BitReader r(code.data(), code.size(), ecc::BitOrder::MsbFirst);
  // Each data byte becomes one 10-bit symbol with its top two bits zero.
  std::vector<uint16_t> word(d.begin(), d.end());
  for (int j = 0; j < 4; ++j) word.push_back(uint16_t(r.get(10, ecc::BitOrder::MsbFirst)));
  const ecc::ReedSolomon ref(10, 0x409, 1, 1, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ref.eval(word.data(), word.size(), ref.field().exp(1 + i)), 0u) << i;
}

TEST(SpareEcc, LayoutsPlaceEveryStepsCode) {
  const SpareEccHamming512 h(SpareEccHamming512::kEccGen3Complement);
  const auto main = RandomBytes(2048, 5);
  std::vector<uint8_t> codes[4];
  for (int s = 0; s < 4; ++s) codes[s] = Code(h, main.data() + 512 * s);
  // Entry k takes byte k % 3 of step k / 3. Step 0 runs downwards through 63, 62, 61, so a layout
  // that assumed rising offsets would fail.
  const uint16_t at[] = {63, 62, 61, 2, 3, 4, 10, 11, 12, 40, 41, 42};
  struct Case {
    const char* name;
    SpareEccLayout layout;
    std::vector<uint32_t> first_byte;  // spare offset of each step's first code byte
    uint32_t step_stride;              // between a step's code bytes
  };
  // Step s starts at 40 + 3s when packed and at 6 + 16s per step. Neither layout names a step
  // count, so the four steps come from 2048 / 512.
  const Case cases[] = {
      {"packed", SpareEccLayout::Packed(40), {40, 43, 46, 49}, 1},
      {"per step", SpareEccLayout::PerStep(6, 16), {6, 22, 38, 54}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> spare(64, 0xFF);
    ASSERT_TRUE(SpareEccFill(h, c.layout, main.data(), 2048, spare.data(), 64));
    size_t written = 0;
    for (int s = 0; s < 4; ++s)
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(spare[c.first_byte[size_t(s)] + i], codes[s][size_t(i)]) << s << "/" << i;
        ++written;
      }
    EXPECT_EQ(written, 12u);
  }
  std::vector<uint8_t> spare(64, 0xFF);
  ASSERT_TRUE(SpareEccFill(h, SpareEccLayout::At(at, 12), main.data(), 2048, spare.data(), 64));
  for (int k = 0; k < 12; ++k) EXPECT_EQ(spare[at[k]], codes[k / 3][size_t(k % 3)]) << k;
  EXPECT_EQ(spare[0], 0xFF);
  // Two steps only, from the layout.
  std::vector<uint8_t> two(64, 0xFF);
  // Two steps take bytes 0 to 5; a third would put its first code byte at 6.
  ASSERT_TRUE(SpareEccFill(h, SpareEccLayout::Packed(0, 2), main.data(), 2048, two.data(), 64));
  EXPECT_EQ(two[6], 0xFF);
}

TEST(SpareEcc, LayoutsThatDoNotFitWriteNothing) {
  const SpareEccHamming512 h(SpareEccHamming512::kEccGen3);
  const auto main = RandomBytes(2048, 9);
  const uint16_t shortList[] = {0, 1, 2};
  struct Case {
    const char* name;
    SpareEccLayout layout;
    uint32_t main_bytes, spare_bytes;
  };
  // Four steps need twelve code bytes: 53 + 12 = 65 overruns 64; the last per-step code starts at
  // 3 * 21 = 63 and runs past the end; five steps would need 2560 main bytes; three positions
  // serve one step.
  const Case cases[] = {
      {"past the spare area", SpareEccLayout::Packed(53), 2048, 64},
      {"per step past the spare area", SpareEccLayout::PerStep(0, 21), 2048, 64},
      {"more steps than the main area", SpareEccLayout::Packed(0, 5), 2048, 64},
      {"a position list too short", SpareEccLayout::At(shortList, 3), 2048, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole area is compared with its fill, so a layout refused after some codes were already
    // written fails too.
    std::vector<uint8_t> spare(64, 0xAB);
    EXPECT_FALSE(SpareEccFill(h, c.layout, main.data(), c.main_bytes, spare.data(), c.spare_bytes));
    EXPECT_EQ(spare, std::vector<uint8_t>(64, 0xAB));
  }
  // The exact fit passes.
  std::vector<uint8_t> spare(64, 0xAB);
  // 52 + 12 = 64 uses the last spare byte. With a stride of 20 the last code sits at 60 to 62, so
  // 63 bytes are enough.
  EXPECT_TRUE(SpareEccFill(h, SpareEccLayout::Packed(52), main.data(), 2048, spare.data(), 64));
  EXPECT_TRUE(SpareEccFill(h, SpareEccLayout::PerStep(0, 20), main.data(), 2048, spare.data(), 63));
}

}  // namespace
