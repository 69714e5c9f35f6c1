#include "schemes/partition/BBMgr_QMP_spBBM.h"

#include <vector>

#include "tests/schemes/partition/PartitionBench.h"

using partition_bench::Raised;

namespace {

class SpBBM : public partition_bench::PartitionBench {
 protected:
  BBMgr_QMP_spBBM* sp = nullptr;
  void Make(uint32_t pageWords, uint8_t width, const std::map<std::string, uint32_t>& f = {}) {
    Layout({{0, 99, 90}, {100, 4095, 3900}});
    for (const auto& kv : f) host.features[kv.first] = kv.second;
    Geometry(4096, pageWords, pageWords / 32, width);
    BuildInit(219);
    sp = dynamic_cast<BBMgr_QMP_spBBM*>(scheme);
    ASSERT_NE(sp, nullptr);
  }
  // Mask entries that differ from 0xFFFF for page-check index `index`.
  std::map<uint32_t, uint16_t> Query(int index, int* page) {
    std::vector<uint16_t> expected(sp->m_page_size, 0), mask(sp->m_page_size, 0);
    EXPECT_EQ(sp->BB_MarkQueryPage(index, 3, *page, expected.data(), mask.data()), 1);
    std::map<uint32_t, uint16_t> compared;
    for (uint32_t i = 0; i < sp->m_page_size; ++i) {
      EXPECT_EQ(expected[i], 0xFFFF);
      if (mask[i] != 0xFFFF) compared[i] = mask[i];
    }
    return compared;
  }
};

TEST_F(SpBBM, DefaultsCheckTheFirstUnitOfPagesZeroAndOne) {
  struct Case {
    uint8_t width;
    uint16_t mask;
    const char* line;
  };
  for (const Case& c :
       {Case{8, 0xFF00, "BB location in Main Area: #0(byte or word, depends on device, 0 based), takes #1 bytes\n"},
        Case{16, 0x0000, "BB location in Main Area: #0(byte or word, depends on device, 0 based), takes #2 bytes\n"}}) {
    SCOPED_TRACE(int(c.width));
    if (scheme) scheme->DeleteObj();
    host.event_log.clear();
    Make(2048, c.width);
    EXPECT_EQ(sp->BB_QueryStyle(), BadBlockMgr::BBMARK_PAGECHECK);
    EXPECT_EQ(sp->BB_MarkGetNumPages(0), 2);
    int page = -1;
    EXPECT_EQ(Query(0, &page), (std::map<uint32_t, uint16_t>{{0, c.mask}}));
    EXPECT_EQ(page, 0);
    Query(1, &page);
    EXPECT_EQ(page, 1);
    EXPECT_TRUE(Logged("If use the BBM specified BBM detection, then:\n"));
    EXPECT_TRUE(Logged(c.line));
    EXPECT_TRUE(Logged("In page #0 to #1, (0 based) of each block\n"));
    EXPECT_TRUE(Logged("----------------------------------------------\n"));
    EXPECT_TRUE(sp->HasSpecialBBmark());  // the partition map's table stays
  }
}

TEST_F(SpBBM, ConfiguredRangesOfBytesAndPages) {
  Make(2048, 8,
       {{"BBM location Page within Block", 10}, {"BBM location Pages", 3},
        {"BBM location in Main Area", 100}, {"BBM bytes in Main Area", 3}});
  int page = -1;
  EXPECT_EQ(Query(2, &page),
            (std::map<uint32_t, uint16_t>{{100, 0xFF00}, {101, 0xFF00}, {102, 0xFF00}}));
  EXPECT_EQ(page, 12);
  EXPECT_EQ(sp->BB_MarkGetNumPages(7), 3);
  EXPECT_TRUE(Logged("In page #10 to #12, (0 based) of each block\n"));

  scheme->DeleteObj();
  Make(2048, 16, {{"BBM location in Main Area", 10}, {"BBM bytes in Main Area", 3}});
  EXPECT_EQ(Query(0, &page), (std::map<uint32_t, uint16_t>{{10, 0x0000}, {11, 0xFF00}}));
}

TEST_F(SpBBM, ValuesBeyondTheirLimitsKeepTheDefaults) {
  Make(2048, 8,
       {{"BBM location Page within Block", 64}, {"BBM location in Main Area", 2048},
        {"BBM bytes in Main Area", 2049}});
  EXPECT_EQ(sp->m_wBBMStartPage, 0);
  EXPECT_EQ(sp->m_wBBMMainOffset, 0);
  EXPECT_EQ(sp->m_wBBMMainBytes, 1);
  scheme->DeleteObj();
  Make(2048, 8, {{"BBM location Page within Block", 60}, {"BBM location Pages", 5}});
  EXPECT_EQ(sp->m_wBBMStartPage, 60);
  EXPECT_EQ(sp->m_wBBMNumPages, 2);  // 5 pages would run past the block
  scheme->DeleteObj();
  Make(2048, 8, {{"BBM location Pages", 0}});
  EXPECT_EQ(sp->BB_MarkGetNumPages(0), 0);
}

TEST_F(SpBBM, ResultsCollectIntoThePerBlockMap) {
  Make(2048, 16, {{"BBM location in Main Area", 4}, {"BBM bytes in Main Area", 4}});
  EXPECT_EQ(sp->BB_InitialHandleBBMark(), 1);
  std::vector<uint16_t> result(sp->m_page_size, 0);
  result[5] = 0x5;                       // second compared word: sockets 0 and 2 differ
  result[6] = 0x8;                       // not compared
  EXPECT_EQ(sp->BB_MarkAnalyzePageResult(0, 7, result.data()), 0x5);
  result[5] = 0x12;                      // high bits are not sockets
  EXPECT_EQ(sp->BB_MarkAnalyzePageResult(1, 7, result.data()), 0x2);
  std::vector<uint8_t> map(4096, 0xEE);
  EXPECT_TRUE(sp->BB_GetBadBlockInfo(map.data()));
  EXPECT_EQ(map[7], 0x7);
  EXPECT_EQ(map[6], 0);
  // A new scan starts from a clean map.
  sp->BB_InitialHandleBBMark();
  sp->BB_GetBadBlockInfo(map.data());
  EXPECT_EQ(map[7], 0);
  EXPECT_EQ(Raised([&] { sp->BB_MarkAnalyzePageResult(0, 4096, result.data()); }).code, 40u);
}

TEST_F(SpBBM, PartitionMapIsTheTemplates) {
  Make(2048, 8);
  PowerUp({{5, 0x1}, {6, 0x1}});
  EXPECT_EQ(Phys(0, 5), 7u);
  EXPECT_EQ(Phys(0, 99), 101u);
  EXPECT_EQ(host.disabled[1].count(95), 1u);
  scheme->DeleteObj();
  scheme = nullptr;
  EXPECT_EQ(host.live_allocations(), 0u);
}

}  // namespace
