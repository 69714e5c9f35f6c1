// The U-Boot partition scheme (184): the generic partition map, each
// socket's table in the last two blocks in the controller's interleaved
// sectors with their GF(2^9) check bytes, the erased other pages, the
// failure of a bad block in the table area, the three-byte page check and
// the refusals.
#include <gtest/gtest.h>

#include "bbm/codec/NfcSectorCode.h"
#include "schemes/parttable/BBMgr_MPF_Uboot.h"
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

const std::vector<PartitionRow> kParts = {{0, 29, 20}, {30, 59, 25}};

// The table page in device order: sector k = table bytes 512 k .. 512 k +
// 511, then 16 spare bytes; sector 0's spare starts with the pattern, the
// version and two 0xFF; each sector's bytes 519 .. 527 the code of its
// first 519.
Page UbootPage(const std::set<uint32_t>& bad, bool mirror) {
  return gmpftest::SectorPage(gmpftest::Sectors::kImx35, 64, bad, mirror);
}

TEST(Uboot, TablePagesPerSocketInTheLastTwoBlocks) {
  SchemeBench b(Geometry::Tiny(64, 4, 8), 64);
  b.SetPartitions(kParts);
  b.Build(184);
  const std::set<uint32_t> bad[4] = {{3}, {}, {10, 20, 31}, {40, 58}};
  gmpftest::SetBadPerDut(b, bad);
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  const uint32_t mainAt[4] = {63, 63, 63, 63}, mirrorAt[4] = {62, 62, 62, 62};
  gmpftest::ExpectTableCopies(b, mainAt, mirrorAt,
                              [&](int d, bool mirror) { return UbootPage(bad[d], mirror); });
  // The known check bytes of a socket without bad blocks.
  const Page& clean = *b.DevicePage(1, 63, 0);
  EXPECT_EQ(std::vector<uint8_t>(clean.begin() + 512, clean.begin() + 528),
            (std::vector<uint8_t>{0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF, 0xC8, 0x7C, 0xA1, 0xAC, 0xF5,
                                  0xD9, 0x62, 0xB7, 0xEB}));
  const Page& mirror = *b.DevicePage(1, 62, 0);
  EXPECT_EQ(std::vector<uint8_t>(mirror.begin() + 519, mirror.begin() + 528),
            (std::vector<uint8_t>{0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35}));
  // The other pages of the table blocks are written erased on every socket.
  for (int d = 0; d < 4; ++d)
    for (uint32_t blk : {62u, 63u})
      for (uint32_t pg = 1; pg < 4; ++pg) {
        EXPECT_TRUE(b.Programmed(d, blk, pg));
        EXPECT_TRUE(b.DevicePage(d, blk, pg) == nullptr || *b.DevicePage(d, blk, pg) == Page(2112, 0xFF));
      }
  // The partition map skips bad blocks: DUT 2's logical 10 on 11.
  EXPECT_EQ(b.Phys(2, 10), 11u);
  EXPECT_EQ(b.Phys(3, 40), 41u);
  EXPECT_TRUE(b.Verify().empty());
}

TEST(Uboot, TableBlocksTranslateToThemselves) {
  SchemeBench b(Geometry::Tiny(64, 4, 8), 64);
  b.SetPartitions({{50, 63, 12}});
  b.Build(184);
  b.SetBadBlocks(0, {55});
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_EQ(b.Phys(0, 56), 57u);
  EXPECT_EQ(b.Phys(0, 62), 62u);
  EXPECT_EQ(b.Phys(0, 63), 63u);
}

TEST(Uboot, ABadBlockInTheTableAreaFailsTheSocket) {
  SchemeBench b(Geometry::Tiny(64, 4, 8), 64);
  b.SetPartitions(kParts);
  b.Build(184);
  b.SetBadBlocks(0, {63});
  b.SetBadBlocks(2, {59, 60, 61});  // 59 is outside the area: 60 is reported
  b.SetBadBlocks(3, {5});
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_TRUE(Logged(b.host(), "Device failed due to bad block in table area: skt:0 blkNum:63"));
  EXPECT_TRUE(Logged(b.host(), "Device failed due to bad block in table area: skt:2 blkNum:60"));
  EXPECT_FALSE(b.LogHas("blkNum:61"));
  const auto f = FailuresOf(b.host(), AlgorithmTypes::DEV_OP_BBSCAN);
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].mask, 0x1);
  EXPECT_EQ(f[1].mask, 0x4);
  EXPECT_EQ(f[0].address, 0u);
  EXPECT_EQ(f[0].value, 0u);
}

