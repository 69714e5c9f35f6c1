// The VEXA partition scheme (308): two copies of a table per socket in
// 540-byte chunks with the complemented 10-bit Reed-Solomon groups, on the
// highest good blocks; the QMP map; the geometry and layout refusals; a
// data block on a table block.
#include <gtest/gtest.h>

#include "bbm/codec/Rs10TableCode.h"
#include "schemes/parttable/BBMgr_VEXA_MPF_BBT2.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"
#include "tests/schemes/parttable/GmpfTestSupport.h"

using bbmtest::Geometry;
using bbmtest::Page;
using bbmtest::PartitionRow;
using bbmtest::SchemeBench;
using testsupport::ErrorOf;
using testsupport::FailuresOf;
using testsupport::Logged;
using testsupport::OneFailureOn;

namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> v) { return std::vector<uint8_t>(v.begin(), v.end()); }

// The table page from its layout: pairs of block b at b / 4 + 28 (b /
// 2048), each chunk's complemented group behind its 512 bytes, chunk 0's
// version, pattern, three 0xFF and their fixed group; 16-bit devices get
// the page swapped in pairs after the groups.
Page VexaPage(uint32_t pageBytes, uint32_t devBlocks, const std::set<uint32_t>& bad, bool mirror,
              bool wide = false) {
  Page p(pageBytes, 0xFF);
  for (uint32_t b : bad) {
    const uint32_t at = b / 4 + 28 * (b / 2048);
    p[at] = uint8_t(p[at] & ~(3u << (2 * (b % 4))));
  }
  const uint32_t chunks = devBlocks <= 2048 ? 1 : devBlocks / 2048;
  for (uint32_t c = 0; c < chunks; ++c) ecc::rs10::ComplementedGroup(&p[540 * c], 512, &p[540 * c + 512]);
  const std::vector<uint8_t> head = mirror ? Bytes({0x01, 0x31, 0x74, 0x62, 0x42, 0xFF, 0xFF, 0xFF, 0x1A,
                                                    0xBA, 0x08, 0x2F, 0xE9, 0x8E, 0x15, 0x84, 0x5E, 0xBD})
                                           : Bytes({0x01, 0x42, 0x62, 0x74, 0x30, 0xFF, 0xFF, 0xFF, 0x75,
                                                    0xC9, 0xE0, 0x4D, 0xCA, 0xB4, 0xEB, 0x39, 0x17, 0x93});
  std::copy(head.begin(), head.end(), p.begin() + 522);
  if (wide) gmpftest::Swap16(p);
  return p;
}

Geometry Big(uint32_t blocks) { return Geometry::Tiny(blocks, 2, 8); }

TEST(Vexa, TablePagesPerSocketOnTheHighestGoodBlocks) {
  SchemeBench b(Big(4096), 8);
  b.SetPartitions({{0, 39, 8}, {40, 4095, 2}});
  b.PadImage(4096);
  b.Build(308);
  // DUT 0: none; DUT 1: 1 and the mirror's usual block; DUT 2: 1, 2, 3, 5;
  // DUT 3: 2048 and the two top blocks.
  const std::set<uint32_t> bad[4] = {{}, {1, 4094}, {1, 2, 3, 5}, {2048, 4094, 4095}};
  gmpftest::SetBadPerDut(b, bad);
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  const uint32_t mainAt[4] = {4095, 4095, 4095, 4093}, mirrorAt[4] = {4094, 4093, 4094, 4092};
  gmpftest::ExpectTableCopies(b, mainAt, mirrorAt,
                              [&](int d, bool mirror) { return VexaPage(2112, 4096, bad[d], mirror); });
  // The known groups: block 1; blocks 1, 2, 3, 5; block 2048 in chunk 1.
  const Page& d1 = *b.DevicePage(1, 4095, 0);
  EXPECT_EQ(d1[0], 0xF3);
  EXPECT_EQ(std::vector<uint8_t>(d1.begin() + 512, d1.begin() + 522),
            Bytes({0xA5, 0x8E, 0x39, 0xCF, 0x43, 0x4E, 0x3B, 0xD8, 0xC2, 0x1B}));
  // Chunk 1 holds only the pair of 4094 (byte 1051).
  EXPECT_EQ(std::vector<uint8_t>(d1.begin() + 540, d1.begin() + 1051), std::vector<uint8_t>(511, 0xFF));
  EXPECT_EQ(d1[1051], 0xCF);
  const Page& d2 = *b.DevicePage(2, 4095, 0);
  EXPECT_EQ(std::vector<uint8_t>(d2.begin(), d2.begin() + 2), Bytes({0x03, 0xF3}));
  EXPECT_EQ(std::vector<uint8_t>(d2.begin() + 512, d2.begin() + 522),
            Bytes({0x94, 0xAB, 0xEA, 0xDB, 0x67, 0x79, 0xE2, 0x06, 0x8A, 0x8B}));
  EXPECT_EQ((*b.DevicePage(3, 4093, 0))[540], 0xFC);
  // Without bad blocks: erased but for bytes 522 .. 539.
  const Page& d0 = *b.DevicePage(0, 4095, 0);
  for (size_t i = 0; i < d0.size(); ++i)
    if (i < 522 || i >= 540) {
      ASSERT_EQ(d0[i], 0xFF) << i;
    }
  // Page 1 of the table blocks keeps the image's (erased) page.
  EXPECT_FALSE(b.Programmed(0, 4095, 1) && b.DevicePage(0, 4095, 1) != nullptr);
  EXPECT_TRUE(b.Verify().empty());
}

