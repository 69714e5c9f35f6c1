// Scheme 39 ("Skip Sturine") on the scheme bench: the skip layout with page
// 15 of logical block 0 replaced by each socket's bad-block list page and
// its CRC, and the sockets it fails.
#include <gtest/gtest.h>

#include <algorithm>

#include "bbm/codec/SkipListCodes.h"
#include "schemes/skip/BBMgr_Skip_Sturine.h"
#include "sim/SimOS.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"

using bbmtest::Geometry;
using bbmtest::Page;
using bbmtest::SchemeBench;
using testsupport::FailuresOf;

namespace {

const Geometry k2K = Geometry::Tiny(64, 16, 8);
const Geometry k512{"512+16 x8, 16 pages", 256, 16, 512, 16, 8, 130, 5};

// The list page worked out by hand; the CRC from the toolkit (checked
// there against a bit-serial model).
Page ListPage(const Geometry& g, const std::vector<uint32_t>& bad) {
  Page p(g.page_bytes(), 0xFF);
  const uint8_t start[4] = {0xCE, 0xFA, 0xAD, 0xBA}, end[4] = {0xAF, 0xDE, 0xFE, 0xCA};
  std::copy(start, start + 4, p.begin());
  auto le = [&](uint32_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[at + i] = uint8_t(v >> (8 * i));
  };
  le(4, uint32_t(bad.size()));
  for (size_t i = 0; i < bad.size(); ++i) le(8 + 4 * uint32_t(i), bad[i]);
  std::copy(end, end + 4, p.begin() + 8 + 4 * bad.size());
  const uint32_t crc = ecc::crc::Crc32Mpeg2Direct(p.data(), g.main_bytes());
  le(g.main_bytes() + (g.main_bytes() == 2048 ? 1 : 0), crc);
  return p;
}

TEST(SkipSturine, ListPagePerSocket) {
  SchemeBench b(k2K, 3);
  b.Build(39);
  EXPECT_EQ(b.scheme()->GetBadBlockMarkOffset(), 0u);
  b.SetBadBlocks(1, {1, 7});
  b.SetBadBlocks(2, {2});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  // No bad blocks: the known answer.
  Page none(k2K.page_bytes(), 0xFF);
  const uint8_t head[12] = {0xCE, 0xFA, 0xAD, 0xBA, 0, 0, 0, 0, 0xAF, 0xDE, 0xFE, 0xCA};
  std::copy(head, head + 12, none.begin());
  const uint8_t crc[4] = {0xA0, 0x25, 0x62, 0xC5};
  std::copy(crc, crc + 4, none.begin() + 2049);
  EXPECT_EQ(ListPage(k2K, {}), none);
  b.ExpectPageBytes(0, 0, 15, 0, none);
  b.ExpectPageBytes(3, 0, 15, 0, none);
  const Page dut1 = ListPage(k2K, {1, 7});
  EXPECT_EQ(std::vector<uint8_t>(dut1.begin() + 4, dut1.begin() + 20),
            (std::vector<uint8_t>{2, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0, 0xAF, 0xDE, 0xFE, 0xCA}));
  b.ExpectPageBytes(1, 0, 15, 0, dut1);
  b.ExpectPageBytes(2, 0, 15, 0, ListPage(k2K, {2}));
  // Every other page is the image's, on the skip layout.
  for (uint32_t p : {0u, 14u}) b.ExpectPageIsImage(1, 0, p, 0, p);
  b.ExpectBlocksAt({{0, 1, 1}, {0, 2, 2}, {1, 1, 2}, {1, 2, 3}, {2, 1, 1}, {2, 2, 3}});
  EXPECT_TRUE(b.Verify().empty());
  // The next scan's lists go out at the next program.
  b.EraseAll();
  b.SetBadBlocks(1, {});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  b.ExpectPageBytes(1, 0, 15, 0, none);
  sim::os::clear_debug_output();
  b.Destroy();
  EXPECT_NE(sim::os::debug_output().find("BBMgr_Skip_Sturine: dtor\n"), std::string::npos);
}

// Pages of another main-area size: the CRC at spare byte 0, and the mark
// offset 5 once initialized.
TEST(SkipSturine, SmallPageCrcPlace) {
  SchemeBench b(k512, 2);
  b.Build(39);
  EXPECT_EQ(b.scheme()->GetBadBlockMarkOffset(), 5u);
  b.SetBadBlocks(3, {200});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  const Page p = ListPage(k512, {200});
  EXPECT_EQ(std::vector<uint8_t>(p.begin() + 516, p.begin() + 528), std::vector<uint8_t>(12, 0xFF));
  b.ExpectPageBytes(3, 0, 15, 0, p);
  b.ExpectPageBytes(0, 0, 15, 0, ListPage(k512, {}));
}

TEST(SkipSturine, EarlyBadBlocksAndLongListsFailTheSocket) {
  SchemeBench b(k512, 2);
  b.Build(39);
  b.SetBadBlocks(0, {0, 1, 2, 3, 9});  // two lines
  b.SetBadBlocks(1, {1, 2, 3});        // one line
  b.SetBadBlocks(2, {2, 3, 4});        // two early blocks: passes
  std::vector<uint32_t> many;
  for (uint32_t i = 0; i < 126; ++i) many.push_back(100 + i);
  b.SetBadBlocks(3, many);  // (512 - 12) / 4 = 125 entries fit
  EXPECT_FALSE(b.PowerUp().stop);
  const auto& log = b.host().event_log;
  EXPECT_EQ(std::count(log.begin(), log.end(), "Too many early bad blocks on Skt0"), 2);
  EXPECT_EQ(std::count(log.begin(), log.end(), "Too many early bad blocks on Skt1"), 1);
  EXPECT_FALSE(b.LogHas("early bad blocks on Skt2"));
  EXPECT_TRUE(testsupport::Logged(
      b.host(), "The bad-block list page of Skt1 cannot hold its 126 bad blocks (room for 125)"));
  std::vector<uint8_t> masks;
  for (const auto& f : FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS)) masks.push_back(f.mask);
  // DUT0 also fails for its bad block 0.
  EXPECT_EQ(masks, (std::vector<uint8_t>{0x01, 0x01, 0x01, 0x02, 0x08}));
  // The lists are still kept; the long one's page holds what fits.
  const auto* s = b.as<BBMgr_Skip_Sturine>();
  EXPECT_EQ(s->m_dwListCount[0], 5u);
  EXPECT_EQ(s->m_pBadBlockList[0][4], 9u);
  b.SetActiveDuts(0x0F);
  b.Program();
  const Page* p = b.DevicePage(3, 0, 15);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(p->begin() + 4, p->begin() + 8), (std::vector<uint8_t>{125, 0, 0, 0}));
  EXPECT_EQ(std::vector<uint8_t>(p->begin() + 508, p->begin() + 512),
            (std::vector<uint8_t>{0xAF, 0xDE, 0xFE, 0xCA}));
}

}  // namespace
