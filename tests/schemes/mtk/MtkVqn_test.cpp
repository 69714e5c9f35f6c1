// "MTK VQN/PX4/RM8 Style" (178) on the scheme bench: the FDM 4 layout per
// socket with bad blocks that differ per socket and every page it rewrites
// byte for byte (boot header, list page, block table, pattern pages), the
// FOTA-style pages and chained partitions of feature mode 2, the FS checks,
// and the refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "schemes/mtk/BBMgr_MTK_VQN.h"
#include "schemes/mtk/BBMgr_MTK_VQN_V306.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"
#include "tests/schemes/DescriptorFields.h"
#include "tests/schemes/mtk/MtkTestSupport.h"

using bbmtest::Geometry;
using bbmtest::SchemeBench;
using namespace mtktest;
using testsupport::ErrorOf;
using testsupport::FailuresOf;
using testsupport::Logged;
using testsupport::OneFailureOn;

namespace {

// Start, Size, Attribute, Max Blks.
struct Part {
  uint32_t start, size, attr, max;
};

Geometry Small(uint32_t badMax = 40) {
  return Geometry{"mtk 2048+64 x8, 4 pages", 1024, 4, 2048, 64, 8, badMax, 0};
}

// The FDM 4 layout: header block 0; partition 0 at 1 (2 blocks), 1 at 3
// (2), 2 at 5 (2, a block table); FS logical blocks 10..13, pattern blocks
// 14 and 15, the pattern page in block 16 page 0 and the map table (count,
// then the placement values) at block 16 page 1; two regions from
// physical block 12.
const std::vector<Part> kParts = {{1, 2, 0, 0}, {3, 2, 0, 0}, {5, 2, 1, 0}};
const std::vector<uint32_t> kValues = {0, 1, 244, 245};

struct Config {
  uint32_t mode = 3;
  std::vector<Part> parts = kParts;
  std::vector<uint32_t> values = kValues;
  uint32_t fsStart = 10, fsPhys = 12, fsBlocks = 512;
};

uint32_t MapOffset(const SchemeBench& b) { return 16 * b.geo().block_bytes() + b.geo().page_bytes(); }

void Configure(SchemeBench& b, const Config& s) {
  b.SetFeature("FMD Version", 0x400);
  b.SetFeature("ECC Version", 1);
  b.SetFeature("Feature set", s.mode);
  b.SetFeature("Map Table Offset", MapOffset(b));
  b.SetFeature("FielSystem Start Block", s.fsStart);
  b.SetFeature("FielSystem Start Physical Block", s.fsPhys);
  b.SetFeature("FileSystem Physical number of Blocks", s.fsBlocks);
  b.SetFeature("Max Partitions", uint32_t(s.parts.size()));
  for (size_t i = 0; i < s.parts.size(); ++i) {
    const std::string n = "MTK Partition " + std::to_string(i) + " ";
    b.SetFeature(n + "Start", s.parts[i].start);
    b.SetFeature(n + "Size", s.parts[i].size);
    b.SetFeature(n + "Attribute", s.parts[i].attr);
    b.SetFeature(n + "Max Blks", s.parts[i].max);
  }
  uint8_t* table = b.ImagePage(16, 1);
  Le32(table, uint32_t(s.values.size()));
  for (size_t j = 0; j < s.values.size(); ++j) Le32(table + 4 + 4 * j, s.values[j]);
}
void Make(SchemeBench& b, const Config& s, uint32_t id = 178) {
  Configure(b, s);
  b.Build(id);
}

desctest::Fields List(const mtk::VqnRules& r) {
  desctest::Fields f;
  f.TextValue("debug", r.texts.debug ? "true" : "false");
  return f;
}

// How the members differ from the template (a default-made descriptor,
// 178's): in their texts only, 185's format differences being its hooks.
TEST(MtkVqn, MembersDescriptors) {
  const struct {
    const char* member;
    const mtk::VqnRules& rules;
    const char* texts;
  } rows[] = {
      {"178", BBMgr_MTK_VQN::kRules, ""},
      {"185 V306", BBMgr_MTK_VQN_V306::kRules, "debug=false"},
  };
  const desctest::Fields reference = List(mtk::VqnRules());
  for (const auto& row : rows) {
    SCOPED_TRACE(row.member);
    EXPECT_EQ(desctest::Changed(List(row.rules), reference, desctest::kTexts), row.texts);
  }
}

// 178 and its revision 185 lay out these cases alike.
class MtkVqnBoth : public ::testing::TestWithParam<uint32_t> {};
INSTANTIATE_TEST_SUITE_P(Schemes, MtkVqnBoth, ::testing::Values(178u, 185u),
                         [](const ::testing::TestParamInfo<uint32_t>& i) {
                           return "Id" + std::to_string(i.param);
                         });

// Version-1 spare of a code page of four sectors.
void CodeSpare(Bytes& p) {
  for (uint32_t i = 0; i < 4; ++i) SectorCode(p, 2048, i, 44 + 4 * i);
  Checksum(p, 2048);
}

TEST_P(MtkVqnBoth, Fdm4LayoutPerSocket) {
  SchemeBench b(Small(), 17);
  Make(b, Config{}, GetParam());
  // DUT 1: a bad code block; DUT 2: a run at the start of region 0; DUT 3:
  // one bad block in region 1.
  b.SetBadBlocks({{1, 2}, {12, 4}, {13, 4}, {300, 8}});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  // clang-format off
  const std::map<uint32_t, uint32_t> place[4] = {
      {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {10, 13}, {11, 14}, {12, 269}, {13, 270}, {14, 12},
       {15, 268}},
      {{1, 0}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {10, 13}, {11, 14}, {12, 269}, {13, 270}, {14, 12},
       {15, 268}},
      {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {10, 15}, {11, 16}, {12, 269}, {13, 270}, {14, 14},
       {15, 268}},
      {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {10, 13}, {11, 14}, {12, 269}, {13, 270}, {14, 12},
       {15, 268}},
  };
  // clang-format on
  const uint32_t pattern[4][2] = {{12, 12}, {12, 12}, {14, 12}, {12, 13}};
  for (int d = 0; d < 4; ++d) {
    b.ExpectPlacement(d, place[d]);
    std::map<std::pair<uint32_t, uint32_t>, Bytes> want;
    auto at = [&](uint32_t l) { return place[d].at(l); };
    Bytes boot = ImagePage(b, 1, 0);
    for (uint32_t g = 0; g < 8; ++g)
      for (uint32_t j = 1; j <= 6; ++j) Le16(&boot[64 * g + 50 + 2 * (j - 1)], j == 1 ? at(2) : 0);
    CodeSpare(boot);
    want[{1, 0}] = boot;
    Bytes list = ImagePage(b, 3, 3);
    for (uint32_t k = 0; k < 10; ++k) Le32(&list[16 * k + 8], k == 0 ? at(3) : k == 1 ? at(5) : 0);
    Tag(&list[16 + 12], "ENFB");
    Le32(&list[160], 2);
    CodeSpare(list);
    want[{3, 3}] = list;
    Bytes table = ImagePage(b, 5, 0);
    Le32(&table[0], at(6));
    Le32(&table[4], d == 1 ? 7 : 6);  // block 7 (not programmed) is mapped all the same
    CodeSpare(table);
    want[{5, 0}] = table;
    for (uint32_t r = 0; r < 2; ++r) {
      Bytes pat = ImagePage(b, 16, 0);
      Le32(&pat[64], pattern[d][r]);
      Le32(&pat[320], pattern[d][r]);
      Le32(&pat[2048 + 4], pattern[d][r]);
      SectorCode(pat, 2048, 0, 8);
      SectorCode(pat, 2048, 1, 24);
      SectorCode(pat, 2048, 2, 40);
      SectorCode(pat, 2048, 3, 56);
      want[{14 + r, 0}] = pat;
    }
    for (const auto& kv : place[d])
      for (uint32_t p = 0; p < 4; ++p) {
        auto it = want.find({kv.first, p});
        const Bytes w = it != want.end() ? it->second : ImagePage(b, kv.first, p);
        const Bytes got = DevicePage(b, d, kv.second, p);
        EXPECT_EQ(got, w) << "DUT " << d << " logical " << kv.first << " page " << p << ": " << Diff(got, w);
      }
  }
  EXPECT_TRUE(b.Verify().empty());
}

// Feature mode 2: block Start(1) carries the list header, space and list
// pages; the partitions from the first reserving one at index 2 on are
// chained after their predecessors' reservations.
TEST_P(MtkVqnBoth, Mode2FotaPagesAndChain) {
  SchemeBench b(Small(), 17);
  Config s;
  s.mode = 2;
  // Partition 2 reserves 4 blocks: partition 3 starts 4 good blocks after it.
  s.parts = {{1, 2, 0, 0}, {3, 1, 0, 0}, {4, 2, 2, 4}, {6, 2, 1 | 8, 0}};
  s.fsStart = 10;
  s.fsPhys = 20;
  Make(b, s, GetParam());
  b.SetBadBlocks(1, {8});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  // Code blocks 1..5 by the device walk, partition 3 from phys(4) + 4.
  const std::map<uint32_t, uint32_t> place[2] = {
      {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 7}, {7, 8}},
      {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 7}, {7, 9}},
  };
  for (int d = 0; d < 2; ++d) {
    b.ExpectPlacement(d, place[d]);
    auto at = [&](uint32_t l) { return place[d].at(l); };
    Bytes header = ImagePage(b, 3, 0);
    std::memcpy(header.data(), "MTK_FOTA_SUPER_BLOCK_HEADER_V01", 31);
    EXPECT_EQ(HandOut(b, 3, 0).page[d], header);
    Bytes space = ImagePage(b, 3, 1);
    Le32(&space[4], 2);
    const uint32_t rec[2][3] = {{at(4), at(5), at(4) + 3}, {at(6), at(7), at(7)}};
    for (uint32_t k = 0; k < 14; ++k)
      for (uint32_t w = 0; w < 3; ++w)
        Le32(&space[(k < 10 ? 8 + 12 * k : 144 + 12 * (k - 10)) + 4 * w], k < 2 ? rec[k][w] : 0);
    std::memset(&space[128], 0xFF, 16);
    std::memset(&space[192], 0, 76);
    Le32(&space[268], Sum67(space.data()));
    CodeSpare(space);
    const Handed got = HandOut(b, 3, 1);
    EXPECT_EQ(got.page[d], space) << "DUT " << d << ": " << Diff(got.page[d], space);
    Bytes list = ImagePage(b, 3, 2);
    for (uint32_t k = 0; k < 10; ++k) Le32(&list[16 * k + 8], k == 0 ? at(6) : k == 1 ? at(6) : 0);
    Tag(&list[12], "RESB");
    Tag(&list[16 + 12], "ENFB");
    Le32(&list[160], 2);
    CodeSpare(list);
    EXPECT_EQ(HandOut(b, 3, 2).page[d], list) << "DUT " << d << ": " << Diff(HandOut(b, 3, 2).page[d], list);
    // Partition 3's block table (index 3): its one entry, logical block 7.
    Bytes table = ImagePage(b, 6, 0);
    Le32(&table[0], at(7));
    Le32(&table[4], 0xFFFFFFFF);  // block 8 (the gap) has no physical block
    CodeSpare(table);
    EXPECT_EQ(HandOut(b, 6, 0).page[d], table) << "DUT " << d;
  }
}

