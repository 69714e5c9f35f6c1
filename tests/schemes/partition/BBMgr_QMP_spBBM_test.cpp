// Scheme 219: the QMP partition map with a page-check bad-block detection
// in the main area.  The scan's buffers are the algorithm's 16-bit units in
// the controller's order, read and written here with BBUnitGet/BBUnitSet.
#include "schemes/partition/BBMgr_QMP_spBBM.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"

using bbmtest::Geometry;
using bbmtest::SchemeBench;
using testsupport::ErrorOf;
using testsupport::Logged;

namespace {

Geometry Device(uint8_t width) {
  return width == 8 ? Geometry::ThisBuild() : Geometry{"2048 x16", 4096, 64, 2048, 64, 16, 80, 0};
}

BBMgr_QMP_spBBM* Make(SchemeBench& b, const std::map<std::string, uint32_t>& f = {}) {
  b.SetPartitions({{0, 99, 90}, {100, 4095, 3900}});
  for (const auto& kv : f) b.SetFeature(kv.first, kv.second);
  b.Build(219);
  return b.as<BBMgr_QMP_spBBM>();
}

// Mask units that differ from 0xFFFF for page-check index `index`; every
// expected unit must be erased.
std::map<uint32_t, uint16_t> Query(BBMgr_QMP_spBBM* sp, int index, int* page) {
  std::vector<uint16_t> expected(sp->m_page_size, 0), mask(sp->m_page_size, 0);
  EXPECT_EQ(sp->BB_MarkQueryPage(index, 3, *page, expected.data(), mask.data()), 1);
  std::map<uint32_t, uint16_t> compared;
  for (uint32_t i = 0; i < sp->m_page_size; ++i) {
    EXPECT_EQ(BadBlockMgr::BBUnitGet(expected.data(), i), 0xFFFF) << i;
    const uint16_t m = BadBlockMgr::BBUnitGet(mask.data(), i);
    if (m != 0xFFFF) compared[i] = m;
  }
  return compared;
}

TEST(SpBBM, DefaultsCheckTheFirstUnitOfPagesZeroAndOne) {
  struct Case {
    uint8_t width;
    uint16_t mask;
    const char* line;
  };
  for (const Case& c :
       {Case{8, 0xFF00,
             "BB location in Main Area: #0(byte or word, depends on device, 0 based), takes #1 bytes\n"},
        Case{16, 0x0000,
             "BB location in Main Area: #0(byte or word, depends on device, 0 based), takes #2 bytes\n"}}) {
    SCOPED_TRACE(int(c.width));
    SchemeBench b(Device(c.width));
    BBMgr_QMP_spBBM* sp = Make(b);
    ASSERT_NE(sp, nullptr);
    EXPECT_EQ(sp->BB_QueryStyle(), BadBlockMgr::BBMARK_PAGECHECK);
    EXPECT_EQ(sp->BB_MarkGetNumPages(0), 2);
    int page = -1;
    EXPECT_EQ(Query(sp, 0, &page), (std::map<uint32_t, uint16_t>{{0, c.mask}}));
    EXPECT_EQ(page, 0);
    Query(sp, 1, &page);
    EXPECT_EQ(page, 1);
    for (const char* line :
         {"If use the BBM specified BBM detection, then:\n", c.line,
          "In page #0 to #1, (0 based) of each block\n", "----------------------------------------------\n"})
      EXPECT_TRUE(Logged(b.host(), line)) << line;
    EXPECT_TRUE(sp->HasSpecialBBmark());  // the partition map's table stays
  }
}

TEST(SpBBM, ConfiguredRangesOfBytesAndPages) {
  {
    SchemeBench b(Device(8));
    BBMgr_QMP_spBBM* sp = Make(b, {{"BBM location Page within Block", 10},
                                   {"BBM location Pages", 3},
                                   {"BBM location in Main Area", 100},
                                   {"BBM bytes in Main Area", 3}});
    int page = -1;
    EXPECT_EQ(Query(sp, 2, &page),
              (std::map<uint32_t, uint16_t>{{100, 0xFF00}, {101, 0xFF00}, {102, 0xFF00}}));
    EXPECT_EQ(page, 12);
    EXPECT_EQ(sp->BB_MarkGetNumPages(7), 3);
    EXPECT_TRUE(Logged(b.host(), "In page #10 to #12, (0 based) of each block\n"));
  }
  SchemeBench b(Device(16));
  BBMgr_QMP_spBBM* sp = Make(b, {{"BBM location in Main Area", 10}, {"BBM bytes in Main Area", 3}});
  int page = -1;
  EXPECT_EQ(Query(sp, 0, &page), (std::map<uint32_t, uint16_t>{{10, 0x0000}, {11, 0xFF00}}));
}

TEST(SpBBM, ValuesBeyondTheirLimitsKeepTheDefaults) {
  struct Case {
    std::map<std::string, uint32_t> features;
    uint16_t start, pages, offset, bytes;
  };
  // clang-format off
  const Case cases[] = {
      {{{"BBM location Page within Block", 64}, {"BBM location in Main Area", 2048},
        {"BBM bytes in Main Area", 2049}}, 0, 2, 0, 1},
      // 5 pages from page 60 would run past the block.
      {{{"BBM location Page within Block", 60}, {"BBM location Pages", 5}}, 60, 2, 0, 1},
      {{{"BBM location Pages", 0}}, 0, 0, 0, 1},
  };
  // clang-format on
  for (const Case& c : cases) {
    SchemeBench b(Device(8));
    BBMgr_QMP_spBBM* sp = Make(b, c.features);
    EXPECT_EQ(sp->m_wBBMStartPage, c.start);
    EXPECT_EQ(sp->BB_MarkGetNumPages(0), c.pages);
    EXPECT_EQ(sp->m_wBBMMainOffset, c.offset);
    EXPECT_EQ(sp->m_wBBMMainBytes, c.bytes);
  }
}

TEST(SpBBM, ResultsCollectIntoThePerBlockMap) {
  SchemeBench b(Device(16));
  BBMgr_QMP_spBBM* sp = Make(b, {{"BBM location in Main Area", 4}, {"BBM bytes in Main Area", 4}});
  EXPECT_EQ(sp->BB_InitialHandleBBMark(), 1);
  std::vector<uint16_t> result(sp->m_page_size, 0);
  BadBlockMgr::BBUnitSet(result.data(), 5, 0x5);  // second compared word: sockets 0 and 2 differ
  BadBlockMgr::BBUnitSet(result.data(), 6, 0x8);  // not compared
  EXPECT_EQ(sp->BB_MarkAnalyzePageResult(0, 7, result.data()), 0x5);
  BadBlockMgr::BBUnitSet(result.data(), 5, 0x12);  // high bits are not sockets
  EXPECT_EQ(sp->BB_MarkAnalyzePageResult(1, 7, result.data()), 0x2);
  std::vector<uint8_t> map(4096, 0xEE);
  EXPECT_TRUE(sp->BB_GetBadBlockInfo(map.data()));
  EXPECT_EQ(map[7], 0x7);
  EXPECT_EQ(map[6], 0);
  // A new scan starts from a clean map.
  sp->BB_InitialHandleBBMark();
  sp->BB_GetBadBlockInfo(map.data());
  EXPECT_EQ(map[7], 0);
  EXPECT_EQ(ErrorOf([&] { sp->BB_MarkAnalyzePageResult(0, 4096, result.data()); }).code, 40u);
}

// The whole scan on the bench: a block is bad on exactly the sockets whose
// checked bytes are not erased, on both device widths.
TEST(SpBBM, PageCheckScanFindsMarksInTheMainArea) {
  struct Case {
    Geometry geo;
    uint32_t marked_byte;   // a checked byte (second byte of the range, page 1)
    uint32_t outside_byte;  // just beyond the bytes checked
  };
  const Case cases[] = {
      {Geometry::Tiny(64, 4), 17, 18},
      {Geometry{"tiny x16", 64, 4, 1024, 32, 16, 8, 0}, 35, 36},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.geo.label);
    SchemeBench b(c.geo, 64);
    b.SetPartitions({{0, 31, 28}, {32, 63, 28}});
    b.SetFeature("bad block detection", 1);
    b.SetFeature("BBM location in Main Area", 16);  // bytes 16.. or words 16..
    b.SetFeature("BBM bytes in Main Area", c.geo.width_bits == 8 ? 2 : 4);
    b.Build(219);
    bbmtest::Page marked(c.geo.page_bytes(), 0xFF);
    marked[c.marked_byte] = 0x00;
    b.SetDevicePage(3, 9, 1, marked);
    marked[c.marked_byte] = 0xFF;
    marked[c.outside_byte] = 0x00;
    b.SetDevicePage(0, 10, 0, marked);
    const bbmtest::PowerUpResult r = b.PowerUp();
    ASSERT_FALSE(r.stop);
    EXPECT_TRUE(r.scheme_map);
    EXPECT_EQ(r.scan_pages, 2 * 64);
    EXPECT_EQ(r.map[9], 0x8);
    EXPECT_EQ(r.map[10], 0);
    b.Program();
    b.ExpectPlacement(3, {{8, 8}, {9, 10}, {27, 28}});
    b.ExpectPlacement(0, {{9, 9}, {10, 10}});
  }
}

TEST(SpBBM, PartitionMapIsTheQmpMap) {
  SchemeBench b;
  Make(b);
  b.SetBadBlocks({{5, 0x1}, {6, 0x1}});
  b.PowerUp();
  EXPECT_EQ(b.Phys(0, 5), 7u);
  EXPECT_EQ(b.Phys(0, 99), 101u);
  EXPECT_EQ(b.host().disabled[1].count(95), 1u);
}

}  // namespace
