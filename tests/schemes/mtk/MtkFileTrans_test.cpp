// The File Trans schemes on the scheme bench: "MTK File Trans format" (99)
// and "MTK NAND FDM 4.5" (157).  The layout per socket with bad blocks that
// differ per socket, every page the schemes rewrite byte for byte (boot
// header, partition list, block tables, pattern pages, FOTA pages, both
// spare layouts), the FS-area check, the chained partitions, and the
// refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "schemes/mtk/BBMgr_MTK.h"
#include "schemes/mtk/BBMgr_MTK_FDM45.h"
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

constexpr uint32_t kNone = 0xFFFFFFFF;

// One partition: Start, Size, CodeFlag, MFlag / MRFlag, Max blocks.
struct Part {
  uint32_t start, size, code, flag, max;
};
// The FS partition: its data blocks are MFlag (99) and Max blocks (157).
Part Fs(uint32_t start, uint32_t regions, uint32_t data) { return {start, 256 * regions, 0, data, data}; }

void SetParts(SchemeBench& b, uint32_t id, const std::vector<Part>& parts) {
  char n[64];
  for (int k = 0; k < 16; ++k) {
    const Part p = k < int(parts.size()) ? parts[size_t(k)] : Part{kNone, 0, 0, 0, 0};
    auto set = [&](const char* what, uint32_t v) {
      std::snprintf(n, sizeof n, "MTK Partition %d %s", k + 1, what);
      b.SetFeature(n, v);
    };
    set("Start", p.start);
    set("Size", p.size);
    set("CodeFlag", p.code);
    if (id == 99) {
      set("MFlag", p.flag);
    } else {
      set("MRFlag", p.flag);
      set("Max blocks", p.max);
    }
  }
}

// A small device (4 pages a block) with room for two FS regions.
Geometry Small() { return Geometry{"mtk 2048+64 x8, 4 pages", 1024, 4, 2048, 64, 8, 40, 0}; }

// The placement table (block `at`): one little-endian word per FS data block.
void Placement(SchemeBench& b, uint32_t at, const std::vector<uint32_t>& values) {
  uint8_t* p = b.ImagePage(at, 0);
  for (size_t j = 0; j < values.size(); ++j) Le32(p + 4 * j, values[j]);
}

// The standard layout: boot partition 0..2, partition 1 at 3 (2 blocks, a
// table), partition 2 at 5 (3 blocks, a table), a gap at 8..9, the FS area
// at 10 of two regions with four data blocks (10..13), pattern blocks 14
// and 15, the placement table in block 16.
const std::vector<Part> kStandard = {{0, 3, 1, 0, 0}, {3, 2, 1, 1, 0}, {5, 3, 1, 1, 0}, Fs(10, 2, 4)};
const std::vector<uint32_t> kValues = {0, 1, 244, 245};

// Bad blocks: DUT 1 in the code area and a run at the start of region 0,
// DUT 2 at the start of region 1, DUT 3 at the last block of each region.
const std::map<uint32_t, uint8_t> kBad = {{1, 2}, {10, 2},  {11, 2},  {270, 2},
                                          {4, 4}, {266, 4}, {265, 8}, {521, 8}};
// clang-format off
// Where each logical block lands, per DUT.
const std::map<uint32_t, uint32_t> kPlace[4] = {
    {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {10, 11}, {11, 12}, {12, 267},
     {13, 268}, {14, 10}, {15, 266}},
    {{0, 0}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {10, 13}, {11, 14}, {12, 267},
     {13, 268}, {14, 12}, {15, 266}},
    {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {10, 11}, {11, 12}, {12, 268},
     {13, 269}, {14, 10}, {15, 267}},
    {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {10, 11}, {11, 12}, {12, 267},
     {13, 268}, {14, 10}, {15, 266}},
};
// clang-format on
// The gap block 8 is mapped too (its physical block is named by partition
// 2's table): DUT 0 and 3 at 8, DUT 1 and 2 at 9.
uint32_t PhysOf(int d, uint32_t log) { return log == 8 ? (d == 1 || d == 2 ? 9 : 8) : kPlace[d].at(log); }
// Bad blocks per region + 12.
const uint32_t kPattern[4][2] = {{12, 12}, {14, 13}, {12, 13}, {13, 13}};

