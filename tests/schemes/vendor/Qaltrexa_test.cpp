// Scheme 174 on the scheme bench: replacements from the reserve area, the
// five table blocks on each socket's highest good blocks, the table pages
// byte for byte with their codes and markers, the mark table and the
// layout's errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/BadBlockMarkTable.h"
#include "bbm/codec/HammingCodes.h"
#include "schemes/vendor/BBMgr_Qaltrexa_NAND.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"

using namespace bbmtest;
using testsupport::ErrorOf;

namespace {

// 64 blocks, "BB: max allowed" 8: tables at logical 51..55, reserve 51..63.
Geometry Small8() { return Geometry::Tiny(64, 4, 8); }
Geometry Small16() { return Geometry{"small 1024+32 x16", 64, 4, 1024, 32, 16, 8, 0}; }

// The spare area of a table page 0 (or any table page without the marker).
std::vector<uint8_t> TableSpare(const Page& page, uint32_t main, bool wide, const char* marker) {
  std::vector<uint8_t> spare(page.size() - main, 0xFF);
  for (uint32_t c = 0; c < main / 512; c += wide ? 2 : 1) {
    uint8_t e[3], f[3];
    ecc::hamming::Hamming3Byte(page.data() + 512 * c, e, wide ? 2 : 1);
    if (!wide) {
      std::copy(e, e + 3, spare.begin() + 40 + 3 * c);
      continue;
    }
    ecc::hamming::Hamming3Byte(page.data() + 512 * (c + 1), f, 2);
    const uint8_t out[6] = {e[1], e[0], f[0], e[2], f[2], f[1]};
    std::copy(out, out + 6, spare.begin() + 40 + 3 * c);
  }
  if (marker) {
    spare[1] = 0x00;
    std::copy(marker, marker + 4, spare.end() - 4);
  }
  return spare;
}

TEST(Qaltrexa, Hamming3ByteKnownAnswers) {
  struct Row {
    uint32_t byte;
    uint8_t width;
    std::vector<uint8_t> ecc;
  };
  // clang-format off
  const Row rows[] = {{0, 1, {0xFF, 0x00, 0x0F}}, {1, 1, {0xF7, 0x08, 0x0F}}, {32, 1, {0xFF, 0x00, 0x1E}},
                      {1, 2, {0xFF, 0x00, 0x0F}}, {0, 2, {0xF7, 0x08, 0x0F}}};
  // clang-format on
  for (const Row& r : rows) {
    std::vector<uint8_t> d(512, 0);
    d[r.byte] = 0x01;
    uint8_t ecc[3];
    ecc::hamming::Hamming3Byte(d.data(), ecc, r.width);
    EXPECT_EQ(std::vector<uint8_t>(ecc, ecc + 3), r.ecc) << r.byte << " width " << int(r.width);
  }
  std::vector<uint8_t> z(512, 0);
  uint8_t ecc[3];
  ecc::hamming::Hamming3Byte(z.data(), ecc, 1);
  EXPECT_EQ(std::vector<uint8_t>(ecc, ecc + 3), std::vector<uint8_t>(3, 0));
  // Against the definition, bit by bit.
  const std::vector<uint8_t> r = testsupport::RandomBytes(512, 7);
  for (uint8_t width : {1, 2}) {
    uint8_t want[3] = {};
    for (uint32_t i = 0; i < 512; ++i)
      for (uint32_t bit = 0; bit < 8; ++bit) {
        if (!((r[i] >> bit) & 1u)) continue;
        const uint32_t a = 8 * (width == 2 ? i ^ 1 : i) + bit;
        for (int k = 0; k < 8; ++k) want[(a >> k) & 1u] ^= uint8_t(1u << k);
        for (int k = 0; k < 4; ++k) want[2] ^= uint8_t(1u << (k + 4 * ((a >> (8 + k)) & 1u)));
      }
    ecc::hamming::Hamming3Byte(r.data(), ecc, width);
    EXPECT_EQ(std::vector<uint8_t>(ecc, ecc + 3), std::vector<uint8_t>(want, want + 3)) << int(width);
  }
}

}  // namespace