// The FS checks: too many bad blocks in the regions, an FS that would start
// below the last code block, a placement value past the last region.
TEST(MtkVqn, FsChecksFailTheSocket) {
  struct Case {
    const char* what;
    std::vector<uint32_t> bad1;  // DUT 1's bad blocks
    std::vector<uint32_t> values;
    uint32_t fsPhys;
    const char* line;
  };
  std::vector<uint32_t> many;
  for (uint32_t b = 12; b < 12 + 485; ++b) many.push_back(b);
  const Case cases[] = {
      {"bad blocks", many, kValues, 12,
       "Found too many bad blocks in FS area: 485, on DUT3, max allowed is 484 \n"},
      {"FS below the code", {3}, kValues, 8, "FS Image start after 8, on DUT3, currently 9 \n"},
      {"past the last region",
       {300},
       {0, 1, 2, 487},
       12,
       "Found too many bad blocks in FS area: 1, on DUT3, max allowed is 484 \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SchemeBench b(Small(600), 17);
    Config s;
    s.values = c.values;
    s.fsPhys = c.fsPhys;
    Make(b, s);
    b.SetBadBlocks(1, c.bad1);
    b.PowerUp();
    EXPECT_TRUE(Logged(b.host(), c.line)) << testsupport::EventLog(b.host());
    const auto f = FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS);
    EXPECT_FALSE(f.empty());
    for (const auto& x : f) EXPECT_EQ(x.mask, 2);
  }
}

