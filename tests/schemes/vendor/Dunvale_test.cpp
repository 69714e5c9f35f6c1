// Scheme 222 on the scheme bench: the replacements per socket, block 0's
// header and entry pages byte for byte (words in each swap mode, the ECC
// word and CRC byte of the protected sector), the read-back of a table in
// the byte order that wrote it, the error budgets, messages and failures.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "schemes/vendor/BBMgr_Dunvale_RBA.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"

using bbmtest::Geometry;
using bbmtest::SchemeBench;
using testsupport::ErrorOf;
using testsupport::FailuresOf;
using testsupport::Logged;

namespace {

using Bytes = std::vector<uint8_t>;

Geometry Small(uint32_t blocks) { return Geometry{"512+16 x8", blocks, 32, 512, 16, 8, 8, 5}; }

void Features(SchemeBench& b, uint32_t reserved, uint32_t mode) {
  b.SetFeature("Dun: Manufactory ID", 0xEC);
  b.SetFeature("Dun: Device ID", 0xDA);
  b.SetFeature("Dun: Number of Reserved blocks", reserved);
  b.SetFeature("Dun: Data Swap Mode", mode);
}

// A word in the byte order of a swap mode.
Bytes Word(uint32_t v, uint32_t mode) {
  const Bytes le = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  if (mode == 2) return le;
  if (mode == 1) return {le[2], le[3], le[0], le[1]};
  return {le[3], le[2], le[1], le[0]};
}

// The image page with bytes put at offsets and the 16 spare bytes of the
// protected sector at `at` written at spare offset `spareAt`.
Bytes Expected(SchemeBench& b, uint32_t page, const std::vector<std::pair<uint32_t, Bytes>>& puts,
               uint32_t at, uint32_t spareAt) {
  const Geometry& g = b.geo();
  Bytes p(b.ImagePage(0, page), b.ImagePage(0, page) + g.page_bytes());
  for (const auto& x : puts) std::copy(x.second.begin(), x.second.end(), p.begin() + std::ptrdiff_t(x.first));
  uint8_t sector[512];
  for (uint32_t i = 0; i < 512; ++i) sector[i] = p[at + (i ^ 3u)];
  uint32_t word;
  uint8_t crc;
  GenerateECCandCRC_512(sector, &word, &crc);
  uint8_t* sp = &p[g.main_bytes() + spareAt];
  sp[0] = 0;
  sp[1] = sp[2] = sp[3] = crc;
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 4; ++i) sp[4 + 4 * k + i] = uint8_t(word >> (8 * i));
  return p;
}

struct Layout {
  Geometry g;
  uint32_t mode;
  uint32_t entry_page, entry_byte, entry_spare;
};
void PrintTo(const Layout& l, std::ostream* os) { *os << l.g.label << " mode " << l.mode; }

class Dunvale : public ::testing::TestWithParam<Layout> {};
INSTANTIATE_TEST_SUITE_P(Pages, Dunvale,
                         ::testing::Values(Layout{Geometry::Tiny(32, 64), 2, 63, 1024, 32},
                                           Layout{Geometry::Tiny(32, 64), 1, 63, 1024, 32},
                                           Layout{Small(32), 0, 30, 0, 0}),
                         [](const ::testing::TestParamInfo<Layout>& i) {
                           return std::string(i.param.g.main_bytes() == 2048 ? "P2048" : "P512") + "Mode" +
                                  std::to_string(i.param.mode);
                         });

TEST_P(Dunvale, ReplacesFromTheReserveAndWritesBlockZeroPerSocket) {
  const Layout& l = GetParam();
  SchemeBench b(l.g, 32);
  Features(b, 6, l.mode);  // RBA 26..31
  b.Build(222);
  EXPECT_TRUE(Logged(b.host(), "Only #-1 error-bits allowed at maximum per block\n"));
  EXPECT_EQ(b.scheme()->NumBlocksProgGet(), 26u);
  const std::vector<uint32_t> bad[4] = {{3, 9}, {}, {2, 31}, {5}};
  for (int d = 0; d < 4; ++d) b.SetBadBlocks(d, bad[d]);
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  EXPECT_TRUE(b.Verify().empty());
  b.ExpectBlocksAt({{0, 3, 31}, {0, 9, 30}, {0, 4, 4}, {1, 3, 3}, {2, 2, 30}, {3, 5, 31}});
  const uint32_t mainWords = l.g.page_words;
  const std::vector<std::pair<uint32_t, Bytes>> header = {
      {68, Word(0xEC + 256 * 0xDA, l.mode)},
      {72, Word(l.g.pages_per_blk * mainWords, l.mode)},
      {76, Word(32 * l.g.pages_per_blk * mainWords, l.mode)},
      {104, Word(8, l.mode)},
      {108, Word(l.g.main_bytes() == 2048 ? 130048 : 15360, l.mode)},
      {132, Word(l.g.main_bytes(), l.mode)}};
  const std::vector<std::vector<uint32_t>> entries = {
      {3u << 16 | 31, 9u << 16 | 30}, {}, {2u << 16 | 31, 31u << 16 | 30}, {5u << 16 | 31}};
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d));
    std::vector<std::pair<uint32_t, Bytes>> e = {{l.entry_byte, Bytes(4 * 64, 0xFF)}};  // the 64 slots
    for (size_t k = 0; k < entries[size_t(d)].size(); ++k)
      e.push_back({l.entry_byte + 4 * uint32_t(k), Word(entries[size_t(d)][k], l.mode)});
    b.ExpectPagesHold({{d, 0, 0, 0, Expected(b, 0, header, 0, 0)},
                       {d, 0, l.entry_page, 0, Expected(b, l.entry_page, e, l.entry_byte, l.entry_spare)}});
    b.ExpectPageIsImage(d, 0, 1, 0, 1);
  }
  b.ExpectBlocksBlank({{1, 26}, {1, 31}});
}

