// The reserved-area family on the scheme bench: CORBELI (218), RBAQDT25 and
// 22 (275, 280), RBAQDT14 (277) and BCM (193).  Per socket the
// replacements, counts and table copies, every table page byte for byte
// (words, entries, the spare codes computed by the toolkit's codes, which
// their own tests check against models), the messages and the failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bbm/codec/HammingCodes.h"
#include "bbm/codec/ReserveAreaCodes.h"
#include "schemes/vendor/BBMgr_CorbeliTelecom.h"
#include "schemes/vendor/BBMgr_RBA4BCM.h"
#include "schemes/vendor/BBMgr_RBA_QDT14.h"
#include "schemes/vendor/BBMgr_RBA_QDT22.h"
#include "schemes/vendor/BBMgr_RBA_QDT25.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"
#include "tests/schemes/DescriptorFields.h"

using bbmtest::Geometry;
using bbmtest::kEveryDut;
using bbmtest::SchemeBench;
using testsupport::ErrorOf;
using testsupport::FailuresOf;
using testsupport::Logged;
using testsupport::OneFailureOn;

namespace {

desctest::Fields List(const rba::Rules& r) {
  desctest::Fields f;
  f.Enum("table", r.format.table, {"kCorbeli", "kBchM14", "kBchM13", "kRsSectors"});
  f.Enum("copies", r.format.copies, {"kFixed", "kLowestHighest", "kFirstAboveBelow", "kBlockZero"});
  f.Enum("count", r.format.count, {"kReplaced", "kListedBelow"});
  f.Enum("other_pages", r.format.other_pages, {"kImage", "kZeroPage", "kBlankSectors"});
  f.Num("shift_one", r.format.shift_one);
  f.Text("dtor", r.texts.dtor);
  f.TextValue("block0_line", r.texts.block0_line ? "true" : "false");
  return f;
}

// How the members differ from the template (a default-made descriptor,
// 218's); 280 is a 275 with its own numbers.
TEST(ReservedArea, MembersDescriptors) {
  const struct {
    const char* member;
    const rba::Rules& rules;
    const char* format;
    const char* texts;
  } rows[] = {
      {"218 CORBELI", BBMgrCORBELI::kRules, "", ""},
      {"193 RBA4BCM", BBMgrRBA4BCM::kRules, "table=kBchM13 copies=kFirstAboveBelow", "dtor"},
      {"277 QDT14", BBMgrRBAQDT14::kRules,
       "table=kRsSectors copies=kBlockZero count=kListedBelow other_pages=kBlankSectors shift_one=true",
       "dtor block0_line=true"},
      {"275 QDT25", BBMgrRBAQDT25::kRules,
       "table=kBchM14 copies=kLowestHighest count=kListedBelow other_pages=kZeroPage",
       "dtor block0_line=true"},
      {"280 QDT22", BBMgrRBAQDT22::kRules,
       "table=kBchM14 copies=kLowestHighest count=kListedBelow other_pages=kZeroPage",
       "dtor block0_line=true"},
  };
  const desctest::Fields reference = List(rba::Rules());
  for (const auto& row : rows) {
    SCOPED_TRACE(row.member);
    EXPECT_EQ(desctest::Changed(List(row.rules), reference), row.format);
    EXPECT_EQ(desctest::Changed(List(row.rules), reference, desctest::kTexts), row.texts);
  }
}

using Bytes = std::vector<uint8_t>;

void Be(Bytes& p, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}
void Le(Bytes& p, size_t at, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) p[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A bench on a device of `blocks` blocks of `pages` pages, its image padded
// to the device.
struct Bench {
  explicit Bench(uint32_t blocks, uint32_t pages = 2, uint32_t max = 80)
      : b(Geometry::Tiny(blocks, pages, max), 8) {
    b.PadImage(blocks);
  }
  SchemeBench b;
};

// ---------------------------------------------------------------- CORBELI

Bytes CorbeliPage(const Geometry& g, uint32_t count,
                  const std::vector<std::pair<uint32_t, uint32_t>>& entries) {
  Bytes p(g.page_bytes(), 0xFF);
  p[0] = 0x81;
  p[1] = 0x7E;
  Le(p, 2, count, 2);
  for (size_t k = 0; k < entries.size(); ++k) {
    Le(p, 4 + 4 * k, entries[k].first, 2);
    Le(p, 6 + 4 * k, entries[k].second, 2);
  }
  ecc::hamming::AddressParity3(p.data(), &p[g.main_bytes() + 6]);
  return p;
}

TEST(Corbeli, ReplacesBelowTheTableBlocksPerSocket) {
  Bench x(2048);  // reserve 2006 .. 2045, tables 2046, 2047
  SchemeBench& b = x.b;
  b.Build(218);
  EXPECT_TRUE(Logged(b.host(), "Device Total Blocks=2048, Reserved Area Blocks = 40"));
  b.SetBadBlocks(1, {7, 20, 2045});
  b.SetBadBlocks(2, {2046});
  b.SetBadBlocks(3, {2010});
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_TRUE(Logged(b.host(), "Not enough blocks for bad block table area 2 on DUT2 \n"));
  ASSERT_TRUE(OneFailureOn(b.host(), AlgorithmTypes::DEV_OP_ACCESS, 0x4));
  b.Program();
  EXPECT_TRUE(b.Verify().empty());
  const Geometry& g = b.geo();
  b.ExpectBlocksAt({{1, 7, 2044}, {1, 20, 2043}, {0, 7, 7}, {3, 5, 5}});
  b.ExpectPagesHold({{0, 2046, 0, 0, CorbeliPage(g, 0, {})},
                     {0, 2047, 0, 0, CorbeliPage(g, 0, {})},
                     {1, 2046, 0, 0, CorbeliPage(g, 3, {{7, 2044}, {20, 2043}, {2045, 0}})},
                     {3, 2047, 0, 0, CorbeliPage(g, 0, {{2010, 0}})}});
  b.ExpectBlocksBlank({{0, 2006}, {0, 2045}});
}

// Blocks below 2007 are replaced from the reserve's top; a bad block
// exactly on that boundary is listed without a replacement.
TEST(Corbeli, ABadBlockOnTheReplacementBoundaryIsNotReplaced) {
  Bench x(2048);  // reserve 2006 .. 2045
  SchemeBench& b = x.b;
  b.Build(218);
  b.SetBadBlocks(1, {2006, 2007});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  b.ExpectPagesHold({{1, 2046, 0, 0, CorbeliPage(b.geo(), 1, {{2006, 2045}, {2007, 0}})}});
}

TEST(Corbeli, KnownTablePageAndTheTableBlocksOfOtherSizes) {
  {
    Bench x(1024);
    x.b.Build(218);
    x.b.SetBadBlocks(0, {3});
    ASSERT_FALSE(x.b.PowerUp().stop);
    x.b.Program();
    Bytes want(x.b.geo().page_bytes(), 0xFF);
    const Bytes head = {0x81, 0x7E, 0x01, 0x00, 0x03, 0x00, 0xFD, 0x03};
    std::copy(head.begin(), head.end(), want.begin());
    want[2048 + 6] = 0xCF;
    want[2048 + 7] = 0xFF;
    want[2048 + 8] = 0xF3;
    x.b.ExpectPagesHold({{0, 1022, 0, 0, want}});
    x.b.ExpectBlocksAt({{0, 3, 1021}});
  }
  {
    Bench x(8192, 1);  // the table stays on 1022 and 1023
    x.b.Build(218);
    EXPECT_TRUE(Logged(
        x.b.host(), "Blocks 1022 and 1023 hold the bad block table and are not programmed from the image"));
    ASSERT_FALSE(x.b.PowerUp().stop);
    x.b.Program();
    EXPECT_EQ(x.b.Phys(0, 8190), 1022u);
    EXPECT_EQ(x.b.Phys(0, 8191), 1023u);
    x.b.ExpectPagesHold({{0, 1022, 0, 0, CorbeliPage(x.b.geo(), 0, {})}});
  }
  SchemeBench small(Geometry::Tiny(1000, 1), 8);
  EXPECT_EQ(ErrorOf([&] { small.Build(218); }).code, 553u);
}

// ---------------------------------------------------------------- big-endian tables

Bytes BeTable(const Geometry& g, uint32_t count, uint32_t next,
              const std::vector<std::pair<uint32_t, uint32_t>>& entries, bool m14) {
  Bytes p(g.page_bytes(), 0xFF);
  std::fill(p.begin(), p.begin() + g.main_bytes(), 0x00);
  Be(p, 0, 0x8192A5A7);
  Be(p, 4, count);
  Be(p, 8, next);
  for (size_t k = 0; k < entries.size(); ++k) {
    Be(p, 12 + 8 * k, entries[k].first);
    Be(p, 16 + 8 * k, entries[k].second);
  }
  for (uint32_t i = 0; i < g.main_bytes() / 512; ++i) {
    uint8_t* sp = &p[g.main_bytes() + 16 * i];
    if (m14) {
      Bytes msg(p.begin() + 512 * i, p.begin() + 512 * (i + 1));
      msg.insert(msg.end(), sp, sp + 9);
      ecc::rba::Bch4M14Spare(msg.data(), sp + 9);
    } else {
      ecc::rba::Bch4M13Sector(&p[512 * i], sp + 9);
    }
  }
  return p;
}

TEST(RbaQdt25, FixedLayoutWithTheCopiesNearTheTableBlocks) {
  Bench x(2048, 2, 64);
  SchemeBench& b = x.b;
  b.Build(275);
  EXPECT_EQ(b.scheme()->NumBlocksProgGet(), 1978u);
  b.SetBadBlocks(1, {7, 1976, 1977, 1980, 1990, 2046, 2047});
  b.SetBadBlocks(2, {1976});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  EXPECT_TRUE(b.Verify().empty());
  const Geometry& g = b.geo();
  b.ExpectBlocksAt({{1, 7, 2045}, {0, 7, 7}, {2, 5, 5}});
  EXPECT_EQ(b.Phys(1, 1976), 1978u);
  EXPECT_EQ(b.Phys(1, 1977), 1983u);
  EXPECT_EQ(b.Phys(2, 1976), 1977u);
  const Bytes t1 = BeTable(g, 3, 2041, {{7, 2045}, {1976, 2044}, {1977, 2043}, {1980, 2042}}, true);
  Bytes zero(g.page_bytes(), 0xFF);
  std::fill(zero.begin(), zero.begin() + 2048, 0x00);
  Bytes msg(521, 0xFF);
  std::fill(msg.begin(), msg.begin() + 512, 0x00);
  ecc::rba::Bch4M14Spare(msg.data(), &zero[2048 + 9]);
  for (uint32_t i = 1; i < 4; ++i)
    std::copy(zero.begin() + 2048 + 9, zero.begin() + 2048 + 16, zero.begin() + 2048 + 16 * i + 9);
  b.ExpectPagesHold({{1, 1978, 0, 0, t1},
                     {1, 1983, 0, 0, t1},
                     {1, 1983, 1, 0, zero},
                     {0, 1976, 0, 0, BeTable(g, 0, 2047, {}, true)},
                     {0, 1983, 0, 0, BeTable(g, 0, 2047, {}, true)},
                     {2, 1977, 0, 0, BeTable(g, 0, 2046, {{1976, 2047}}, true)}});
  // The image's blocks from the first table block on are not programmed.
  b.ExpectBlocksBlank({{0, 1977}, {0, 1978}, {0, 1984}});
}

// A 2048-byte table page holds 254 entries: exactly that many bad blocks
// below the reserve fit, one more fails the socket with its line instead
// of losing the last entry.
TEST(RbaQdt25, ATableOfOneEntryMoreThanItsPageFailsTheSocket) {
  for (const uint32_t n : {254u, 255u}) {
    SCOPED_TRACE(n);
    Bench x(4096, 1, 300);
    SchemeBench& b = x.b;
    b.Build(275);
    std::vector<uint32_t> bad;
    for (uint32_t i = 0; i < n; ++i) bad.push_back(100 + i);
    b.SetBadBlocks(2, bad);
    b.PowerUp();
    const auto f = FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS);
    EXPECT_EQ(Logged(b.host(), "Bad block table does not fit its page on DUT2 \n"), n == 255);
    ASSERT_EQ(f.size(), n == 255 ? 1u : 0u);
    if (n == 255) {
      EXPECT_EQ(f[0].mask, 0x4);
    }
  }
}

TEST(RbaQdt25, TheSiblingUsesItsOwnNumbers) {
  Bench x(4096, 1, 64);
  x.b.Build(280);
  EXPECT_EQ(x.b.scheme()->NumBlocksProgGet(), 3954u);
  x.b.SetBadBlocks(0, {2});
  ASSERT_FALSE(x.b.PowerUp().stop);
  x.b.Program();
  EXPECT_EQ(x.b.Phys(0, 2), 4095u);
  EXPECT_EQ(x.b.Phys(0, 3952), 3952u);
  EXPECT_EQ(x.b.Phys(0, 3953), 3967u);
  x.b.ExpectPagesHold({{0, 3967, 0, 0, BeTable(x.b.geo(), 1, 4094, {{2, 4095}}, true)}});
}

TEST(Rba4Bcm, TableCopiesInTheAreaBelowTheReserve) {
  Bench x(2048, 2, 64);  // RBA 1984 .. 2047, table blocks 1952 and 1983
  SchemeBench& b = x.b;
  b.Build(193);
  b.SetBadBlocks(1, {7, 1960, 2046, 2047});
  b.SetBadBlocks(2, {1983});
  b.SetBadBlocks(3, {1952});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  EXPECT_TRUE(b.Verify().empty());
  const Geometry& g = b.geo();
  b.ExpectBlocksAt({{1, 7, 2045}, {0, 7, 7}});
  EXPECT_EQ(b.Phys(2, 1983), 1982u);
  EXPECT_EQ(b.Phys(3, 1952), 1953u);
  b.ExpectPagesHold({{1, 1952, 0, 0, BeTable(g, 3, 2044, {{7, 2045}}, false)},
                     {0, 1983, 0, 0, BeTable(g, 0, 2047, {}, false)},
                     {2, 1982, 0, 0, BeTable(g, 0, 2047, {}, false)},
                     {3, 1953, 0, 0, BeTable(g, 1, 2046, {}, false)}});
  // Nothing of the image lands in the table area or the reserve.
  b.ExpectBlocksBlank({{kEveryDut, 1960}, {0, 1953}, {0, 1985}});
}

// ---------------------------------------------------------------- RBAQDT14

// The sector page: data parts from `table` (then zeros), spare FF with the
// Reed-Solomon parity.
Bytes SectorPage(const Geometry& g, const Bytes& table) {
  Bytes p(g.page_bytes(), 0xFF);
  for (uint32_t i = 0; i < 4; ++i) {
    std::fill(p.begin() + 528 * i, p.begin() + 528 * i + 512, 0x00);
    for (uint32_t j = 0; j < 512 && 512 * i + j < table.size(); ++j) p[528 * i + j] = table[512 * i + j];
    ecc::rba::Rs10Sector(&p[528 * i], &p[528 * i + 518]);
  }
  return p;
}

Bytes LeTable(uint32_t count, uint32_t next, const std::vector<std::pair<uint32_t, uint32_t>>& entries) {
  Bytes t(12 + 8 * entries.size());
  Le(t, 0, 0x8192A5A6, 4);
  Le(t, 4, count, 4);
  Le(t, 8, next, 4);
  for (size_t k = 0; k < entries.size(); ++k) {
    Le(t, 12 + 8 * k, entries[k].first, 4);
    Le(t, 16 + 8 * k, entries[k].second, 4);
  }
  return t;
}

TEST(RbaQdt14, ShiftsTheImageAndWritesSectorPagesInBlockZero) {
  Bench x(1024, 2, 64);
  SchemeBench& b = x.b;
  b.Build(277);
  b.SetBadBlocks(1, {5, 959, 1022, 1023});
  b.SetBadBlocks(2, {960});  // where image block 959 goes
  b.SetBadBlocks(3, [] {
    std::vector<uint32_t> v;
    for (uint32_t i = 1; i <= 64; ++i) v.push_back(i);  // the 64th replacement would be 960
    return v;
  }());
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_TRUE(Logged(b.host(), "Not enough good blocks in the reserved area on DUT1 \n"));
  EXPECT_TRUE(Logged(b.host(), "Block 960 for image block 959 is bad on DUT2 \n"));
  const auto f = FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS);
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].mask, 0x4);
  EXPECT_EQ(f[1].mask, 0x8);
  b.Program();
  EXPECT_TRUE(b.Verify().empty());
  const Geometry& g = b.geo();
  b.ExpectBlocksAt({{1, 4, 1021}, {1, 958, 1020}, {1, 1, 2}, {0, 1, 2}, {0, 959, 960}});
  b.ExpectPagesHold({{0, 0, 0, 0, SectorPage(g, LeTable(0, 1023, {}))},
                     {1, 0, 0, 0, SectorPage(g, LeTable(4, 1019, {{5, 1021}, {959, 1020}}))},
                     {1, 0, 1, 0, SectorPage(g, {})}});
  const Bytes known = {0x83, 0x5D, 0x1B, 0xFB, 0xF9, 0xE3, 0xC5, 0x0A, 0xD1, 0xCA};
  b.ExpectPagesHold({{0, 0, 1, 518, known}});
}

}  // namespace
