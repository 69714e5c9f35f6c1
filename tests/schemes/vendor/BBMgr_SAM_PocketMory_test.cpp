// Scheme 111 "Samsung PocketMory Filesystem" on the scheme bench: the VFL
// context page and the flag page per socket byte for byte (with their spare
// areas and 7-byte codes), the block maps of the seven areas, the pages not
// programmed, the socket failures and the refused jobs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/codec/VflSectorCode.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"

using bbmtest::Geometry;
using bbmtest::SchemeBench;
using testsupport::ErrorOf;
using testsupport::FailuresOf;
using testsupport::Logged;

namespace {

// 48 blocks of 128 pages (the flag page is page 126).
Geometry Device() { return Geometry{"pm 2048+64 x8", 48, 128, 2048, 64, 8, 8, 0}; }

struct Area {
  uint32_t start, end, length;
};
// 1 boot, 2 TOC, 3 pairs, 4 VFL, 5 contexts, 6 VFS reserve, 7 VFL.
const Area kAreas[7] = {{0, 0, 1}, {1, 3, 1}, {4, 11, 4}, {12, 19, 6}, {20, 23, 1}, {24, 31, 0}, {32, 47, 8}};

void SetAreas(SchemeBench& b, const Area (&a)[7], uint32_t option1 = 0) {
  for (int n = 0; n < 7; ++n) {
    const std::string p = "PocketMory " + std::to_string(n + 1) + " ";
    b.SetFeature(p + "Start", a[n].start);
    b.SetFeature(p + "End", a[n].end);
    b.SetFeature(p + "Length", a[n].length);
    b.SetFeature(p + "Option", n == 0 ? option1 : 0);
  }
}

// The spare area of a 2048-byte page: the head, the four sector codes and
// the code of the spare's bytes 4-47, twice.
void Spare(std::vector<uint8_t>& page, uint8_t kind) {
  uint8_t* sp = page.data() + 2048;
  std::fill(sp, sp + 64, 0xFF);
  sp[1] = 0x00;
  sp[8] = kind == 0 ? 0xFF : 0x00;
  for (int i = 0; i < 4; ++i) {
    ecc::sector::Vfl53(page.data() + 512 * i, 512, sp + 16 + 8 * i);
    sp[23 + 8 * i] = 0x00;
  }
  std::vector<uint8_t> block(512, 0xFF);
  std::copy(sp + 4, sp + 48, block.begin());
  ecc::sector::Vfl53(block.data(), 512, sp + 48);
  sp[55] = 0x00;
  std::copy(sp + 48, sp + 56, sp + 56);
}

struct Context {
  uint32_t index, count;
  std::vector<std::pair<uint32_t, uint16_t>> table;  // entries other than the area-6 zeros
  uint8_t bitmap0;
  uint8_t flags[4];
};

std::vector<uint8_t> ContextPage(const Context& c) {
  std::vector<uint8_t> p(2112, 0xFF);
  std::fill(p.begin(), p.begin() + 2048, 0x00);
  std::fill(p.begin(), p.begin() + 2012, 0xFF);
  auto le = [&](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) p[at + i] = uint8_t(v >> (8 * i));
  };
  le(0, 0, 4);
  for (uint32_t i = 0; i < 10; ++i) le(4 + 2 * i, 32 + i, 2);
  le(134, 0, 2);
  le(140, c.index, 4);
  le(144, c.count, 2);
  le(146, 0, 2);
  le(148, 0, 2);
  le(150, c.count, 2);
  for (uint32_t e = 0; e < 8; ++e) le(152 + 2 * e, 0, 2);  // area 6, good
  for (const auto& t : c.table) le(152 + 2 * t.first, t.second, 2);
  p[1752] = c.bitmap0;
  for (int i = 0; i < 4; ++i) p[2008 + i] = c.flags[i];
  Spare(p, 1);
  return p;
}

std::vector<uint8_t> FlagPage(const uint8_t (&flags)[4]) {
  std::vector<uint8_t> p(2112, 0xFF);
  std::copy(flags, flags + 4, p.begin());
  Spare(p, 0);
  return p;
}

}  // namespace

