// Scheme 269 ("Skip VBD") on the scheme bench: the serial-number areas in
// blocks and pages, and their pages going out with recomputed sector codes.
#include <gtest/gtest.h>

#include <cstring>

#include "bbm/codec/SkipListCodes.h"
#include "schemes/skip/BBMgr_Skip_VBD.h"
#include "sim/SimOS.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"

using bbmtest::Geometry;
using bbmtest::SchemeBench;
using testsupport::ErrorOf;
using Info = BBMgr_Skip_VBD::SnUpdateInfo;

namespace {

constexpr uint32_t W = 2048 * 64;  // words per block of this build's device
constexpr uint32_t kNo = 0xFFFFFFFFu;

struct Area {
  uint32_t start, size;
};

// The eight areas as features: the rows first, the rest unused.
void SetAreas(SchemeBench& b, const std::vector<Area>& rows) {
  for (uint32_t i = 0; i < 8; ++i) {
    const Area a = i < rows.size() ? rows[i] : Area{kNo, 0};
    b.SetFeature("VBD Partition " + std::to_string(i + 1) + " Start", a.start);
    b.SetFeature("VBD Partition " + std::to_string(i + 1) + " Size", a.size);
  }
}

std::vector<uint32_t> Fields(const Info& a) { return {a.StartBlock, a.EndBlock, a.StartPage, a.EndPage}; }

TEST(SkipVbd, AreasInBlocksAndPages) {
  struct Case {
    Area area;
    Info want;  // StartBlock, EndBlock, StartPage, EndPage
  };
  const Case cases[] = {
      {{0x21000, 16}, {1, 1, 2, 2}},
      {{0x21000, 2048}, {1, 1, 2, 3}},
      {{0x21000, 2049}, {kNo, kNo, kNo, kNo}},     // longer than a page: not used
      {{kNo, 16}, {kNo, kNo, kNo, kNo}},           // no start: not used
      {{3 * W + 63 * 2048, 2048}, {3, 4, 63, 0}},  // the block's last page into the next block
      {{0, 0}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.area.start);
    SchemeBench b;
    SetAreas(b, {c.area});
    b.Build(269);
    EXPECT_EQ(Fields(b.as<BBMgr_Skip_VBD>()->m_SnUpdateInfo[0]), Fields(c.want));
    EXPECT_STREQ(b.as<BBMgr_Skip_VBD>()->m_pszPartitionSizeName[7], "VBD Partition 8 Size");
    b.Destroy();
  }
}

// The page as the scheme must send it: the image page with each sector's
// spare bytes 0..8 and 30..31 0xFF and 9..29 the code of its data and
// spare bytes 0..8.
std::vector<uint8_t> Updated(const uint8_t* image) {
  std::vector<uint8_t> page(image, image + 2112);
  for (uint32_t k = 0; k < 2; ++k) {
    uint8_t* sector = &page[1056 * k];
    std::memset(sector + 1024, 0xFF, 32);
    uint8_t msg[1033];
    std::memcpy(msg, sector, 1033);
    ecc::sector::Bch12M14Lsb(msg, sector + 1024 + 9);
  }
  return page;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(SkipVbd, AreaPagesGoOutWithTheirSectorCodes) {
  SchemeBench b(Geometry::ThisBuild(), 8);
  // Two areas on one page, one across a block boundary, one on a blank page.
  SetAreas(b, {{0x21000, 16}, {0x21000 + 100, 8}, {3 * W + 63 * 2048, 2048}, {5 * W + 2 * 2048, 0}});
  std::memset(b.ImagePage(5, 2), 0xFF, 2112);
  b.ImagePage(1, 2)[2080 + 8] = 0x11;  // the second sector's spare byte 8: replaced by 0xFF
  b.Build(269);
  b.SetBadBlocks(0, {2});
  b.SetBadBlocks(1, {4, 6});
  ASSERT_FALSE(b.PowerUp().stop);
  sim::os::clear_debug_output();
  b.Program();
  const std::string debug = sim::os::debug_output();
  EXPECT_EQ(Count(debug, "update ECC : block = 1, page = 2\n"), 1u);
  EXPECT_EQ(Count(debug, "update ECC : block = 3, page = 63\n"), 1u);
  EXPECT_EQ(Count(debug, "update ECC : block = 4, page = 0\n"), 1u);
  EXPECT_EQ(Count(debug, "SN Data is blank : block = 5, page = 2\n"), 1u);
  EXPECT_EQ(Count(debug, "update ECC"), 3u);

  struct Row {
    uint32_t blk, page;
    bool updated;
  };
  const Row rows[] = {{1, 2, true},  {3, 63, true},  {4, 0, true},
                      {1, 3, false}, {3, 62, false}, {4, 1, false}};
  for (int d = 0; d < 4; ++d)
    for (const Row& r : rows) {
      SCOPED_TRACE(testing::Message() << "DUT " << d << " block " << r.blk << " page " << r.page);
      const uint32_t phys = b.Phys(d, r.blk);
      if (r.updated)
        b.ExpectPageBytes(d, phys, r.page, 0, Updated(b.ImagePage(r.blk, r.page)));
      else
        b.ExpectPageIsImage(d, phys, r.page, r.blk, r.page);
    }
  b.ExpectSkipPlacement();
  b.ExpectPageBytes(1, b.Phys(1, 5), 2, 0, std::vector<uint8_t>(2112, 0xFF));  // the blank page as it is
  EXPECT_TRUE(b.Verify().empty());
  b.Destroy();
}

TEST(SkipVbd, Refusals) {
  SchemeBench missing;
  missing.SetFeature("VBD Partition 1 Start", 0);
  auto e = ErrorOf([&] { missing.Build(269); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.msg, "Missing parameter: VBD Partition 1 Size");
  // A 528-byte page cannot hold a sector of 1056 bytes.
  SchemeBench small(Geometry::Small512());
  SetAreas(small, {});
  e = ErrorOf([&] { small.Build(269); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.msg, "Skip VBD: the page does not hold its sectors of 1024 + 32 bytes.");
}

}  // namespace