// Parameter: the device width in bits.
class QaltrexaLayout : public ::testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(Widths, QaltrexaLayout, ::testing::Values(8, 16),
                         [](const ::testing::TestParamInfo<int>& i) {
                           return "x" + std::to_string(i.param);
                         });

TEST_P(QaltrexaLayout, ReplacesBadBlocksAndWritesTheTables) {
  const Geometry g = GetParam() == 16 ? Small16() : Small8();
  const bool wide = g.width_bits == 16;
  SchemeBench b(g, 64);
  b.Build(174);
  b.SetBadBlocks(0, {10, 20});
  b.SetBadBlocks(1, {62});
  b.SetBadBlocks(2, {3, 52});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  b.ExpectBlocksAt({{0, 10, 51}, {0, 20, 52}, {2, 3, 51}, {kEveryDut, 11, 11}, {1, 10, 10}});
  // Table blocks 51..55 (NFI, BBT main, mirror, BBM main, mirror) on the
  // highest good blocks.
  const uint32_t tables[3][5] = {{63, 62, 61, 60, 59}, {63, 61, 60, 59, 58}, {63, 62, 61, 60, 59}};
  const char* const markers[5] = {"fN0i", "bB0t", "t1Bb", "bB0m", "m1Bb"};
  const uint32_t main = g.main_bytes();
  for (int d = 0; d < 3; ++d) {
    for (uint32_t k = 0; k < 5; ++k) {
      SCOPED_TRACE("DUT " + std::to_string(d) + " table " + std::to_string(k));
      const Page* p0 = b.DevicePage(d, tables[d][k], 0);
      ASSERT_NE(p0, nullptr);
      const std::vector<uint8_t> spare(p0->begin() + main, p0->end());
      EXPECT_EQ(spare, TableSpare(*p0, main, wide, markers[k]));
      for (uint32_t p = 1; p < 4; ++p) {
        const Page* pg = b.DevicePage(d, tables[d][k], p);
        if (pg) {
          EXPECT_EQ(*pg, Page(g.page_bytes(), 0xFF)) << p;
        }
      }
    }
  }
  // DUT 0: BBT entries of 10 and 20, BBM entries 0 and 1 (replacements 51,
  // 52 = reserve start + 0, + 1).
  const Page& bbt = *b.DevicePage(0, 62, 0);
  const Page& bbm = *b.DevicePage(0, 60, 0);
  if (wide) {
    EXPECT_EQ(bbt[3], 0xCF);  // word 1, bits 4-5 (low byte second)
    EXPECT_EQ(bbt[4], 0xFC);  // word 2, bits 8-9
    EXPECT_EQ(std::vector<uint8_t>(bbm.begin() + 20, bbm.begin() + 22), (std::vector<uint8_t>{0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(bbm.begin() + 40, bbm.begin() + 42), (std::vector<uint8_t>{0, 1}));
  } else {
    EXPECT_EQ(bbt[2], 0xCF);
    EXPECT_EQ(bbt[5], 0xFC);
    EXPECT_EQ(std::vector<uint8_t>(bbm.begin() + 20, bbm.begin() + 22), (std::vector<uint8_t>{0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(bbm.begin() + 40, bbm.begin() + 42), (std::vector<uint8_t>{1, 0}));
  }
  size_t set = 0;
  for (uint32_t i = 0; i < main; ++i) set += bbt[i] != 0xFF;
  EXPECT_EQ(set, 2u);
  // DUT 2's bad reserve block 52 is in the BBT but keeps 0xFFFF in the BBM.
  const Page& bbm2 = *b.DevicePage(2, 60, 0);
  EXPECT_EQ(std::vector<uint8_t>(bbm2.begin() + 104, bbm2.begin() + 106), (std::vector<uint8_t>{0xFF, 0xFF}));
  EXPECT_EQ(std::vector<uint8_t>(bbm2.begin() + 6, bbm2.begin() + 8), (std::vector<uint8_t>{0, 0}));
  // The device's last M blocks are erased but never programmed from the image.
  for (uint32_t blk = 56; blk < 64; ++blk) {
    EXPECT_TRUE(b.host().BlockEnableGet(0, blk));
  }
  EXPECT_TRUE(b.Verify().empty());
}

TEST(Qaltrexa, MarkTable) {
  struct Row {
    Geometry g;
    uint32_t masks, valid, offset;
    std::vector<std::pair<uint32_t, uint16_t>> entries;  // besides entry 63 = END
  };
  const Row rows[] = {
      {Small8(), 0, 0, 0, {{0, SPECIAL_BBMARK_LOW_AND}}},
      {Small8(), 0, 1, 10, {{0, SPECIAL_BBMARK_LOW_AND}, {10, SPECIAL_BBMARK_LOW_AND}}},
      {Geometry::Small512(), 0, 0, 0, {{0, SPECIAL_BBMARK_LOW_AND}, {5, SPECIAL_BBMARK_LOW_AND}}},
      {Small16(), 0, 0, 0, {{0, SPECIAL_BBMARK_WORD_AND}}},
      {Small16(), 1, 1, 2, {{0, SPECIAL_BBMARK_LOW_AND}, {2, SPECIAL_BBMARK_LOW_AND}}},
      {Small16(), 2, 0, 0, {{0, SPECIAL_BBMARK_HIGH_AND}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.g.label) + " masks " + std::to_string(r.masks));
    SchemeBench b(r.g, r.g.dev_blocks > 64 ? 4 : r.g.dev_blocks);
    if (r.g.dev_blocks > 64) b.PadImage(r.g.dev_blocks);
    b.SetFeature("Bad Block Mark Masks", r.masks);
    b.SetFeature("Special BB Mark Valid", r.valid);
    b.SetFeature("Bad Block Marker Offset", r.offset);
    b.Build(174);
    ASSERT_TRUE(b.scheme()->HasSpecialBBmark());
    std::vector<uint16_t> want(64, 0);
    want[63] = SPECIAL_BBMARK_END;
    for (const auto& e : r.entries) want[e.first] = e.second;
    const uint16_t* t = b.scheme()->GetSpecialBBmark();
    EXPECT_EQ(std::vector<uint16_t>(t, t + 64), want);
  }
}

TEST(Qaltrexa, LayoutErrors) {
  struct Row {
    const char* label;
    Geometry g;
    uint32_t img;
    uint32_t offset;
    const char* msg;
  };
  const Row rows[] = {
      {"image short of the device", Small8(), 60, 0, "The image must span the device."},
      {"marker offset 63", Small8(), 64, 63, "Bad Block Marker Offset out of range."},
      {"marker offset 62", Small8(), 64, 62, nullptr},
      {"16-bit small pages", Geometry{"x16 256+8", 64, 4, 256, 8, 16, 8, 0}, 64, 0,
       "Pages of 512 bytes on a 16-bit device are not supported."},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    SchemeBench b(r.g, r.img);
    b.SetFeature("Special BB Mark Valid", 1);
    b.SetFeature("Bad Block Marker Offset", r.offset);
    const sim::HostException e = ErrorOf([&] { b.Build(174); });
    if (r.msg == nullptr) {
      EXPECT_EQ(e.code, 0u) << e.msg;
    } else {
      EXPECT_EQ(e.code, 553u);
      EXPECT_EQ(e.msg, r.msg);
    }
  }
  SchemeBench big(Geometry{"8200 blocks", 8200, 4, 2048, 64, 8, 80, 0}, 4);
  big.PadImage(8200);
  big.Build(174);
  const sim::HostException e = ErrorOf([&] { big.PowerUp(); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.msg, "BBM table is larger than one block");
}
