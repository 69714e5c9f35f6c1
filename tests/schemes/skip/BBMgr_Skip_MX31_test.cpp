// Scheme 134 ("Skip_MX31") on the scheme bench: body skipped from the
// device start, four header blocks down from the device end, the header
// rewritten per socket with its codes.
#include <gtest/gtest.h>

#include "bbm/codec/ImxNfcHamming.h"
#include "schemes/skip/BBMgr_Skip_MX31.h"
#include "schemes/skip/BBMgr_Skip_MX51.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"
#include "tests/schemes/DescriptorFields.h"

using bbmtest::Geometry;
using bbmtest::SchemeBench;
using testsupport::ErrorOf;
using testsupport::Range;

namespace {

constexpr uint32_t kBlocks = 64, kPages = 16, kMax = 8;  // a small device of this build's pages

void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint32_t RecordAt(uint32_t q) { return 96 + 48 * q + (96 + 48 * q <= 512 ? 0 : 16); }

// A bench with the header in image block 60 (records: q -> block, 255 for
// unused ones).
struct Mx31Bench : SchemeBench {
  explicit Mx31Bench(const std::vector<std::pair<uint32_t, uint32_t>>& records = {{0, 7}, {9, 30}})
      : SchemeBench(Geometry::Tiny(kBlocks, kPages, kMax), kBlocks) {
    uint8_t* h = ImagePage(kBlocks - 4, 0);
    const uint8_t sig[4] = {0xB1, 0xB1, 0x0D, 0x40};
    for (int i = 0; i < 4; ++i) h[i] = sig[i];
    for (uint32_t q = 0; q < 16; ++q) PutLe32(h + RecordAt(q) + 4, 255);
    for (const auto& r : records) {
      PutLe32(h + RecordAt(r.first) + 4, r.first + 1);
      PutLe32(h + RecordAt(r.first) + 8, r.second);
    }
  }
  // The header page `page` of area 0 as the image holds it (page 0 of
  // image block 60 for page 0; the header spans eight pages).
  std::vector<uint8_t> ImageHeaderPage(uint32_t page) {
    const uint8_t* p = ImagePage(kBlocks - 4, page);
    return std::vector<uint8_t>(p, p + 2112);
  }
};

// The header as a socket gets it, worked out from the image.
std::vector<uint8_t> ExpectedHeader(Mx31Bench& b, uint32_t page, uint32_t f52, uint32_t count,
                                    const std::vector<std::pair<uint32_t, uint32_t>>& records) {
  std::vector<uint8_t> h;
  for (uint32_t p = 0; p < 8; ++p) {
    const auto pg = b.ImageHeaderPage(p);
    h.insert(h.end(), pg.begin(), pg.end());
  }
  PutLe32(&h[52], f52);
  PutLe32(&h[68], count);
  for (const auto& r : records) PutLe32(&h[RecordAt(r.first) + 8], r.second);
  for (uint32_t c = 0; c < 12; ++c) {
    uint8_t* chunk = &h[c * 528];
    const uint32_t x = ecc::make_ecc_512byte(chunk), y = ecc::make_ecc_3byte(chunk + 512);
    chunk[518] = uint8_t(x);
    chunk[519] = uint8_t(x >> 8);
    chunk[520] = uint8_t(x >> 16);
    chunk[521] = uint8_t(y);
    chunk[522] = uint8_t(y >> 8);
  }
  return std::vector<uint8_t>(h.begin() + page * 2112, h.begin() + (page + 1) * 2112);
}

desctest::Fields List(const ImxHeaderRules& r) {
  desctest::Fields f;
  f.Num("main_bytes", r.main_bytes);
  f.Num("spare_bytes", r.spare_bytes);
  f.Num("area_bytes", r.area_bytes);
  f.Num("header_pages", r.header_pages);
  f.Num("record_gap", r.record_gap);
  return f;
}

// How the i.MX header members differ from the template (a default-made
// descriptor, MX31's); the family has no texts.
TEST(SkipMx31, HeaderMembersDescriptors) {
  const struct {
    const char* member;
    const ImxHeaderRules& rules;
    const char* format;
  } rows[] = {
      {"134 MX31", BBMgr_Skip_MX31::kRules, ""},
      {"177 MX51", BBMgr_Skip_MX51::kRules,
       "main_bytes=4096 spare_bytes=224 area_bytes=17280 header_pages=4 record_gap=26"},
  };
  const desctest::Fields reference = List(ImxHeaderRules());
  for (const auto& row : rows) {
    SCOPED_TRACE(row.member);
    EXPECT_EQ(desctest::Changed(List(row.rules), reference), row.format);
  }
}

TEST(SkipMx31, LayoutAndHeaderPerSocket) {
  Mx31Bench b;
  b.Build(134);
  // Blocks 52..59 (the reserve before the header blocks) leave the list.
  EXPECT_EQ(b.host().disabled[1], Range(52, 59));
  b.SetBadBlocks(0, {61});
  b.SetBadBlocks(1, {3});
  b.SetBadBlocks(2, {63, 62, 20});
  ASSERT_FALSE(b.PowerUp().stop);
  // The header blocks: DUT0 with 61 bad: 63, 62, 60, 59; DUT2: 61, 60, 59, 58.
  const uint32_t top[3][4] = {{59, 60, 62, 63}, {60, 61, 62, 63}, {58, 59, 60, 61}};
  for (int d = 0; d < 3; ++d)
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(b.Phys(d, 60 + i), top[d][i]) << d << " " << i;
  b.Program();
  b.ExpectBlocksAt({{1, 3, 4}, {1, 7, 8}, {0, 51, 51}, {2, 51, 52}});
  // DUT1 (bad block 3): field 52 = physical block of logical 52; record 0
  // (block 7) -> 8, record 9 (block 30) -> 31; count 1.
  for (uint32_t page : {0u, 1u, 2u, 7u}) {
    SCOPED_TRACE(page);
    for (uint32_t i = 0; i < 4; ++i) {
      b.ExpectPageBytes(1, top[1][i], page, 0, ExpectedHeader(b, page, 53, 1, {{0, 8}, {9, 31}}));
      b.ExpectPageBytes(3, 60 + i, page, 0, ExpectedHeader(b, page, 52, 0, {{0, 7}, {9, 30}}));
    }
    b.ExpectPageBytes(2, 58, page, 0, ExpectedHeader(b, page, 53, 3, {{0, 7}, {9, 31}}));
  }
  // Pages 8 and up of a header block are the image's own.
  b.ExpectPageIsImage(3, 63, 8, 63, 8);
  b.ExpectPageIsImage(0, 59, 15, 60, 15);
  EXPECT_TRUE(b.Verify().empty());
  b.Destroy();
}

TEST(SkipMx31, HeaderChecks) {
  struct Case {
    const char* label;
    std::function<void(Mx31Bench&)> edit;
    uint32_t code;
  };
  // clang-format off
  const Case cases[] = {
      {"signature", [](Mx31Bench& b) { b.ImagePage(60, 0)[3] = 0x41; }, 40},
      {"record beyond the device",
       [](Mx31Bench& b) { PutLe32(b.ImagePage(60, 0) + RecordAt(3) + 8,
                                  64); PutLe32(b.ImagePage(60, 0) + RecordAt(3) + 4, 1); }, 553},
      {"work space", [](Mx31Bench& b) { b.host().workspace_size = 5 * 0x4200 - 1; }, 545},
  };
  // clang-format on
  for (const Case& c : cases) {
    Mx31Bench b;
    c.edit(b);
    const auto e = ErrorOf([&] { b.Build(134); });
    EXPECT_EQ(e.code, c.code) << c.label;
  }
  // An unused record (id 255) may name any block.
  Mx31Bench unused;
  PutLe32(unused.ImagePage(60, 0) + RecordAt(5) + 8, 0xFFFFFFF0u);
  EXPECT_EQ(ErrorOf([&] { unused.Build(134); }).code, 0u);

  SchemeBench small(Geometry::Small512());
  EXPECT_EQ(ErrorOf([&] { small.Build(134); }).code, 553u);
}

TEST(SkipMx31, MarkerOffsetOption) {
  Mx31Bench b;
  b.SetFeature("Bad Block Marker Offset", 1);
  b.Construct(134);
  EXPECT_EQ(b.scheme()->GetBadBlockMarkOffset(), 48u);
  SchemeBench small(Geometry::Small512());
  small.SetFeature("Bad Block Marker Offset", 1);
  const auto e = ErrorOf([&] { small.Construct(134); });
  EXPECT_EQ(e.msg, "Invalid setting for \"BB Marker Offset\"");
}

}  // namespace