TEST(Vexa, SixteenBitDevicesSwapThePageAfterTheGroups) {
  SchemeBench b(gmpftest::Tiny16(), 64);
  b.SetPartitions({{0, 39, 8}, {40, 63, 2}});
  b.Build(308);
  b.SetBadBlocks(2, {9});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  EXPECT_EQ(*b.DevicePage(2, 63, 0), VexaPage(2112, 64, {9}, false, true));
  EXPECT_EQ(*b.DevicePage(2, 62, 0), VexaPage(2112, 64, {9}, true, true));
}

TEST(Vexa, PartitionMap) {
  SchemeBench b(Geometry::Tiny(64, 2, 8), 64);
  b.SetPartitions({{0, 9, 8}, {10, 29, 10}, {30, 61, 5}});
  b.Build(308);
  b.SetBadBlocks(0, {10, 11, 12});
  b.SetBadBlocks(1, {3, 4, 5});
  ASSERT_FALSE(b.PowerUp().stop);
  // Consecutive bad blocks are stepped over; a partition short of room is
  // reported and mapped all the same.
  EXPECT_EQ(b.Phys(0, 10), 13u);
  EXPECT_EQ(b.Phys(1, 3), 6u);
  EXPECT_EQ(b.Phys(1, 7), 10u);
  EXPECT_TRUE(Logged(b.host(), "Not enough blocks in partition 0 on SKT 3 \n"));
  ASSERT_TRUE(OneFailureOn(b.host(), AlgorithmTypes::DEV_OP_ACCESS, 0x2));
  // The gaps between the data are out of the program list, the table blocks in.
  for (uint32_t blk : {8u, 9u, 20u, 29u, 35u, 61u}) EXPECT_FALSE(b.host().BlockEnableGet(1, blk)) << blk;
  for (uint32_t blk : {0u, 7u, 10u, 19u, 30u, 34u, 62u, 63u})
    EXPECT_TRUE(b.host().BlockEnableGet(1, blk)) << blk;
  // The special-mark table: one entry per spare byte, the end code last.
  BadBlockMgr* s = b.scheme();
  ASSERT_TRUE(s->HasSpecialBBmark());
  EXPECT_EQ(s->GetSpecialBBmark()[0], 3);
  EXPECT_EQ(s->GetSpecialBBmark()[63], 15);
}

TEST(Vexa, ADataBlockOnATableBlockFailsTheSocket) {
  SchemeBench b(Geometry::Tiny(64, 2, 8), 64);
  b.SetPartitions({{0, 63, 62}});
  b.Build(308);
  b.SetBadBlocks(3, {63});
  ASSERT_FALSE(b.PowerUp().stop);
  // DUT 3's tables go to 62 and 61, where its logical block 61 lies.
  EXPECT_TRUE(Logged(b.host(), "BB-Table block 61 holds data of partition 0 on SKT 1 \n"));
  ASSERT_TRUE(OneFailureOn(b.host(), AlgorithmTypes::DEV_OP_ACCESS, 0x8));
}