struct Scheme {
  uint32_t id;
  std::map<std::string, uint32_t> extra;  // 157: version and feature set
  uint32_t countBytes;                    // the partition list's count
};
void PrintTo(const Scheme& s, std::ostream* os) { *os << "scheme " << s.id; }

void Make(SchemeBench& b, const Scheme& s, const std::vector<Part>& parts = kStandard) {
  SetParts(b, s.id, parts);
  for (const auto& kv : s.extra) b.SetFeature(kv.first, kv.second);
  b.Build(s.id);
}

// Version-1 spare of a code page of four sectors.
void CodeSpare(Bytes& p) {
  for (uint32_t i = 0; i < 4; ++i) SectorCode(p, 2048, i, 44 + 4 * i);
  Checksum(p, 2048);
}

desctest::Fields List(const mtk::FileTransRules& r) {
  desctest::Fields f;
  f.Enum("list_count", r.format.list_count, {"kTwoBytes", "kFourBytes"});
  f.TextValue("debug", r.texts.debug ? "true" : "false");
  return f;
}

// How the members differ from the template (a default-made descriptor,
// 99's).
TEST(FileTransFamily, MembersDescriptors) {
  const struct {
    const char* member;
    const mtk::FileTransRules& rules;
    const char* format;
    const char* texts;
  } rows[] = {
      {"99", BBMgr_MTK::kRules, "", ""},
      {"157", BBMgr_MTK_FDM45::kRules, "list_count=kFourBytes", "debug=false"},
  };
  const desctest::Fields reference = List(mtk::FileTransRules());
  for (const auto& row : rows) {
    SCOPED_TRACE(row.member);
    EXPECT_EQ(desctest::Changed(List(row.rules), reference), row.format);
    EXPECT_EQ(desctest::Changed(List(row.rules), reference, desctest::kTexts), row.texts);
  }
}

class FileTrans : public ::testing::TestWithParam<Scheme> {};

INSTANTIATE_TEST_SUITE_P(Schemes, FileTrans,
                         ::testing::Values(Scheme{99, {}, 2},
                                           Scheme{157, {{"Version", 1}, {"Feature set", 1}}, 4}),
                         [](const ::testing::TestParamInfo<Scheme>& i) {
                           return "Id" + std::to_string(i.param.id);
                         });