// The page check: a block is bad on a socket only when bytes 512, 517 and
// 2048 of its page 0 all differ from 0xFF.
TEST(Uboot, PageCheckTakesTheThreeBytes) {
  SchemeBench b(Geometry::Tiny(64, 4, 8), 64);
  b.SetPartitions(kParts);
  b.SetFeature("bad block detection", 2);
  b.Build(184);
  ASSERT_EQ(b.scheme()->BB_QueryStyle(), BadBlockMgr::BBMARK_PAGECHECK);
  auto pageWith = [](std::initializer_list<uint32_t> at) {
    Page p(2112, 0xFF);
    for (uint32_t k : at) p[k] = 0x00;
    return p;
  };
  b.SetDevicePage(0, 4, 0, pageWith({512}));
  b.SetDevicePage(0, 5, 0, pageWith({512, 517}));
  b.SetDevicePage(0, 6, 0, pageWith({512, 517, 2048}));
  b.SetDevicePage(1, 6, 0, pageWith({517, 2048}));
  b.SetDevicePage(2, 7, 0, pageWith({512, 517, 2048}));
  // A table page: 'B' at 512, 0xFF at 517.
  Page table = UbootPage({}, false);
  b.SetDevicePage(3, 8, 0, table);
  // A factory-bad block marked only at byte 2048 counts as good.
  b.SetBadBlocks(1, {9});
  const auto r = b.PowerUp();
  ASSERT_FALSE(r.stop);
  ASSERT_TRUE(r.scheme_map);
  std::vector<uint8_t> want(64, 0);
  want[6] = 0x1;
  want[7] = 0x4;
  EXPECT_EQ(r.map, want);
  EXPECT_EQ(b.Phys(0, 6), 7u);
  EXPECT_EQ(b.Phys(1, 9), 9u);
}

TEST(Uboot, Refusals) {
  struct Case {
    const char* what;
    Geometry g;
    uint32_t code;
    std::string msg;
  };
  const Case cases[] = {
      {"small pages", gmpftest::Tiny512(), 553,
       "BBMgr_MPF_Uboot does not take 512 + 16-byte pages on a 8-bit bus"},
      {"16-bit bus", gmpftest::Tiny16(), 553,
       "BBMgr_MPF_Uboot does not take 2048 + 64-byte pages on a 16-bit bus"},
      {"a table larger than a page", Geometry::Tiny(8196, 2, 8), 553,
       "Bad block manager does not support creating tables larger than 1 page."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SchemeBench b(c.g, 4);
    b.SetPartitions(kParts);
    const auto e = ErrorOf([&] { b.Build(184); });
    EXPECT_EQ(e.code, c.code);
    EXPECT_NE(e.msg.find(c.msg), std::string::npos) << e.msg;
  }
  // The generic map's end rule: an end at the device's size.
  SchemeBench b(Geometry::Tiny(64, 4, 8), 4);
  b.SetPartitions({{0, 64, 20}});
  EXPECT_EQ(ErrorOf([&] { b.Build(184); }).msg, "Partition End Address exceeds device size.");
}

TEST(Uboot, SectorRoutineWrappers) {
  uint8_t sector[519];
  std::fill(sector, sector + 519, 0xFF);
  uint8_t out[16];
  std::fill(out, out + 16, 0x5A);
  EXPECT_EQ(BBMgr_MPF_Uboot::calc_ecc(sector, out), 0);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 7), std::vector<uint8_t>(7, 0x5A));
  EXPECT_EQ(std::vector<uint8_t>(out + 7, out + 16), std::vector<uint8_t>(9, 0xFF));
  sector[0] = 0xFC;
  uint8_t want[9];
  ecc::nfc_rs9_sector_check(sector, want);
  BBMgr_MPF_Uboot::calc_ecc(sector, out);
  EXPECT_EQ(std::vector<uint8_t>(out + 7, out + 16), std::vector<uint8_t>(want, want + 9));
  EXPECT_EQ(BBMgr_MPF_Uboot::gf2dec(0), 1);
  EXPECT_EQ(BBMgr_MPF_Uboot::gf2dec(9), 0x11);  // x^9 = x^4 + 1
  EXPECT_EQ(BBMgr_MPF_Uboot::gf2dec(511), 1);
  EXPECT_EQ(BBMgr_MPF_Uboot::dec2gf(0), 0);
  EXPECT_EQ(BBMgr_MPF_Uboot::dec2gf(1), 511);
  EXPECT_EQ(BBMgr_MPF_Uboot::dec2gf(0x11), 9);
}

}  // namespace
