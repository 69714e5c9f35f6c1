// The DaVinci members of the partition family: 318 writes its table page
// on the image's own page with the 10-bit Reed-Solomon group of every row;
// 284 has no table, lays its first two partitions one to one and leaves a
// socket's bad block below the kernel block unprogrammed.  Pages byte for
// byte, lines, maps, refusals; and the thin field and code classes.
#include <gtest/gtest.h>

#include "bbm/codec/Rs10TableCode.h"
#include "schemes/parttable/BBMgr_MPF_DaVinci.h"
#include "schemes/parttable/BBMgr_MPF_DaVinci_BBT.h"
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

namespace {

const std::vector<PartitionRow> kTiny = {{0, 29, 20}, {30, 59, 25}, {60, 63, 2}};

// 318's table page worked out from its layout: the image page, the pairs
// of `bad` cleared, on 16-bit devices swapped in pairs, then the group of
// row r at 2054 + 16 r.
Page DaVinciTable(Page p, const std::set<uint32_t>& bad, bool wide = false) {
  for (uint32_t b : bad) p[b / 4] = uint8_t(p[b / 4] & ~(3u << (2 * (b % 4))));
  if (wide) gmpftest::Swap16(p);
  for (uint32_t r = 0; r < 4; ++r) ecc::rs10::RowGroup(&p[512 * r], 512, &p[2054 + 16 * r]);
  return p;
}

Page ImagePageOf(SchemeBench& b, uint32_t blk, uint32_t page) {
  const uint8_t* p = b.ImagePage(blk, page);
  return Page(p, p + b.geo().page_bytes());
}

TEST(DaVinciBbt, TablePageOnTheImagePagePerSocket) {
  for (const Geometry& g : {gmpftest::Tiny2048(), gmpftest::Tiny16()}) {
    SCOPED_TRACE(g.label);
    const bool wide = g.width_bits == 16;
    SchemeBench b(g, 64);
    b.SetPartitions(kTiny);
    b.SetFeature("Debug Messages in Eventlog", 0);
    // Page 0 of the main table's block is erased in the image; the mirror's
    // keeps the bench's pattern.
    std::fill(b.ImagePage(63, 0), b.ImagePage(63, 0) + g.page_bytes(), 0xFF);
    b.Build(318);
    // DUT 0: bad block 5; DUT 1: the main table's block; DUT 3: 61.
    const std::set<uint32_t> bad[4] = {{5}, {63}, {}, {61}};
    gmpftest::SetBadPerDut(b, bad);
    ASSERT_FALSE(b.PowerUp().stop);
    b.Program();
    const uint32_t mainAt[4] = {63, 62, 63, 63}, mirrorAt[4] = {62, 61, 62, 62};
    gmpftest::ExpectTableCopies(b, mainAt, mirrorAt, [&](int d, bool mirror) {
      return DaVinciTable(ImagePageOf(b, mirror ? 62 : 63, 0), bad[d], wide);
    });
    for (int d = 0; d < 4; ++d) b.ExpectPageIsImage(d, mainAt[d], 1, 63, 1);
    EXPECT_TRUE(b.Verify().empty());
    if (wide) continue;
    // An erased image page and no bad blocks: the page stays erased but for
    // the four groups of an erased row.
    const std::vector<uint8_t> ffGroup = {0x3F, 0x27, 0x56, 0xF5, 0x29, 0xD8, 0x61, 0xD9, 0x9D, 0x14};
    Page want(2112, 0xFF);
    for (uint32_t at : {2054u, 2070u, 2086u, 2102u})
      std::copy(ffGroup.begin(), ffGroup.end(), want.begin() + at);
    EXPECT_EQ(*b.DevicePage(2, 63, 0), want);
    // Bad block 5: byte 1 loses bits 2 and 3 on DUT 0 only.
    EXPECT_EQ((*b.DevicePage(0, 63, 0))[1], 0xF3);
    EXPECT_EQ((*b.DevicePage(3, 63, 0))[1], 0xFF);
  }
}

TEST(DaVinciBbt, BbtEnabledKeepsTheImagePage) {
  SchemeBench b(gmpftest::Tiny2048(), 64);
  // With "BBT Enabled" the last partition is enabled from its start.
  b.SetPartitions({{0, 29, 20}, {30, 59, 25}, {60, 63, 4}});
  b.SetFeature("BBT Enabled", 1);
  b.Build(318);
  b.SetBadBlocks(0, {5});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  for (uint32_t blk : {62u, 63u}) b.ExpectPageIsImage(0, blk, 0, blk, 0);
  EXPECT_TRUE(Logged(b.host(), "PageDataGet Blk:63 P:0 S:2112 BBT-enabled? 1"));
}

TEST(DaVinciBbt, LinesByDebugLevel) {
  for (uint32_t level : {0u, 1u}) {
    SCOPED_TRACE(level);
    SchemeBench b(gmpftest::Tiny2048(), 64);
    b.SetPartitions(kTiny);
    b.SetFeature("Debug Messages in Eventlog", level);
    std::fill(b.ImagePage(63, 0), b.ImagePage(63, 0) + 2112, 0xFF);
    b.Build(318);
    b.SetBadBlocks(0, {5});
    ASSERT_FALSE(b.PowerUp().stop);
    b.Program();
    EXPECT_TRUE(b.LogHas("BBMgr_MPF_DaVinci_BBT was built on "));
    EXPECT_TRUE(b.LogHas("    Bbt-P?:0 dbg:" + std::to_string(level) + "\n"));
    EXPECT_TRUE(Logged(b.host(), "PageDataGet Blk:63 P:0 S:2112 BBT-enabled? 0"));
    const bool on = level != 0;
    EXPECT_EQ(Logged(b.host(), "Skt P StartB EndB Size BB"), on);
    EXPECT_EQ(Logged(b.host(), "Dut: 4 Tbl:1: Adding B.Blk#    5 loc:   1 dat:f3  1"), on);
    EXPECT_EQ(Logged(b.host(), "ecc-tbl0 Check Dut: 2 Row: 0  3F 27 56 F5 29 D8 61 D9 9D 14"), on);
    EXPECT_EQ(b.LogHas("Added BB-TABLE in image.bin 63 0 "), on);
  }
}

TEST(DaVinciBbt, RefusesOtherPagesAndFailsItsOwnScanStyle) {
  {
    SchemeBench b(gmpftest::Tiny512(), 4);
    b.SetPartitions(kTiny);
    const auto e = ErrorOf([&] { b.Build(318); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_NE(e.msg.find("BBMgr_MPF_DaVinci_BBT does not take 64 blocks of 512 + 16-byte pages"),
              std::string::npos)
        << e.msg;
  }
  // "bad block detection" 1: the table style reads nothing and every
  // power-up fails; the same for 284.
  for (uint32_t id : {318u, 284u}) {
    SchemeBench b(gmpftest::Tiny2048(), 4);
    b.SetPartitions(kTiny);
    b.SetFeature("bad block detection", 1);
    b.Build(id);
    const auto e = ErrorOf([&] { b.PowerUp(); });
    EXPECT_EQ(e.code, 553u) << id;
  }
}

TEST(DaVinciBbt, ThinFieldAndCodeClasses) {
  const BinaryGaloisField f;
  EXPECT_EQ(f.Polynomial(), 0x409u);
  EXPECT_EQ(BinaryGaloisField::kPrimitivePolynomials[10], 0x409u);
  EXPECT_EQ(f.Size(), 1024u);
  EXPECT_EQ(f.AlphaFromIndex(1023).Value(), 1);
  EXPECT_EQ(f.AlphaFromIndex(10).Value(), 0x009);
  EXPECT_EQ(f.Multiply(0x200, 2).Value(), 0x009);  // x^9 * x = x^10 = x^3 + 1
  EXPECT_EQ(BinaryGaloisFieldElement::Order(0), 0);
  EXPECT_EQ(BinaryGaloisFieldElement::Order(1), 0);
  EXPECT_EQ(BinaryGaloisFieldElement::Order(0x409), 10);
  EXPECT_EQ(BinaryGaloisFieldElement::Order(int32_t(0x80000000u)), 31);
  const ReedSolomonECC rs;
  EXPECT_EQ(rs.n(), 520);
  EXPECT_EQ(rs.k(), 512);
  EXPECT_EQ(rs.t(), 4);
  EXPECT_EQ(rs.Generator(0).Value(), 0x344);
  EXPECT_EQ(rs.Generator(8).Value(), 1);

  // SolomonECC: an erased row gives ten 0xFF bytes; otherwise symbol k is
  // the coefficient of x^(8 + k), the reverse of the byte row.
  std::vector<int> sym(512, 0x1FF);
  uint8_t e[10];
  SolomonECC(sym.data(), e);
  EXPECT_EQ(std::vector<uint8_t>(e, e + 10), std::vector<uint8_t>(10, 0xFF));
  std::vector<uint8_t> row(512, 0);
  row[0] = 0x01;  // the highest power of a byte row
  std::fill(sym.begin(), sym.end(), 0);
  sym[511] = 0x01;
  uint8_t want[10];
  BBMgr_MPF_DaVinci_BBT::Compute512_ReedSolomon(row.data(), want);
  SolomonECC(sym.data(), e);
  EXPECT_EQ(std::vector<uint8_t>(e, e + 10), std::vector<uint8_t>(want, want + 10));

  // co: ten bits a value from bit 0; an incomplete last byte is not written.
  int v[3] = {0x3FF, 0x001, 0x2AA};
  uint8_t out[4] = {0x11, 0x22, 0x33, 0x44};
  co(v, out, 3);
  EXPECT_EQ(out[0], 0xFF);
  EXPECT_EQ(out[1], 0x07);  // bits 8, 9 of 0x3FF, then bit 0 of 0x001
  EXPECT_EQ(out[2], 0xA0);  // 0x2AA's bits 0 .. 3 in bits 4 .. 7
  EXPECT_EQ(out[3], 0x44);
}

// ---- 284 ----

const std::vector<PartitionRow> kKernel = {{0, 19, 20}, {20, 39, 20}, {40, 63, 20}};

void SignBlock1(SchemeBench& b) {
  uint8_t* p = b.ImagePage(1, 0);
  p[1] = 0xED, p[2] = 0xAC, p[3] = 0xA1;
}

TEST(DaVinci, KernelBlockRules) {
  SchemeBench b(gmpftest::Tiny2048(), 64);
  b.SetPartitions(kKernel);
  b.SetFeature("Kernel Block #", 30);
  SignBlock1(b);
  b.Build(284);
  // DUT 1: 7 in partition 1 below the kernel block; DUT 2: 33 in partition
  // 2 at or above it; DUT 3: 45 in partition 3.
  b.SetBadBlocks(1, {7});
  b.SetBadBlocks(2, {33});
  b.SetBadBlocks(3, {45});
  ASSERT_FALSE(b.PowerUp().stop);
  uint8_t* bufs[4];
  BadBlockMgr::DATA_MODE_E mode;
  ImagePageInfo info{};
  info.beg_data_p = b.image().data();
  info.end_data_p = b.image().data() + b.image().size() - 1;
  info.num_sectors = 64;
  b.scheme()->PageDataGet(7, 0, mode, bufs, info);
  EXPECT_EQ(mode, BadBlockMgr::DM_SOCKET_BUFFERS);
  EXPECT_EQ(bufs[1], nullptr);
  EXPECT_EQ(bufs[0], b.ImagePage(7, 0));
  b.Program();
  // One to one in partitions 1 and 2, the skip walk in partition 3.
  for (int d = 0; d < 4; ++d) {
    EXPECT_EQ(b.Phys(d, 8), 8u);
    EXPECT_EQ(b.Phys(d, 33), 33u);
  }
  EXPECT_EQ(b.Phys(3, 45), 46u);
  EXPECT_EQ(b.Phys(2, 45), 45u);
  EXPECT_FALSE(b.Programmed(1, 7, 0));
  EXPECT_FALSE(b.Programmed(1, 7, 3));
  b.ExpectPageIsImage(0, 7, 0, 7, 0);
  b.ExpectPageIsImage(2, 33, 2, 33, 2);  // above the kernel block: programmed
  b.ExpectPageIsImage(3, 46, 0, 45, 0);
  // Verify meets only the factory marks of DUT 2's bad block 33, which the
  // image was programmed over.
  for (const auto& f : b.Verify())
    EXPECT_TRUE(f.dut == 2 && f.phys_blk == 33 && f.byte == 2048 && f.page < 2)
        << "DUT " << f.dut << " block " << f.phys_blk << " page " << f.page << " byte " << f.byte;
  EXPECT_TRUE(Logged(b.host(), "Device bad block igored DUT 3 block#: 7"));
  EXPECT_TRUE(b.LogHas("BBMgr_MPF_DaVinci was built on "));
  EXPECT_TRUE(b.LogHas("    Bbt-P?:30 dbg:1\n"));
  EXPECT_TRUE(Logged(b.host(), "Skt P StartB EndB Size BB"));
  EXPECT_TRUE(b.scheme()->BBMDisturbBlankCheck());
  EXPECT_EQ(b.scheme()->GetNumBlocksPreProg(), 0u);
}

TEST(DaVinci, KernelBlockDefaultsTo50) {
  SchemeBench b(gmpftest::Tiny2048(), 64);
  b.SetPartitions(kKernel);
  SignBlock1(b);
  b.Build(284);
  EXPECT_TRUE(b.LogHas("    Bbt-P?:50 dbg:1\n"));
  b.SetBadBlocks(0, {33});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  EXPECT_FALSE(b.Programmed(0, 33, 0));
}

TEST(DaVinci, BootSignature) {
  struct Case {
    uint8_t b1, b2, b3;
    bool passes;
  };
  for (const Case& c : {Case{0xED, 0xAC, 0xA1, true}, Case{0x12, 0x34, 0x56, false},
                        Case{0xED, 0xAC, 0x00, false}, Case{0xED, 0x00, 0xA1, false}}) {
    SchemeBench b(gmpftest::Tiny2048(), 8);
    b.SetPartitions({{0, 19, 8}});
    uint8_t* p = b.ImagePage(1, 0);
    p[1] = c.b1, p[2] = c.b2, p[3] = c.b3, p[4] = 0x9A;
    b.Build(284);
    ASSERT_FALSE(b.PowerUp().stop);
    const auto e = ErrorOf([&] { b.Program(); });
    if (c.passes) {
      EXPECT_EQ(e.code, 0u);
      continue;
    }
    EXPECT_EQ(e.code, 552u);
    EXPECT_EQ(e.msg, "Signature missing in image.");
    char line[80];
    std::snprintf(line, sizeof line, "Image does not have proper Signature- %2X %2X %2X 9A!", c.b1, c.b2,
                  c.b3);
    EXPECT_TRUE(Logged(b.host(), line)) << line;
  }
  // The blank check asks page 0 through a window of erased pages of its
  // own: no signature is looked for there.
  SchemeBench b(gmpftest::Tiny2048(), 8);
  b.SetPartitions({{0, 19, 8}});
  b.Build(284);
  ASSERT_FALSE(b.PowerUp().stop);
  std::vector<uint8_t> window(2 * 2112, 0xFF);
  ImagePageInfo info{};
  info.beg_data_p = window.data();
  info.end_data_p = window.data() + window.size() - 1;
  info.start_sector = 1;
  info.num_sectors = 1;
  info.img_offset_lo = 1 * 4 * 2112;
  b.host().current_op = 1;
  BadBlockMgr::DATA_MODE_E mode;
  uint8_t* bufs[4];
  EXPECT_EQ(ErrorOf([&] { b.scheme()->PageDataGet(1, 0, mode, bufs, info); }).code, 0u);
  b.host().current_op = 3;
  EXPECT_EQ(ErrorOf([&] { b.scheme()->PageDataGet(1, 0, mode, bufs, info); }).code, 552u);
}

TEST(DaVinci, FirstTwoPartitionsFailOnlyWhenEveryBlockIsBad) {
  for (uint32_t count : {9u, 10u}) {
    SCOPED_TRACE(count);
    SchemeBench b(bbmtest::Geometry::Tiny(64, 4, 16), 64);
    b.SetPartitions({{1, 10, 10}, {11, 20, 4}, {21, 63, 10}});
    b.SetFeature("Debug Messages in Eventlog", 2);
    SignBlock1(b);
    b.Build(284);
    std::vector<uint32_t> bad;
    for (uint32_t k = 1; k <= count; ++k) bad.push_back(k);
    b.SetBadBlocks(0, bad);
    ASSERT_FALSE(b.PowerUp().stop);
    EXPECT_EQ(Logged(b.host(), "Not enough good blocks in partition 0 on DUT4 \n"), count == 10);
    EXPECT_EQ(FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS).size(), count == 10 ? 1u : 0u);
    EXPECT_EQ(b.Phys(0, 5), 5u);
    // Level 2: every bad block of the first partitions posted, and the ones
    // mapped to themselves.
    EXPECT_TRUE(Logged(b.host(), "BB found & ignored for Skt: 4 P: 0 i:1 LogB:    1 Map2:    1 EndP:   10"));
    EXPECT_TRUE(Logged(b.host(), "SKT:4, Blocks mapped 3 --> Not used"));
  }
  // The third partition fails as in the family; level 1 posts neither line.
  SchemeBench b(bbmtest::Geometry::Tiny(64, 4, 16), 64);
  b.SetPartitions({{0, 9, 10}, {10, 19, 4}, {20, 29, 8}});
  SignBlock1(b);
  b.Build(284);
  b.SetBadBlocks(1, {3, 21, 22, 23});
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_TRUE(Logged(b.host(), "Not enough blocks in partition 2 on DUT3 \n"));
  EXPECT_FALSE(b.LogHas("BB found & ignored"));
  EXPECT_FALSE(b.LogHas("Not used"));
  EXPECT_TRUE(Logged(b.host(), "SKT:3, Blocks mapped 21 --> 24"));
}

}  // namespace