// DUT 1: bad blocks in areas 3, 4, 6 and 7; DUT 2: the TOC's first block
// and a context block; DUT 0 none.
TEST(PocketMory, ContextsFlagsAndMapsPerSocket) {
  SchemeBench b(Device(), 24);
  b.PadImage(48);
  SetAreas(b, kAreas);
  // Block 1 page 3 erased: not programmed; page 4 one byte off erased: programmed.
  std::fill(b.ImagePage(1, 3), b.ImagePage(1, 3) + 2112, 0xFF);
  std::fill(b.ImagePage(1, 4), b.ImagePage(1, 4) + 2112, 0xFF);
  b.ImagePage(1, 4)[2100] = 0xFE;
  b.Build(111);
  b.SetBadBlocks(1, {5, 13, 30, 34});
  b.SetBadBlocks(2, {1, 23});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();

  const Context cx[3] = {
      // Two pairs in area 5: the last two flags keep their fill.
      {3, 0, {}, 0xFF, {0, 0, 0xFF, 0xFF}},
      // 13 and 34 head the table, 30 (entry 6) bad in the reserve.
      {3, 3, {{0, 13}, {1, 34}, {6, 0xFFFF}}, 0xB7, {0, 0, 0xFF, 0xFF}},
      {3, 1, {}, 0xFF, {0, 1, 0xFF, 0xFF}},
  };
  for (int d = 0; d < 3; ++d) {
    SCOPED_TRACE(d);
    ASSERT_NE(b.DevicePage(d, 20, 0), nullptr);
    EXPECT_EQ(*b.DevicePage(d, 20, 0), ContextPage(cx[d]));
    ASSERT_NE(b.DevicePage(d, 0, 126), nullptr);
    EXPECT_EQ(*b.DevicePage(d, 0, 126), FlagPage(cx[d].flags));
  }
  // Area 3 on good pairs, area 4 and 7 bad blocks on their table entry's
  // reserve block, the TOC on its first good block.
  b.ExpectBlocksAt(
      {{0, 4, 4}, {1, 4, 6}, {1, 5, 7}, {1, 6, 8}, {1, 7, 9}, {1, 13, 24}, {2, 1, 2}, {0, 13, 13}},
      bbmtest::Area::kMain);
  EXPECT_EQ(b.Phys(1, 34), 25u);
  EXPECT_EQ(b.Phys(1, 35), 35u);
  // Pad blocks are not programmed; erased image pages neither.
  b.ExpectBlocksBlank({{0, 2}, {0, 3}, {0, 8}, {0, 18}, {0, 21}});
  EXPECT_FALSE(b.Programmed(0, 1, 3));
  EXPECT_TRUE(b.Programmed(0, 1, 4));
  EXPECT_TRUE(b.Verify().empty());
  b.Destroy();
}

// Failures: the bank's system block, too few TOC or VFS reserve blocks, too
// few good pairs in area 3, a replacement or context block that is bad.
TEST(PocketMory, SocketFailures) {
  // Two banks of 24 blocks (logical banks of E7 + 1 = 24 blocks).
  const Area twoBanks[7] = {{0, 0, 1},   {1, 3, 1},   {4, 7, 2},  {8, 11, 2},
                            {12, 15, 1}, {16, 19, 0}, {20, 23, 2}};
  struct Case {
    std::vector<uint32_t> bad;
    const char* line;
    bool banks = false;
  };
  const Case cases[] = {
      {{24}, "System block is bad, 24 bad block in socket 3 \n", true},
      {{1, 2, 3}, "Not enough blocks in TOC on DUT3 \n"},
      {{12, 13, 14, 15, 32, 33, 34, 35}, "Not enough blocks in VFS reserved area on DUT3 \n"},
      {{4, 7, 9}, "Not enough good block pairs in PocketMory 3 on DUT3 \n"},
      {{24, 12}, "No reserved block for bad block 12 in PocketMory 4 on DUT3 \n"},
      {{21}, "Context block 21 is bad on DUT3 \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    SchemeBench b(Device(), 1);
    b.PadImage(48);
    if (c.banks)
      SetAreas(b, twoBanks, 0x01000000);
    else
      SetAreas(b, kAreas);
    b.host().fail_policy = [](const sim::SocketFailure&) { return false; };
    b.Build(111);
    b.SetBadBlocks(1, c.bad);
    EXPECT_TRUE(b.PowerUp().stop);
    EXPECT_TRUE(Logged(b.host(), c.line)) << b.EventLog();
    const auto f = FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS);
    ASSERT_FALSE(f.empty());
    EXPECT_EQ(f.back().mask, 0x2);
  }
}

// Jobs the context cannot describe are refused with error 553.
TEST(PocketMory, RefusedJobs) {
  struct Case {
    int area;  // 1-based; 0: none
    Area value;
    uint32_t img;
    std::string msg;
  };
  const Case cases[] = {
      {7, {32, 49, 8}, 48, "Partition End Address exceeds device size."},
      {0, {}, 49, ""},
      {5, {10, 23, 1}, 48, ""},  // 14 context blocks
  };
  for (const Case& c : cases) {
    Area a[7];
    std::copy(kAreas, kAreas + 7, a);
    if (c.area != 0) a[c.area - 1] = c.value;
    SchemeBench b(Device(), 1);
    b.PadImage(c.img);
    SetAreas(b, a);
    const auto e = ErrorOf([&] { b.Build(111); });
    EXPECT_EQ(e.code, 553u) << c.area;
    if (!c.msg.empty()) {
      EXPECT_EQ(e.msg, c.msg);
    }
  }
  // A missing feature names itself.
  SchemeBench m(Device(), 1);
  SetAreas(m, kAreas);
  m.host().features.erase("PocketMory 4 Length");
  const auto e = ErrorOf([&] { m.Build(111); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.msg, "Missing parameter: PocketMory 4 Length");
}