TEST(DunvaleScheme, ReadsBackATableInItsByteOrderFromItsSixtyFourSlots) {
  for (uint32_t mode : {2u, 1u}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    SchemeBench b(Geometry::Tiny(32, 64), 32);
    Features(b, 6, mode);
    b.SetFeature("bad block detection", 1);
    b.Build(222);
    bbmtest::Page page(b.geo().page_bytes(), 0xFF);
    const Bytes first = Word(7u << 16 | 31, mode), last = Word(12u << 16 | 30, mode),
                past = Word(13u << 16 | 29, mode);
    std::copy(first.begin(), first.end(), page.begin() + 1024);
    std::copy(last.begin(), last.end(), page.begin() + 1024 + 4 * 63);
    std::copy(past.begin(), past.end(), page.begin() + 1024 + 4 * 64);  // no slot of the table
    b.SetDevicePage(1, 0, 63, page);
    const auto r = b.PowerUp();
    ASSERT_FALSE(r.stop);
    ASSERT_TRUE(r.scheme_map);
    EXPECT_EQ(r.map[7], 0x2);
    EXPECT_EQ(r.map[12], 0x2);
    EXPECT_EQ(r.map[13], 0x0);
    EXPECT_EQ(r.map[31], 0x0);
  }
}

TEST(DunvaleScheme, FailsSocketsBeyondTheReserveOrWithALoopingChain) {
  SchemeBench b(Geometry::Tiny(32, 64), 32);
  Features(b, 6, 2);
  b.SetFeature("Dun: Next Block of Reserved Area", 10);
  b.Build(222);
  b.SetBadBlocks(0, {1, 2, 3, 4, 5, 6, 7});  // 7 > 6
  b.SetBadBlocks(2, {5, 8, 9});              // 8 is its own replacement
  EXPECT_FALSE(b.PowerUp().stop);
  EXPECT_TRUE(Logged(b.host(), "Found too many bad blocks: 7, on DUT4, max allowed is 6 \n"));
  EXPECT_TRUE(Logged(b.host(), "Replacement of a bad block returns to a bad block on DUT2 \n"));
  const auto f = FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS);
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].mask, 0x1);
  EXPECT_EQ(f[1].mask, 0x4);
}

TEST(DunvaleScheme, ErrorBudgets) {
  SchemeBench b(Geometry::Tiny(32, 64), 32);
  Features(b, 6, 2);
  b.SetFeature("Max Error Bits Per Block", 5);
  b.SetFeature("No Error Bits Area: Start Block", 4);
  b.SetFeature("No Error Bits Area: Num Blocks", 2);
  b.Build(222);
  EXPECT_TRUE(Logged(b.host(), "#2 Block(s) from #4 DO NOT allow error-bits\n"));
  BadBlockMgr* s = b.scheme();
  for (int blk : {3, 4, 5, 6}) {
    const int want = blk == 4 || blk == 5 ? 0 : -1;
    EXPECT_EQ(s->ErrorBitsAllowedPerPage(blk), want) << blk;
    EXPECT_EQ(s->ErrorBitsAllowedPerSector(blk), want) << blk;
  }
  EXPECT_EQ(s->TotallyErrorBitsAllowedInBlock(3), 5);
}

TEST(DunvaleScheme, RefusesMissingFeaturesAndAReserveWithoutRoom) {
  struct Case {
    Geometry g;
    const char* drop;  // feature left out
    uint32_t reserved;
    const char* message;  // null: accepted
  } cases[] = {
      {Geometry::Tiny(32, 64), "Dun: Manufactory ID", 6, "Missed Special Feature 'Dun: Manufactory ID'"},
      {Geometry::Tiny(32, 64), "Dun: Device ID", 6, "Missed Special Feature 'Dun: Device ID'"},
      {Geometry::Tiny(32, 64), "Dun: Number of Reserved blocks", 6,
       "Missed Special Feature 'Dun: Number of Reserved blocks'"},
      {Geometry::Tiny(32, 64), "", 33, "the value of 'Dun: Number of Reserved blocks' is over range!"},
      {Geometry::Tiny(32, 64), "", 0, nullptr},
      {Small(128), "", 64, nullptr},
      {Small(128), "", 65, "the value of 'Dun: Number of Reserved blocks' is over range!"},
      {Geometry::ThisBuild(), "", 64, nullptr},
      {Geometry::ThisBuild(), "", 65, "the value of 'Dun: Number of Reserved blocks' is over range!"},
  };
  for (const Case& c : cases) {
    SchemeBench b(c.g, 8);
    Features(b, c.reserved, 2);
    b.host().features.erase(c.drop);
    const auto e = ErrorOf([&] { b.Build(222); });
    if (c.message == nullptr) {
      EXPECT_EQ(e.code, 0u) << c.reserved;
      continue;
    }
    EXPECT_EQ(e.code, 553u) << c.drop;
    EXPECT_EQ(e.msg, c.message) << c.drop;
  }
}

}  // namespace