// The whole layout per socket: placement, every rewritten page byte for
// byte, the unprogrammed gap and top, and a clean verify.
TEST_P(FileTrans, LayoutPerSocket) {
  SchemeBench b(Small(), 17);
  Placement(b, 16, kValues);
  Make(b, GetParam());
  b.SetBadBlocks(kBad);
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  const uint32_t last = b.geo().pages_per_blk - 1;
  for (int d = 0; d < 4; ++d) {
    b.ExpectPlacement(d, kPlace[d]);
    std::set<uint32_t> phys;
    for (const auto& kv : kPlace[d]) phys.insert(kv.second);
    EXPECT_EQ(b.WrittenBlocks(d), phys) << "DUT " << d;
    // Every page is the image's but the rewritten ones.
    std::map<std::pair<uint32_t, uint32_t>, Bytes> want;
    Bytes boot = ImagePage(b, 0, 0);
    for (uint32_t g = 0; g < 8; ++g)
      for (uint32_t j = 1; j <= 6; ++j) Le16(&boot[64 * g + 50 + 2 * (j - 1)], j < 3 ? PhysOf(d, j) : 0);
    CodeSpare(boot);
    want[{0, 0}] = boot;
    Bytes list = ImagePage(b, 3, last);
    for (uint32_t k = 1; k <= 10; ++k) {
      const uint32_t start[] = {0, 3, 5};
      Le32(&list[16 * (k - 1) + 8], k < 3 ? PhysOf(d, start[k]) : 0);
      if (k < 3) Tag(&list[16 * (k - 1) + 12], "ENFB");
    }
    if (GetParam().countBytes == 2)
      Le16(&list[160], 2);
    else
      Le32(&list[160], 2);
    CodeSpare(list);
    want[{3, last}] = list;
    Bytes t1 = ImagePage(b, 3, 0);
    for (uint32_t e = 0; e < 2; ++e) Le32(&t1[4 * e], PhysOf(d, 4 + e));
    CodeSpare(t1);
    want[{3, 0}] = t1;
    Bytes t2 = ImagePage(b, 5, 0);
    for (uint32_t e = 0; e < 3; ++e) Le32(&t2[4 * e], PhysOf(d, 6 + e));
    CodeSpare(t2);
    want[{5, 0}] = t2;
    for (uint32_t r = 0; r < 2; ++r) {
      Bytes pat = ImagePage(b, 14 + r, 0);
      const uint32_t v = kPattern[d][r];
      Le32(&pat[64], v);
      Le32(&pat[320], v);
      Le32(&pat[2048 + 4], v);
      SectorCode(pat, 2048, 0, 8);
      SectorCode(pat, 2048, 1, 24);
      want[{14 + r, 0}] = pat;
    }
    for (const auto& kv : kPlace[d])
      for (uint32_t p = 0; p < b.geo().pages_per_blk; ++p) {
        auto it = want.find({kv.first, p});
        const Bytes w = it != want.end() ? it->second : ImagePage(b, kv.first, p);
        const Bytes got = DevicePage(b, d, kv.second, p);
        EXPECT_EQ(got, w) << "DUT " << d << " logical " << kv.first << " page " << p << ": " << Diff(got, w);
      }
  }
  EXPECT_TRUE(b.Verify().empty());
}

// The FS-area check counts the bad blocks of the 256 x regions blocks from
// the FS start: exactly the allowed number passes, one more fails the
// socket; the block right after the area is not counted.
TEST_P(FileTrans, FsAreaCheck) {
  // One region, 240 data blocks: 244 - 240 = 4 allowed.
  const uint32_t data = 240;
  SchemeBench b(Small(), 10 + data + 2);
  std::vector<uint32_t> values(data);
  for (uint32_t j = 0; j < data; ++j) values[j] = j;
  Placement(b, 10 + data + 1, values);
  Make(b, GetParam(), {{0, 3, 1, 0, 0}, {3, 2, 1, 0, 0}, Fs(10, 1, data)});
  b.SetBadBlocks(0, {10, 100, 200, 265});
  b.SetBadBlocks(1, {10, 100, 200, 265, 20});
  b.SetBadBlocks(2, {10, 100, 200, 265, 266});
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_TRUE(Logged(b.host(), "Found too many bad blocks in FS area: 5, on DUT3, max allowed is 4 \n"));
  // Only DUT 1 fails (its mapping, which cannot place its last blocks, too).
  const auto f = FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS);
  ASSERT_FALSE(f.empty());
  for (const auto& x : f) EXPECT_EQ(x.mask, 2);
  // DUT 2's data end on the region's last good block.
  EXPECT_EQ(b.Phys(2, 10 + data - 1), 253u);
}

// A socket that cannot place an FS block or a code block fails alone, with
// a line naming the block; the others are mapped.
TEST_P(FileTrans, SocketsThatCannotPlaceABlock) {
  struct Case {
    const char* what;
    std::vector<uint32_t> values;
    std::vector<uint32_t> bad1;  // bad blocks of DUT 1
    const char* line;
    uint32_t dut0Block13;  // where DUT 0 places logical block 13
  };
  // clang-format off
  const Case cases[] = {
      // 1 bad block in region 1 leaves 487 places: value 487 is past them.
      {"past the last region", {0, 1, 2, 487}, {300},
       "FS block 13 (placement 487) lies past the last FS region on DUT3 \n", 267},
      // Three bad code blocks push code block 7 onto the FS start.
      {"code into the FS area", kValues, {1, 2, 3}, "Not enough good blocks for code block 7 on DUT3 \n",
       268},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SchemeBench b(Small(), 17);
    Placement(b, 16, c.values);
    Make(b, GetParam());
    b.SetBadBlocks(1, c.bad1);
    ASSERT_FALSE(b.PowerUp().stop);
    EXPECT_TRUE(Logged(b.host(), c.line)) << testsupport::EventLog(b.host());
    ASSERT_TRUE(OneFailureOn(b.host(), AlgorithmTypes::DEV_OP_ACCESS, 2));
    EXPECT_EQ(b.Phys(0, 13), c.dut0Block13);
  }
}