// The FS area's two regions allow 2 x 244 - 4 = 484 bad blocks: exactly as
// many pass, one more fails the socket, even where the placement values
// would still fit the regions that are left.
TEST(MtkVqn, FsAreaTakesExactlyTheBadBlocksItAllows) {
  for (const uint32_t total : {484u, 485u}) {
    SCOPED_TRACE(total);
    SchemeBench b(Small(600), 17);
    Config s;
    s.values = {0, 1, 2, 3};
    Make(b, s);
    std::vector<uint32_t> bad;
    for (uint32_t k = 0; k < 240; ++k) bad.push_back(12 + k);           // region 0: 16 good blocks left
    for (uint32_t k = 0; k < total - 240; ++k) bad.push_back(268 + k);  // region 1
    b.SetBadBlocks(1, bad);
    b.PowerUp();
    const auto f = FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS);
    if (total == 484) {
      EXPECT_TRUE(f.empty()) << testsupport::EventLog(b.host());
      continue;
    }
    EXPECT_TRUE(Logged(b.host(), "Found too many bad blocks in FS area: 485, on DUT3, max allowed is 484 \n"))
        << testsupport::EventLog(b.host());
    ASSERT_FALSE(f.empty());
    for (const auto& x : f) EXPECT_EQ(x.mask, 2);
  }
}

