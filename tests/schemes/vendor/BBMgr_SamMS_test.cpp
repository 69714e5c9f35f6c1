// Scheme 16 "Samsung Windows CE style" on the scheme bench: the BBFI block
// at the highest good block, the replacements counted down below it, the
// image one page down, the BBFI pages with their spare template and code,
// the read-back that undoes the shift, and the socket failures.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "bbm/BBMgr_ECC.h"
#include "schemes/vendor/BBMgr_SamMS.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"

using bbmtest::Geometry;
using bbmtest::SchemeBench;
using testsupport::ErrorOf;
using testsupport::FailuresOf;
using testsupport::Logged;

namespace {

// The BBFI pages as the Part lays them out: count, then one 16-bit entry
// per block (P entries a page, the first page P - 1 behind the count), a
// page's spare area being the image's first spare with the code of the
// page's first 512 bytes at bytes 8-10.  `entries` holds the replacements.
std::vector<uint8_t> BbfiPages(SchemeBench& b, uint32_t count, const std::map<uint32_t, uint32_t>& entries) {
  const Geometry& g = b.geo();
  const uint32_t P = g.main_bytes() / 2, pageBytes = g.page_bytes();
  std::vector<uint8_t> out(size_t(pageBytes) * (g.pages_per_blk - 1), 0xFF);
  auto put = [&](size_t at, uint32_t v) {
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
  };
  put(0, count);
  uint32_t lastPage = 0;
  for (uint32_t j = 0; j < g.dev_blocks; ++j) {
    const uint32_t unit = j + 1;  // counted in main units over the pages
    const uint32_t page = unit / P, at = page * pageBytes + (unit % P) * 2;
    const auto e = entries.find(j);
    put(at, e == entries.end() ? 0xFFFF : e->second);
    lastPage = page;
  }
  // Every page filled with entries ends in its spare area with its code
  // (the first page's covering the count).
  for (uint32_t page = 0; page <= lastPage; ++page) {
    if (P - 2 + uint64_t(page) * P >= g.dev_blocks) continue;
    uint8_t* main = out.data() + size_t(page) * pageBytes;
    const uint8_t* tmpl = b.ImagePage(0, 0) + g.main_bytes();
    std::copy(tmpl, tmpl + g.spare_bytes(), main + g.main_bytes());
    make_ecc_512(main, main + g.main_bytes() + 8);
  }
  return out;
}

}  // namespace

// 64 blocks, "BB: max allowed" 8: the image's blocks 0 .. 54, the BBFI's
// logical block 55.  DUT 1: the top two blocks bad, so the BBFI moves down
// to 61 and the replacements count down from 60; DUT 2: a user block and a
// reserve block bad; DUT 3: the first candidate bad and stepped over.
TEST(SamsungWinCe, ShiftedImageAndBbfiPerSocket) {
  SchemeBench b(Geometry::Tiny(64, 4, 8), 56);
  // The image's first spare area becomes every BBFI page's spare.
  for (uint32_t i = 0; i < 64; ++i) b.ImagePage(0, 0)[2048 + i] = uint8_t(0xA0 + i);
  b.Build(16);
  EXPECT_EQ(b.mark_offset(), 2u);
  b.SetBadBlocks(1, {5, 62, 63});
  b.SetBadBlocks(2, {3, 60});
  b.SetBadBlocks(3, {1, 62});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  struct Want {
    uint32_t bbfi, count;
    std::map<uint32_t, uint32_t> entries;
  };
  const Want want[4] = {
      {63, 0, {}},
      {61, 5, {{5, 60}, {62, 59}, {63, 58}}},
      {63, 2, {{3, 62}, {60, 61}}},
      {63, 3, {{1, 61}, {62, 60}}},
  };
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE(d);
    EXPECT_EQ(b.Phys(d, 55), want[d].bbfi);
    b.ExpectPageIsImage(d, want[d].bbfi, 0, 0, 0);
    const auto pages = BbfiPages(b, want[d].count, want[d].entries);
    for (uint32_t p = 1; p < 4; ++p) {
      ASSERT_NE(b.DevicePage(d, want[d].bbfi, p), nullptr);
      EXPECT_TRUE(std::equal(pages.begin() + (p - 1) * 2112, pages.begin() + p * 2112,
                             b.DevicePage(d, want[d].bbfi, p)->begin()))
          << "BBFI page " << p;
    }
  }
  // The image one page down, the last page the next block's first.
  b.ExpectPageIsImage(0, 0, 0, 0, 1);
  b.ExpectPageIsImage(0, 7, 3, 8, 0);
  b.ExpectPageIsImage(1, 60, 2, 5, 3);
  b.ExpectPageIsImage(3, 61, 3, 2, 0);
  EXPECT_EQ(b.Phys(2, 60), 61u);
  EXPECT_TRUE(b.Verify().empty());
  // Reading undoes the shift, also across windows (where image page 0,
  // read last, has no window left to go to); the table pages are left.
  for (uint32_t window : {0u, 5u}) {
    const auto rd = b.Read(1, window);
    const size_t from = window == 0 ? 0 : 2112;
    const auto m = std::mismatch(rd.begin() + from, rd.begin() + 55 * 4 * 2112, b.image().begin() + from);
    EXPECT_EQ(m.first - rd.begin(), 55 * 4 * 2112) << window;
  }
  b.Destroy();
}