// Placements no socket can take fail every socket; the host stops the job
// at the last one.
TEST_P(FileTrans, PlacementsNoSocketCanTake) {
  {
    SchemeBench b(Small(), 17);
    Placement(b, 16, {244, 0, 1, 2});  // back from region 1 to region 0
    Make(b, GetParam());
    EXPECT_TRUE(b.PowerUp().stop);
    EXPECT_TRUE(Logged(b.host(), "FS block 11 (placement 0) lies before the current FS region on DUT4 \n"));
    EXPECT_EQ(FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS).size(), 4u);
  }
  {
    // 256 data blocks all in region 0: the last one would leave it.
    const uint32_t data = 256;
    SchemeBench b(Small(), 10 + data + 3);
    Placement(b, 10 + data + 2, std::vector<uint32_t>(data, 0));
    Make(b, GetParam(), {{0, 3, 1, 0, 0}, {3, 2, 1, 0, 0}, Fs(10, 2, data)});
    EXPECT_TRUE(b.PowerUp().stop);
    EXPECT_TRUE(Logged(b.host(), "FS block 265 does not fit in its FS region on DUT1 \n"));
  }
}

// An enabled block the map leaves without a physical block is refused when
// it would be programmed (here region 0's pattern block with no data
// blocks); a read answers the device's last block.
TEST_P(FileTrans, UnmappedEnabledBlock) {
  SchemeBench b(Small(), 12);
  Make(b, GetParam(), {{0, 3, 1, 0, 0}, {3, 2, 1, 0, 0}, Fs(10, 2, 0)});
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_EQ(b.Phys(1, 11), 266u);
  const auto e = ErrorOf([&] { b.Program(); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.msg, "Logical block 10 has no physical block on DUT4.");
  b.host().current_op = 13;
  EXPECT_EQ(b.Phys(0, 10), b.geo().dev_blocks - 1);
}

// Configuration errors.
TEST_P(FileTrans, Refusals) {
  struct Case {
    const char* what;
    std::vector<Part> parts;
    const char* drop;  // a feature the job does not set
    const char* msg;
  };
  // clang-format off
  const Case cases[] = {
      {"start beyond the device", {{0, 3, 1, 0, 0}, {1025, 2, 1, 0, 0}}, nullptr,
       "Partition Address exceeds device size."},
      {"FS area beyond the device", {{0, 3, 1, 0, 0}, {3, 2, 1, 0, 0}, Fs(800, 1, 4)}, nullptr,
       "Partition Address exceeds device size."},
      {"FS area first", {Fs(10, 1, 4)}, nullptr, "MTK Partition 1 cannot be the file-system area."},
      {"missing feature", kStandard, "MTK Partition 3 CodeFlag",
       "Missing parameter: MTK Partition 3 CodeFlag"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SchemeBench b(Small(), 17);
    SetParts(b, GetParam().id, c.parts);
    for (const auto& kv : GetParam().extra) b.SetFeature(kv.first, kv.second);
    if (c.drop) b.host().features.erase(c.drop);
    const auto e = ErrorOf([&] { b.Build(GetParam().id); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.msg, c.msg);
  }
  // A start equal to the device's block count passes.
  SchemeBench b(Small(), 17);
  SetParts(b, GetParam().id, {{0, 3, 1, 0, 0}, {1024, 0, 1, 0, 0}});
  for (const auto& kv : GetParam().extra) b.SetFeature(kv.first, kv.second);
  EXPECT_EQ(ErrorOf([&] { b.Build(GetParam().id); }).code, 0u);
}

// Pages of one sector (512 + 16) and of 16-bit devices: the code page's
// sector code at 8..11 and the checksum, the pattern page's code at 0..3 and
// the value at 12..15; 16-bit pages are edited in the device's byte order.
TEST(FileTransGeometries, OneSectorLayoutsAndByteOrder) {
  for (const Geometry& g : {Geometry::Small512(), Geometry::Wide16()}) {
    SCOPED_TRACE(g.label);
    const bool wide = g.width_bits == 16;
    SchemeBench b(g, 17);
    const uint32_t mainBytes = g.main_bytes();
    Bytes table(4 * kValues.size());
    for (size_t j = 0; j < kValues.size(); ++j) Le32(&table[4 * j], kValues[j]);
    if (wide) table = PairSwapped(table);
    std::memcpy(b.ImagePage(16, 0), table.data(), table.size());
    SetParts(b, 99, kStandard);
    b.Build(99);
    b.SetBadBlocks(1, {1, 10});
    ASSERT_FALSE(b.PowerUp().stop);
    auto device = [&](Bytes p) { return wide ? PairSwapped(p) : p; };
    const Handed boot = HandOut(b, 0, 0);
    ASSERT_EQ(boot.mode, BadBlockMgr::DM_SOCKET_BUFFERS);
    Bytes want = device(ImagePage(b, 0, 0));
    for (uint32_t gi = 0; gi < 8; ++gi)
      for (uint32_t j = 1; j <= 6; ++j) Le16(&want[64 * gi + 50 + 2 * (j - 1)], j < 3 ? j + 1 : 0);
    SectorCode(want, mainBytes, 0, 8);
    Checksum(want, mainBytes);
    EXPECT_EQ(boot.page[1], device(want)) << Diff(boot.page[1], device(want));
    const Handed pat = HandOut(b, 14, 0);
    want = device(ImagePage(b, 14, 0));
    Le32(&want[64], 13);
    Le32(&want[320], 13);
    SectorCode(want, mainBytes, 0, 0);
    Le32(&want[mainBytes + 12], 13);
    EXPECT_EQ(pat.page[1], device(want)) << Diff(pat.page[1], device(want));
    // DUT 1's bad block 10 moves region 0's pattern block and data.
    EXPECT_EQ(b.Phys(1, 14), 11u);
    EXPECT_EQ(b.Phys(1, 10), 12u);
  }
}

// "Version" 2: every rewritten page gets the half-sector codes (four
// slices, two on pattern pages with their metadata codes), no checksum, and
// the pattern value only in the main area.
TEST(FileTransFdm45, Version2SpareLayout) {
  SchemeBench b(Small(), 17);
  Placement(b, 16, kValues);
  Make(b, Scheme{157, {{"Version", 2}, {"Feature set", 1}}, 4});
  ASSERT_FALSE(b.PowerUp().stop);
  Bytes want = ImagePage(b, 5, 0);
  for (uint32_t e = 0; e < 3; ++e) Le32(&want[4 * e], 6 + e);
  for (uint32_t i = 0; i < 4; ++i) Ver2Slice(want, 2048, i, false);
  EXPECT_EQ(HandOut(b, 5, 0).page[2], want) << Diff(HandOut(b, 5, 0).page[2], want);
  want = ImagePage(b, 14, 0);
  Le32(&want[64], 12);
  Le32(&want[320], 12);
  for (uint32_t i = 0; i < 2; ++i) Ver2Slice(want, 2048, i, true);
  EXPECT_EQ(HandOut(b, 14, 0).page[0], want) << Diff(HandOut(b, 14, 0).page[0], want);
}

// "Feature set" bit 0 clear: partition 2 reserves 10 blocks, so partition 3
// begins at the first good block from its first block + 10; block Start[1]
// carries the FOTA header, partition table and partition list.
TEST(FileTransFdm45, ChainedPartitionsAndFotaPages) {
  SchemeBench b(Small(), 26);
  Placement(b, 25, {0, 1, 2, 3});
  const std::vector<Part> parts = {
      {0, 2, 1, 0, 0}, {2, 1, 1, 0, 0}, {3, 2, 1, 1, 10}, {5, 2, 1, 2, 0}, Fs(20, 1, 4)};
  Make(b, Scheme{157, {{"Version", 1}, {"Feature set", 0}}, 4}, parts);
  b.SetBadBlocks(1, {1, 14});
  b.SetBadBlocks(2, {4});
  ASSERT_FALSE(b.PowerUp().stop);
  const std::map<uint32_t, uint32_t> place[3] = {
      {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 13}, {6, 14}},
      {{0, 0}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 15}, {6, 16}},
      {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 5}, {5, 13}, {6, 14}},
  };
  for (int d = 0; d < 3; ++d)
    for (const auto& kv : place[d])
      EXPECT_EQ(b.Phys(d, kv.first), kv.second) << "DUT " << d << " block " << kv.first;
  for (int d = 0; d < 3; ++d) {
    auto at = [&](uint32_t l) { return place[d].at(l); };
    Bytes header = ImagePage(b, 2, 0);
    std::memcpy(header.data(), "MTK_FOTA_SUPER_BLOCK_HEADER_V01", 31);
    EXPECT_EQ(HandOut(b, 2, 0).page[d], header);
    Bytes table = ImagePage(b, 2, 1);
    Le32(&table[4], 2);
    const uint32_t rec[2][3] = {{at(3), at(4), at(3) + 9}, {at(5), at(6), at(6)}};
    for (uint32_t j = 0; j < 14; ++j)
      for (uint32_t w = 0; w < 3; ++w) {
        const uint32_t off = j < 10 ? 8 + 12 * j : 144 + 12 * (j - 10);
        Le32(&table[off + 4 * w], j < 2 ? rec[j][w] : 0);
      }
    std::memset(&table[128], 0xFF, 16);
    std::memset(&table[192], 0, 76);
    Le32(&table[268], Sum67(table.data()));
    CodeSpare(table);
    const Handed got = HandOut(b, 2, 1);
    EXPECT_EQ(got.page[d], table) << "DUT " << d << ": " << Diff(got.page[d], table);
    Bytes list = ImagePage(b, 2, 2);
    for (uint32_t j = 2; j < 12; ++j) Le32(&list[16 * (j - 2) + 8], j == 2 ? at(3) : j == 3 ? at(5) : 0);
    Tag(&list[12], "ENFB");
    Tag(&list[16 + 12], "RESB");
    Le32(&list[160], 2);
    CodeSpare(list);
    EXPECT_EQ(HandOut(b, 2, 2).page[d], list) << "DUT " << d;
    // The table of partition 2 names its blocks Start + 1 .. Start + Size.
    Bytes t = ImagePage(b, 3, 0);
    Le32(&t[0], at(4));
    Le32(&t[4], at(5));
    CodeSpare(t);
    EXPECT_EQ(HandOut(b, 3, 0).page[d], t) << "DUT " << d;
  }
  // Page 3 of block Start[1] is the image's: no partition list with the bit clear.
  EXPECT_EQ(HandOut(b, 2, 3).mode, BadBlockMgr::DM_IMAGE_PAGE);
}

// A code partition after the chain (CodeFlag neither 0 nor 1) is not mapped:
// programming it is refused.
TEST(FileTransFdm45, PartitionAfterTheChainIsRefused) {
  SchemeBench b(Small(), 26);
  Placement(b, 25, {0, 1, 2, 3});
  Make(b, Scheme{157, {{"Version", 1}, {"Feature set", 0}}, 4},
       {{0, 2, 1, 0, 0}, {2, 1, 1, 0, 0}, {3, 2, 1, 0, 10}, {5, 2, 3, 0, 0}, Fs(20, 1, 4)});
  ASSERT_FALSE(b.PowerUp().stop);
  const auto e = ErrorOf([&] { b.Program(); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.msg, "Logical block 5 has no physical block on DUT4.");
}

}  // namespace