TEST(MtkVqn, Refusals) {
  struct Case {
    const char* what;
    std::map<std::string, uint32_t> set;
    const char* msg;
  };
  // clang-format off
  const Case cases[] = {
      {"no partitions", {{"Max Partitions", 0}}, "Image Error: Number of Partitions set to 0."},
      {"17 partitions", {{"Max Partitions", 17}}, "Max Partitions above 16."},
      {"mode 0 with FDM 4", {{"Feature set", 0}}, "Feature set 0 maps no code block with FDM 4."},
      {"start beyond the device", {{"MTK Partition 2 Start", 1025}},
       "Partition Address exceeds device size."},
      {"map table outside the image", {{"Map Table Offset", 0x7FFFFFF0}},
       "Image Error: Map Table Offset out of range."},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SchemeBench b(Small(), 17);
    Configure(b, Config{});
    for (const auto& kv : c.set) b.SetFeature(kv.first, kv.second);
    const auto e = ErrorOf([&] { b.Build(178); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.msg, c.msg);
  }
}

// FDM 5 in feature mode 1: code partitions through the image's block table
// (their block values are table indexes), one FS region from its header,
// a bad data block remapped from its group's reserve and recorded in the
// region's mapping table, the map block from the table's top; the extended
// header across a page end, XORed into the boot header.
// FDM 5 in feature mode 1: the code block table in the header block (entry
// i names physical block i), the extended header at block 2 across the end
// of page 0, one FS region at the partition of Attribute bit 4.
void Fdm5Setup(SchemeBench& b, const std::vector<Part>& parts) {
  const uint32_t bb = b.geo().block_bytes();
  b.SetFeature("FMD Version", 0x500);
  b.SetFeature("ECC Version", 1);
  b.SetFeature("Feature set", 1);
  b.SetFeature("Map Table Offset", 0);  // the table lies in the header block
  b.SetFeature("Ex-Header Block", 2 | 2 << 16);
  b.SetFeature("Ex-Header Addr", 2048 - 64);  // crosses into page 1
  b.SetFeature("Max Partitions", uint32_t(parts.size()));
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string n = "MTK Partition " + std::to_string(i) + " ";
    b.SetFeature(n + "Start", parts[i].start);
    b.SetFeature(n + "Size", parts[i].size);
    b.SetFeature(n + "Attribute", parts[i].attr);
    b.SetFeature(n + "Max Blks", parts[i].max);
  }
  // The code block table: entry i names physical block i.
  for (uint32_t i = 0; i < 64; ++i) Le32(b.image().data() + 4 + 4 * i, i);
  // The region: one header block (10), the map block (11), data 12..14;
  // groups 0 and 1, reserve from entry 4.
  uint8_t* h = b.image().data() + 10 * bb;
  const uint32_t head[8] = {1, 2, 8, 3, 0, 4, 0, 64};
  for (int w = 0; w < 8; ++w) Le32(h + 4 * w, head[w]);
  const uint32_t entries[8] = {40 << 8, 41 << 8 | 1, 42 << 8, 43 << 8 | 1,
                               44 << 8, 45 << 8 | 1, 46 << 8, 47 << 8};
  for (int x = 0; x < 8; ++x) Le32(h + 48 + 4 * x, entries[x]);
}