TEST(Vexa, Refusals) {
  struct Case {
    const char* what;
    Geometry g;
    std::vector<PartitionRow> parts;
    std::vector<std::pair<std::string, uint32_t>> features;
    std::string msg;  // part of the message
  };
  const Geometry tiny = Geometry::Tiny(64, 2, 8);
  const std::vector<PartitionRow> ok = {{0, 39, 8}, {40, 63, 2}};
  // clang-format off
  const Case cases[] = {
      {"over 6144 blocks", Big(8192), ok, {}, "does not take 8192 blocks of 2048 + 64-byte pages"},
      {"not a multiple of 2048", Big(3000), ok, {}, "does not take 3000 blocks"},
      {"a page shorter than a chunk", gmpftest::Tiny512(), ok, {},
       "does not take 64 blocks of 512 + 16-byte pages"},
      {"partition 1 unused", tiny, {}, {}, "Partition 1 is not used"},
      {"overlap", tiny, {{0, 39, 8}, {30, 63, 2}}, {}, "Partition 2 overlaps"},
      {"length beyond the partition", tiny, {{0, 9, 11}}, {}, "Partition 1 length 11 exceeds its 10 blocks."},
      {"end beyond the device", tiny, {{0, 64, 8}}, {}, "Partition 1 ends beyond the device"},
      {"marker offset", tiny, ok, {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 200}},
       "Bad Block Marker Offset"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SchemeBench b(c.g, 4);
    b.SetPartitions(c.parts);
    for (const auto& f : c.features) b.SetFeature(f.first, f.second);
    const auto e = ErrorOf([&] { b.Build(308); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_NE(e.msg.find(c.msg), std::string::npos) << e.msg;
  }
}

TEST(Vexa, EncoderPieces) {
  // The products are the generator's coefficients times f.
  const ecc::ReedSolomon& rs = ecc::rs10::Code();
  uint16_t (*const products[8])(uint16_t) = {
      &BBMgr_VEXA_MPF_BBT2::s_x36_fig,  &BBMgr_VEXA_MPF_BBT2::s_x567_fig, &BBMgr_VEXA_MPF_BBT2::s_x403_fig,
      &BBMgr_VEXA_MPF_BBT2::s_x407_fig, &BBMgr_VEXA_MPF_BBT2::s_x607_fig, &BBMgr_VEXA_MPF_BBT2::s_x398_fig,
      &BBMgr_VEXA_MPF_BBT2::s_x385_fig, &BBMgr_VEXA_MPF_BBT2::s_x540_fig};
  for (int j = 0; j < 8; ++j) {
    EXPECT_EQ(products[j](1), rs.generator()[size_t(j)]) << j;
    EXPECT_EQ(products[j](0x155), rs.field().mul(0x155, rs.generator()[size_t(j)])) << j;
  }
  // encode_rs is the register the products describe: f = r7 ^ s, then
  // r7 = r6 ^ f g7, .., r0 = f g0.
  uint16_t msg[5] = {0x3FF, 0x001, 0x2AA, 0x000, 0x123};
  uint16_t r[8] = {}, want[8] = {};
  BBMgr_VEXA_MPF_BBT2::encode_rs(msg, 5, r);
  for (uint16_t sym : msg) {
    const uint16_t f = uint16_t(want[7] ^ sym);
    for (int j = 7; j > 0; --j) want[j] = uint16_t(want[j - 1] ^ products[j](f));
    want[0] = products[0](f);
  }
  EXPECT_EQ(std::vector<uint16_t>(r, r + 8), std::vector<uint16_t>(want, want + 8));
  uint8_t ecc[10];
  std::vector<uint8_t> zeros(512, 0);
  BBMgr_VEXA_MPF_BBT2::CalculateECC(ecc, zeros.data(), 512);
  EXPECT_EQ(std::vector<uint8_t>(ecc, ecc + 10),
            Bytes({0xAD, 0x8B, 0x78, 0xDA, 0x89, 0x58, 0xAB, 0x62, 0x27, 0x30}));
}

}  // namespace