// A device whose table crosses into a second page: the entry that ends the
// first page gets the page's spare and code right behind it.
TEST(SamsungWinCe, EntriesCrossPagesWithSpareBetween) {
  SchemeBench b(Geometry::Tiny(1100, 4, 8), 4);
  b.PadImage(1092);
  // The host serves the padded image: erased behind the real blocks.
  const size_t real = b.image().size();
  b.host().image_reader = [&b, real](uint64_t offset, uint8_t* dst, uint32_t len) {
    for (uint32_t i = 0; i < len; ++i) dst[i] = offset + i < real ? b.image()[offset + i] : 0xFF;
    return len;
  };
  b.host().image_reader_size = uint64_t(1092) * 4 * 2112;
  b.Build(16);
  b.SetBadBlocks(0, {1022, 1023});  // the first page's last entry, the second's first
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  const auto pages = BbfiPages(b, 2, {{1022, 1098}, {1023, 1097}});
  for (uint32_t p = 1; p < 3; ++p) {
    ASSERT_NE(b.DevicePage(0, 1099, p), nullptr);
    EXPECT_TRUE(std::equal(pages.begin() + (p - 1) * 2112, pages.begin() + p * 2112,
                           b.DevicePage(0, 1099, p)->begin()))
        << p;
  }
  b.ExpectPageBytes(0, 1099, 1, 2046, {0x4A, 0x04});  // 1098 low byte first
  b.ExpectPageBytes(0, 1099, 2, 0, {0x49, 0x04, 0xFF, 0xFF});
}

// Too many bad blocks at the top or in all fail the socket ("dut" 4 - s);
// refused jobs are error 553.
TEST(SamsungWinCe, FailuresAndRefusedJobs) {
  SchemeBench b(Geometry::Tiny(64, 4, 8), 56);
  b.Build(16);
  b.SetBadBlocks(2, {56, 57, 58, 59, 60, 61, 62, 63});  // count 8 at the top
  b.SetBadBlocks(0, {1, 2, 3, 4, 5, 6, 7});             // 7: inside the limit
  b.SetBadBlocks(1, {1, 2, 3, 4, 62, 63});              // the walk reaches 8
  EXPECT_FALSE(b.PowerUp().stop);
  EXPECT_TRUE(Logged(b.host(), "Number of bad blocks exceeds maximum on dut2"));
  EXPECT_TRUE(Logged(b.host(), "Number of bad blocks exceeds maximum on dut3"));
  const auto f = FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS);
  std::vector<uint8_t> masks;
  for (const auto& x : f) masks.push_back(x.mask);
  EXPECT_NE(std::find(masks.begin(), masks.end(), 0x4), masks.end());
  EXPECT_NE(std::find(masks.begin(), masks.end(), 0x2), masks.end());
  EXPECT_EQ(std::find(masks.begin(), masks.end(), 0x1), masks.end());

  struct Case {
    Geometry g;
    uint32_t img;
  };
  const Case refused[] = {
      {Geometry::Tiny(64, 4, 8), 55},      // the image does not reach the BBFI
      {Geometry::Tiny(64, 1, 8), 56},      // one page a block: no table pages
      {Geometry::Tiny(2200, 2, 8), 2192},  // 2200 entries do not fit one page
  };
  for (const Case& c : refused) {
    SchemeBench r(c.g, 1);
    r.PadImage(c.img);
    EXPECT_EQ(ErrorOf([&] { r.Build(16); }).code, 553u) << c.g.dev_blocks << "/" << c.g.pages_per_blk;
  }
}