const std::vector<Part> kFdm5Parts = {{1, 2, 0, 0}, {3, 2, 1, 0}, {5, 1, 0, 0}, {6, 1, 0, 0}, {10, 5, 4, 0}};

TEST_P(MtkVqnBoth, Fdm5Mode1) {
  SchemeBench b(Small(), 15);
  Fdm5Setup(b, kFdm5Parts);
  b.Build(GetParam());
  EXPECT_FALSE(b.host().BlockEnableGet(1, 10));
  b.SetBadBlocks({{2, 2}, {41, 4}, {47, 4}});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  // DUT 1: table entry 2 is bad, so partition 1 takes entries 3 and 4;
  // partition 3 follows partition 2 directly: five entries are left free.
  const std::map<uint32_t, uint32_t> place[3] = {
      {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 10}, {11, 47}, {12, 40}, {13, 41}, {14, 42}},
      {{1, 0}, {2, 1}, {3, 3}, {4, 4}, {5, 5}, {6, 11}, {11, 47}, {12, 40}, {13, 41}, {14, 42}},
      {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 10}, {11, 46}, {12, 40}, {13, 45}, {14, 42}},
  };
  for (int d = 0; d < 3; ++d) {
    b.ExpectPlacement(d, place[d]);
    auto at = [&](uint32_t l) { return place[d].at(l); };  // FDM 5 block values are these indexes here
    // The extended header: the image's 128 bytes with the block values of
    // partition 1 (its blocks 3 and 4) at 32 and 36 and the last at 72.
    Bytes ex(128);
    for (uint32_t m = 0; m < 64; ++m) ex[m] = ImagePage(b, 2, 0)[1984 + m];
    for (uint32_t m = 0; m < 64; ++m) ex[64 + m] = ImagePage(b, 2, 1)[m];
    Le32(&ex[32], at(3));
    Le32(&ex[36], at(4));
    Le32(&ex[72], at(4));
    Bytes p0 = ImagePage(b, 2, 0), p1 = ImagePage(b, 2, 1);
    std::memcpy(&p0[1984], ex.data(), 64);
    std::memcpy(&p1[0], ex.data() + 64, 64);
    CodeSpare(p0);
    CodeSpare(p1);
    EXPECT_EQ(DevicePage(b, d, at(2), 0), p0) << "DUT " << d << ": " << Diff(DevicePage(b, d, at(2), 0), p0);
    EXPECT_EQ(DevicePage(b, d, at(2), 1), p1) << "DUT " << d;
    Bytes boot = ImagePage(b, 1, 0);
    for (uint32_t g = 0; g < 8; ++g) {
      for (uint32_t m = 0; m < 128; ++m) boot[64 * g + 24 + m % 4] ^= ex[m];
      for (uint32_t j = 1; j <= 6; ++j) Le16(&boot[64 * g + 50 + 2 * (j - 1)], j == 1 ? at(2) : 0);
    }
    CodeSpare(boot);
    EXPECT_EQ(DevicePage(b, d, 0, 0), boot) << "DUT " << d << ": " << Diff(DevicePage(b, d, 0, 0), boot);
    // List and space pages in block Start(2): partition 3 only.
    Bytes list = ImagePage(b, 5, 2);
    for (uint32_t k = 0; k < 10; ++k) Le32(&list[16 * k + 8], k == 1 ? at(6) : 0);
    Le32(&list[160], 2);
    CodeSpare(list);
    EXPECT_EQ(DevicePage(b, d, at(5), 2), list) << "DUT " << d;
    Bytes space = ImagePage(b, 5, 1);
    Le32(&space[4], 1);
    for (uint32_t k = 0; k < 14; ++k)
      for (uint32_t w = 0; w < 3; ++w)
        Le32(&space[(k < 10 ? 8 + 12 * k : 144 + 12 * (k - 10)) + 4 * w], k == 0 ? at(6) : 0);
    std::memset(&space[128], 0xFF, 16);
    std::memset(&space[192], 0, 76);
    Le32(&space[268], Sum67(space.data()));
    CodeSpare(space);
    EXPECT_EQ(DevicePage(b, d, at(5), 1), space) << "DUT " << d;
    // The mapping table (map block, page 0): DUT 2's remap of data block 1
    // (group 1, reserve entry 5: T = 2) at byte 2, T + 1 at 64 - 16 + 2.
    Bytes map = ImagePage(b, 11, 0);
    if (d == 2) {
      Le16(&map[2], 2);
      Le16(&map[50], 3);
    }
    for (uint32_t i = 0; i < 4; ++i) SectorCode(map, 2048, i, 16 * i + 8);
    EXPECT_EQ(DevicePage(b, d, at(11), 0), map)
        << "DUT " << d << ": " << Diff(DevicePage(b, d, at(11), 0), map);
    EXPECT_EQ(DevicePage(b, d, at(11), 1), ImagePage(b, 11, 1)) << "DUT " << d;
  }
  EXPECT_TRUE(b.Verify().empty());
}

