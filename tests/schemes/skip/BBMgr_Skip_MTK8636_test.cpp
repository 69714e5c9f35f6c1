// Scheme 290 ("Skip MTK8636") on the scheme bench: the page-check scan of
// pages 0 and 1 at main-area bytes 1024 and 1025, the map it hands back,
// and the skip layout on it.
#include <gtest/gtest.h>

#include "schemes/skip/BBMgr_Skip_MTK8636.h"
#include "sim/SimOS.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"

using bbmtest::Geometry;
using bbmtest::Page;
using bbmtest::SchemeBench;
using testsupport::ErrorOf;

namespace {

const Geometry kTiny = Geometry::Tiny(64, 4, 8);

// A chip page of 0xFF with `value` at main-area byte `at`.
Page MarkedPage(uint32_t at, uint8_t value = 0x00) {
  Page p(kTiny.page_bytes(), 0xFF);
  p[at] = value;
  return p;
}

TEST(SkipMtk8636, PageCheckScanDecidesTheBadBlocks) {
  SchemeBench b(kTiny, 8);
  b.SetFeature("bad block detection", 1);
  sim::os::clear_debug_output();
  b.Build(290);
  const std::string debug = sim::os::debug_output();
  EXPECT_NE(debug.find("BBMgr_Skip_MTK8636: Ctor\n"), std::string::npos);
  EXPECT_NE(debug.find("BBMARKPOS1 = 0x1024\nBBMARKPOS2 = 0x1025\n"), std::string::npos);
  // Block 9: DUT2 at byte 1024 of page 0, DUT0 at byte 1025 of page 1.
  b.SetDevicePage(2, 9, 0, MarkedPage(1024));
  b.SetDevicePage(0, 9, 1, MarkedPage(1025));
  // Block 3 on DUT1 and block 20 on DUT3: 0x00 in page 1 only.
  b.SetDevicePage(1, 3, 1, MarkedPage(1024));
  b.SetDevicePage(3, 20, 1, MarkedPage(1025));
  // Not marks (beyond the image): a nonzero byte, a 0x00 beside the two
  // positions, a 0x00 in page 2.
  b.SetDevicePage(0, 40, 0, MarkedPage(1024, 0x01));
  b.SetDevicePage(0, 41, 0, MarkedPage(1023));
  b.SetDevicePage(0, 42, 2, MarkedPage(1024));
  // A factory mark in the spare area is not this scheme's mark.
  b.SetBadBlocks(3, {7});
  const auto r = b.PowerUp();
  ASSERT_FALSE(r.stop);
  EXPECT_TRUE(r.scheme_map);
  EXPECT_EQ(r.scan_pages, 2 * 64);
  std::vector<uint8_t> want(64, 0);
  want[9] = 0x05;
  want[3] = 0x02;
  want[20] = 0x08;
  EXPECT_EQ(r.map, want);
  b.Program();
  b.ExpectBlocksAt({{0, 7, 7}, {2, 7, 7}, {1, 2, 2}, {1, 3, 4}, {1, 7, 8}, {3, 7, 7}}, bbmtest::Area::kMain);
  // Only DUT3's factory mark, under its block 7's image pages, reads back otherwise.
  for (const auto& f : b.Verify()) EXPECT_TRUE(f.dut == 3 && f.phys_blk == 7 && f.byte == 2048) << f.dut;
  b.Destroy();
}

TEST(SkipMtk8636, InactiveSocketsAndTheDefaultScan) {
  // A socket that is not active never gets a bit.
  SchemeBench b(kTiny, 4);
  b.SetFeature("bad block detection", 1);
  b.Build(290);
  b.SetActiveDuts(0x0B);
  b.SetDevicePage(2, 5, 0, MarkedPage(1024));
  b.SetDevicePage(1, 5, 0, MarkedPage(1024));
  auto r = b.PowerUp();
  EXPECT_EQ(r.map[5], 0x02);
  b.Destroy();

  // Without "bad block detection" only the table is cleared: the bad
  // blocks are the algorithm's own scan's.
  SchemeBench d(kTiny, 4);
  d.Build(290);
  d.SetDevicePage(1, 5, 0, MarkedPage(1024));
  d.SetBadBlocks(0, {2});
  r = d.PowerUp();
  EXPECT_FALSE(r.scheme_map);
  EXPECT_EQ(r.map[5], 0x00);
  EXPECT_EQ(r.map[2], 0x01);
  const uint8_t* table = d.as<BBMgr_Skip_MTK8636>()->m_BBTable;
  EXPECT_EQ(std::vector<uint8_t>(table, table + 64), std::vector<uint8_t>(64, 0));
  d.Destroy();
}

TEST(SkipMtk8636, OnlyEightBitPagesOf2048Plus64) {
  struct Case {
    Geometry g;
    const char* msg;
  };
  const Case cases[] = {
      {Geometry::Wide16(), "Current only support 8 bit device."},
      {Geometry::Small512(), "Current only support 2048+64 8bit."},
      {Geometry{"4096+224 x8", 256, 64, 4096, 224, 8, 20, 0}, "Current only support 2048+64 8bit."},
      {Geometry{"2048+128 x8", 256, 64, 2048, 128, 8, 20, 0}, "Current only support 2048+64 8bit."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.g.label);
    SchemeBench b(c.g);
    const auto e = ErrorOf([&] { b.Build(290); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.msg, c.msg);
  }
}

}  // namespace