// Region headers the disk, the device or the buffers cannot take are
// refused naming the field.
TEST(MtkVqn, Fdm5BadRegionHeader) {
  struct Case {
    int word;
    uint32_t value;
    const char* field;
  };
  // clang-format off
  const Case cases[] = {
      {1, 0, "GroupNum"}, {2, 2000, "PhysicalBlkNum"}, {3, 9, "DataBlknum"}, {0, 5, "HeaderBlkNum"},
      {5, 9, "RvdBlkStartAddr"}, {7, 8, "mapping_table_size"},
      // Nine groups: the mapping table holds eight per-group values.
      {1, 9, "GroupNum"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    SchemeBench b(Small(), 17);
    const uint32_t bb = b.geo().block_bytes();
    b.SetFeature("FMD Version", 0x500);
    b.SetFeature("Feature set", 1);
    b.SetFeature("Max Partitions", 2);
    b.SetFeature("MTK Partition 0 Start", 1);
    b.SetFeature("MTK Partition 0 Size", 2);
    b.SetFeature("MTK Partition 1 Start", 10);
    b.SetFeature("MTK Partition 1 Size", 5);
    b.SetFeature("MTK Partition 1 Attribute", 4);
    uint32_t head[8] = {1, 2, 8, 3, 0, 4, 0, 64};
    head[c.word] = c.value;
    for (int w = 0; w < 8; ++w) Le32(b.image().data() + 10 * bb + 4 * w, head[w]);
    const auto e = ErrorOf([&] { b.Build(178); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.msg, std::string("Image Error: ") + c.field + " out of range.");
  }
}

// V306 in feature mode 1 with a U-Image (partition 4) and a B-Image as the
// last code partition: the list page leaves the B-Image out, keeps the
// U-Image's record as the image has it and counts one less; the space page
// zeroes the U-Image's record and names both images after the tenth.
TEST(MtkVqnV306, UImageAndBImagePages) {
  SchemeBench b(Small(), 15);
  // clang-format off
  Fdm5Setup(b, {{1, 2, 0, 0}, {3, 2, 1, 0}, {5, 1, 0, 0}, {6, 1, 0, 0}, {7, 1, 0x10, 0}, {8, 1, 0x80, 0},
                {10, 5, 4, 0}});
  // clang-format on
  b.Build(185);
  ASSERT_FALSE(b.PowerUp().stop);
  // Table indexes: partition 3 five entries after partition 2, then 4 and 5.
  const uint32_t at6 = 10, at7 = 11, at8 = 12;
  EXPECT_EQ(b.Phys(0, 6), at6);
  EXPECT_EQ(b.Phys(0, 8), at8);
  Bytes list = ImagePage(b, 5, 2);
  const Bytes image = list;
  for (uint32_t k = 0; k < 10; ++k) Le32(&list[16 * k + 8], k == 1 ? at6 : 0);
  std::memcpy(&list[32], &image[32], 16);  // the U-Image's record
  Le32(&list[160], 2);
  CodeSpare(list);
  EXPECT_EQ(HandOut(b, 5, 2).page[0], list) << Diff(HandOut(b, 5, 2).page[0], list);
  Bytes space = ImagePage(b, 5, 1);
  Le32(&space[4], 1);
  for (uint32_t k = 0; k < 14; ++k)
    for (uint32_t w = 0; w < 3; ++w)
      Le32(&space[(k < 10 ? 8 + 12 * k : 144 + 12 * (k - 10)) + 4 * w], k == 0 ? at6 : 0);
  Le32(&space[128], at7);
  Le32(&space[132], at7);
  Le32(&space[136], at8);
  Le32(&space[140], at8);
  std::memset(&space[192], 0, 76);
  Le32(&space[268], Sum67(space.data()));
  CodeSpare(space);
  EXPECT_EQ(HandOut(b, 5, 1).page[0], space) << Diff(HandOut(b, 5, 1).page[0], space);
}

// V306's extended header at the end of page 1 (bytes 1920..2047): the
// record is filled in page 1, and page 2, which holds no part of it, is the
// image's own page (178 rewrites page (address + 128) / 2048 as well).
TEST(MtkVqnV306, ExHeaderEndingAtAPageEndLeavesTheNextPage) {
  SchemeBench b(Small(), 15);
  Fdm5Setup(b, kFdm5Parts);
  b.SetFeature("Ex-Header Addr", 2048 + 1920);
  b.Build(185);
  ASSERT_FALSE(b.PowerUp().stop);
  const Handed p1 = HandOut(b, 2, 1), p2 = HandOut(b, 2, 2);
  Bytes want = ImagePage(b, 2, 1);
  Le32(&want[1920 + 32], b.Phys(0, 3));
  Le32(&want[1920 + 36], b.Phys(0, 4));
  Le32(&want[1920 + 72], b.Phys(0, 4));
  CodeSpare(want);
  EXPECT_EQ(p1.page[0], want) << Diff(p1.page[0], want);
  EXPECT_EQ(p2.mode, BadBlockMgr::DM_IMAGE_PAGE);
  EXPECT_EQ(p2.page[0], ImagePage(b, 2, 2));
}

// The image kinds of feature mode 1 each class refuses.
TEST(MtkVqnV306, ImageKindRefusals) {
  struct Case {
    uint32_t id;
    uint32_t attr4, attr5;  // Attributes of partitions 4 and 5 (5 the last code partition)
    const char* msg;
  };
  const Case cases[] = {
      {178, 0x10, 0, "U-Image is not the last code image"},
      {185, 0x10, 0, "U-Image is not the last code image"},
      {185, 0x80, 0, "B-Image is not the last code image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msg);
    SchemeBench b(Small(), 15);
    // clang-format off
    Fdm5Setup(b,
              {{1, 2, 0, 0}, {3, 2, 1, 0}, {5, 1, 0, 0}, {6, 1, 0, 0}, {7, 1, c.attr4, 0}, {8, 1, c.attr5, 0},
                  {10, 5, 4, 0}});
    // clang-format on
    const auto e = ErrorOf([&] { b.Build(c.id); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.msg, c.msg);
  }
}

// An enabled block the map leaves out (region 0's pattern block when every
// FS block lands in region 1) is refused when it would be programmed.
TEST(MtkVqn, UnmappedEnabledBlockIsRefused) {
  SchemeBench b(Small(), 17);
  Config s;
  s.values = {244, 245, 246, 247};
  Make(b, s);
  ASSERT_FALSE(b.PowerUp().stop);
  const auto e = ErrorOf([&] { b.Program(); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.msg, "Logical block 14 has no physical block on DUT4.");
}

// FDM 5 searches end with their tables: a block table without partition
// 0's last block is refused; a group whose reserve runs out fails the socket.
TEST(MtkVqn, Fdm5SearchesEndWithTheirTables) {
  {
    SchemeBench b(Small(), 15);
    Fdm5Setup(b, kFdm5Parts);
    for (uint32_t i = 0; i < 64; ++i) Le32(b.image().data() + 4 + 4 * i, 100 + i);
    b.Build(178);
    const auto e = ErrorOf([&] { b.PowerUp(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.msg, "Image Error: the block table holds no block 1.");
  }
  {
    SchemeBench b(Small(), 15);
    Fdm5Setup(b, kFdm5Parts);
    b.Build(178);
    b.SetBadBlocks(1, {41, 45});  // group 1 has no third block
    ASSERT_FALSE(b.PowerUp().stop);
    EXPECT_TRUE(Logged(b.host(), "Found too many bad blocks on DUT3, Can not allocate FS remap block \n"));
    ASSERT_TRUE(OneFailureOn(b.host(), AlgorithmTypes::DEV_OP_ACCESS, 2));
  }
}

// A 16-bit device: the image's words are read in the device's byte order
// (the buffer holds each byte pair swapped), and the pages are edited in
// the device's order and handed out swapped back.
TEST(MtkVqn, SixteenBitDevice) {
  const Geometry g = Geometry::Wide16();
  SchemeBench b(g, 17);
  Configure(b, Config{});
  // The map table as the buffer holds it: every byte pair swapped.
  uint8_t* table = b.ImagePage(16, 1);
  for (uint32_t i = 0; i + 1 < 4 + 4 * 4; i += 2) std::swap(table[i], table[i + 1]);
  b.SetFeature("Map Table Offset", 16 * g.block_bytes() + g.page_bytes());
  b.Build(178);
  b.SetBadBlocks(1, {1, 12});
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_EQ(b.Phys(1, 10), 14u);  // region 0's data after its pattern block 13
  EXPECT_EQ(b.Phys(1, 14), 13u);
  EXPECT_EQ(b.Phys(1, 12), 269u);
  auto device = [](Bytes p) { return PairSwapped(p); };
  Bytes boot = device(ImagePage(b, 1, 0));
  for (uint32_t gi = 0; gi < 8; ++gi)
    for (uint32_t j = 1; j <= 6; ++j) Le16(&boot[64 * gi + 50 + 2 * (j - 1)], j == 1 ? 2 : 0);
  CodeSpare(boot);
  EXPECT_EQ(HandOut(b, 1, 0).page[1], device(boot)) << Diff(HandOut(b, 1, 0).page[1], device(boot));
  Bytes pat = device(ImagePage(b, 16, 0));
  Le32(&pat[64], 13);
  Le32(&pat[320], 13);
  Le32(&pat[2048 + 4], 13);
  for (uint32_t i = 0; i < 4; ++i) SectorCode(pat, 2048, i, 16 * i + 8);
  EXPECT_EQ(HandOut(b, 14, 0).page[1], device(pat)) << Diff(HandOut(b, 14, 0).page[1], device(pat));
}

}  // namespace
