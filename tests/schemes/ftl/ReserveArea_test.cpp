// The reserve-area schemes of HBQ (148), XQ HiFFS (214) and ADI HiFFS (163)
// on the scheme bench: per socket the replacement blocks, the table and map
// blocks, every table page byte for byte against models written here from
// the formats (bit mask, bad-block table, HiFFS map sectors with their sums,
// spare codes, the 16-bit byte order), the messages and the socket
// failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "bbm/codec/HammingCodes.h"
#include "schemes/ftl/BBMgr_HiFFS_ADI.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"

using bbmtest::Geometry;
using bbmtest::kEveryDut;
using bbmtest::SchemeBench;
using testsupport::ErrorOf;
using testsupport::FailuresOf;
using testsupport::Logged;
using testsupport::OneFailureOn;

namespace {

using Bytes = std::vector<uint8_t>;

// The 1024 and 32 count 16-bit words: a page has 2048 main and 64 spare bytes, the same as the
// eight 256-byte chunks and spare offsets up to 60 that HbqPage works with.
Geometry Tiny16() { return Geometry{"tiny 1024+32 x16", 64, 8, 1024, 32, 16, 8, 0}; }

// A device of the width tables.
struct Device {
  Geometry g;
};
// GoogleTest finds this by argument-dependent lookup and prints the label for a failing parameter.
void PrintTo(const Device& d, std::ostream* os) { *os << d.g.label; }
// Parameter names must be unique within a suite, so a suite that uses this can hold one device of
// each width; a second 8-bit device would clash.
std::string WidthName(const ::testing::TestParamInfo<Device>& i) {
  return i.param.g.width_bits == 8 ? "x8" : "x16";
}

// Swapping twice restores the input, which lets HbqPage switch to logical byte order and back with
// the same call. A last byte without a partner stays where it is.
void PairSwap(Bytes& v) {
  for (size_t i = 0; i + 1 < v.size(); i += 2) std::swap(v[i], v[i + 1]);
}

// Stores the low n bytes of v, lowest first, over what the page already holds; the vector must
// reach at + n, as nothing is grown here.
void Le(Bytes& p, size_t at, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) p[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Each byte is widened to uint32_t before its shift; as a plain int, a top byte of 0x80 or more
// would be shifted into the sign bit.
uint32_t Le32(const Bytes& p, size_t at) {
  return uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24;
}

// ---------------------------------------------------------------- HBQ (148)

// A table page of HBQ: the image page with `table` at main byte `at` and the
// chunk codes at spare bytes 8, 12, 24, ..., all in the device's byte order.
Bytes HbqPage(SchemeBench& b, uint32_t log, uint32_t page, const Bytes& table, size_t at) {
  const Geometry& g = b.geo();
  Bytes p(b.ImagePage(log, page), b.ImagePage(log, page) + g.page_bytes());
  // The image page is in device order, while the table offsets and the chunk codes are defined on
  // logical order, so a 16-bit page is swapped before anything is written to it.
  if (g.width_bits == 16) PairSwap(p);
  std::copy(table.begin(), table.end(), p.begin() + std::ptrdiff_t(at));
  const size_t off[8] = {8, 12, 24, 28, 40, 44, 56, 60};
  // The codes must follow the table copy, because they cover the changed bytes. All eight chunks
  // are coded again, including those the table does not touch.
  for (int c = 0; c < 8; ++c) ecc::hamming::BitPairs256(&p[256 * size_t(c)], &p[g.main_bytes() + off[c]]);
  if (g.width_bits == 16) PairSwap(p);
  return p;
}

struct HbqSocket {
  std::vector<uint32_t> bad;
  // table0 and table1 are the expected physical blocks of logical 63 and 62, found from the top of
  // the device downwards past bad blocks. next is the block after the last replacement, or the
  // reserve start 54 if there is none; it may itself be bad, as 55 is on socket 0.
  uint32_t table0, table1, next;
  // A bad user block clears its bit, lowest bit first: block 9 is byte 1, bit 1, giving 0xFD. Bad
  // reserve blocks leave their bits set.
  Bytes mask;  // first bytes of the bit mask (the rest 0xFF)
  // Entries are 16-bit little-endian numbers of bad user blocks in ascending order, so {5, 9}
  // becomes 05 00 09 00.
  Bytes bbt;   // first bytes of the bad-block table (the rest 0xFF)
  std::vector<bbmtest::BlockAt> placed;
};

class Hbq : public ::testing::TestWithParam<Device> {};
INSTANTIATE_TEST_SUITE_P(Widths, Hbq, ::testing::Values(Device{Geometry::Tiny(64, 8)}, Device{Tiny16()}),
                         WidthName);

TEST_P(Hbq, ReplacesFromTheReserveAndWritesTheTablesPerSocket) {
  SchemeBench b(GetParam().g, 64);
  // The value counts twice: 8 plus two table blocks make the ten reserve blocks, and 8 bytes make
  // room for four table entries.
  b.SetFeature("Bad Block Table Size", 8);  // RBA 54..63
  b.SetFeature("Bit Mask Table Size", 8);
  b.Build(148);
  // Replacements climb from 54 past bad reserve blocks while the tables come down from 63. On
  // socket 3, block 54 is bad, so user block 20 lands on 55 and next is 56.
  const HbqSocket sockets[4] = {
      {{3, 55, 63}, 62, 61, 55, {0xF7}, {0x03, 0x00}, {{0, 3, 54}}},
      {{}, 63, 62, 54, {}, {}, {{1, 3, 3}}},
      {{5, 9}, 63, 62, 56, {0xDF, 0xFD}, {0x05, 0x00, 0x09, 0x00}, {{2, 5, 54}, {2, 9, 55}}},
      {{20, 54}, 63, 62, 56, {0xFF, 0xFF, 0xEF}, {0x14, 0x00}, {{3, 20, 55}}},
  };
  for (int d = 0; d < 4; ++d) b.SetBadBlocks(d, sockets[d].bad);
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  EXPECT_TRUE(b.Verify().empty());
  for (int d = 0; d < 4; ++d) {
    const HbqSocket& k = sockets[d];
    SCOPED_TRACE("DUT " + std::to_string(d));
    b.ExpectBlocksAt(k.placed);
    EXPECT_EQ(b.Phys(d, 63), k.table0);
    EXPECT_EQ(b.Phys(d, 62), k.table1);
    Bytes mask(8, 0xFF), bbt(8, 0xFF);
    std::copy(k.mask.begin(), k.mask.end(), mask.begin());
    std::copy(k.bbt.begin(), k.bbt.end(), bbt.begin());
    // Both table blocks carry the same three tables, but each is laid over the image pages of its
    // own logical block, so the two expected pages are built separately.
    for (uint32_t log : {63u, 62u}) {
      const uint32_t phys = log == 63 ? k.table0 : k.table1;
      b.ExpectPagesHold({{d, phys, 0, 0, HbqPage(b, log, 0, {uint8_t(k.next), uint8_t(k.next >> 8)}, 12)},
                         {d, phys, 3, 0, HbqPage(b, log, 3, mask, 0)},
                         {d, phys, 4, 0, HbqPage(b, log, 4, bbt, 0)}});
      // Pages without a table must keep the image's content, spare bytes included, and get no new
      // chunk codes.
      for (uint32_t p : {1u, 2u, 5u, 7u}) b.ExpectPageIsImage(d, phys, p, log, p);
    }
  }
  // Replacement blocks get nothing from the image.
  b.ExpectBlocksBlank({{1, 54}, {1, 57}, {1, 61}, {0, 56}});
}

// Five 2-byte entries need 10 bytes where the table has 8, so socket 1 fails, while socket 2 fills
// the table exactly and passes. A failing socket does not stop the others, hence the false stop
// flag; 0x2 is the bit of socket 1.
TEST(HbqScheme, FailsASocketWhoseBadUserBlocksOverflowTheTable) {
  SchemeBench b(Geometry::Tiny(64, 8), 64);
  b.SetFeature("Bad Block Table Size", 8);  // room for 4 entries
  b.SetFeature("Bit Mask Table Size", 8);
  b.Build(148);
  b.SetBadBlocks(1, {1, 2, 3, 4, 5});
  b.SetBadBlocks(2, {1, 2, 3, 4});
  EXPECT_FALSE(b.PowerUp().stop);
  EXPECT_TRUE(Logged(b.host(), "Bad block Table overflow : 5 bad blocks on DUT2 \n"));
  ASSERT_TRUE(OneFailureOn(b.host(), AlgorithmTypes::DEV_OP_ACCESS, 0x2));
}

// The values sit at the edges: 62 + 2 equals the 64 blocks of the device, and 0xFFFFFFFF + 2 would
// wrap to 1 in 32 bits. 54 user blocks need 7 mask bytes, so 6 are too few, and the bad-block
// table goes to page 4, which a 4-page block lacks.
TEST(HbqScheme, RefusesLayoutsThatDoNotFit) {
  struct Case {
    const char* what;
    uint32_t blocks, pages, img, bbt, mask;
    const char* message;
  } cases[] = {
      {"RBA of the device's size", 64, 8, 64, 62, 8, "RBA area exceeds device size."},
      {"RBA past the device", 64, 8, 64, 0xFFFFFFFF, 8, "RBA area exceeds device size."},
      {"image longer", 64, 8, 65, 8, 8, "Image blks exceed device blks"},
      {"image shorter", 64, 8, 32, 8, 8, "Image blks below device blks"},
      {"mask misses user blocks", 64, 8, 64, 8, 6,
       "Bit Mask Table Size does not fit the user blocks or a page"},
      {"mask beyond a page", 64, 8, 64, 8, 2049,
       "Bit Mask Table Size does not fit the user blocks or a page"},
      {"table pages beyond the block", 64, 4, 64, 8, 8, "Bad Block Table Size does not fit a block"},
  };
  for (const Case& c : cases) {
    SchemeBench b(Geometry::Tiny(c.blocks, c.pages), c.img);
    b.SetFeature("Bad Block Table Size", c.bbt);
    b.SetFeature("Bit Mask Table Size", c.mask);
    const auto e = ErrorOf([&] { b.Build(148); });
    EXPECT_EQ(e.code, 553u) << c.what;
    EXPECT_EQ(e.msg, c.message) << c.what;
  }
  // With only the mask size set, the build must name the absent parameter instead of taking a
  // default.
  SchemeBench b(Geometry::Tiny(64, 8), 64);
  b.SetFeature("Bit Mask Table Size", 8);
  EXPECT_EQ(ErrorOf([&] { b.Build(148); }).msg, "Missing parameter: Bad Block Table Size");
}

// ---------------------------------------------------------------- HiFFS map sector

// A HiFFS map sector from its definition: magic, sequence, page index, the
// slots (FF FF FF FF past the entries), zeros, the sum of 127 words.
Bytes Sector(uint32_t seq, uint32_t page, const std::vector<uint32_t>& entries) {
  Bytes s(512, 0x00);
  const uint8_t magic[4] = {0x0E, 0xC7, 0xB3, 0x5D};
  std::copy(magic, magic + 4, s.begin());
  Le(s, 4, seq, 4);
  Le(s, 8, page, 4);
  // Slots end at byte 491, leaving 492..507 zero. A slot past the entries is FF FF FF FF, which
  // differs from the marker F of a free reserve block. Entries beyond 120 are ignored here, so a
  // longer table needs further sectors.
  for (size_t i = 0; i < 120; ++i) Le(s, 12 + 4 * i, i < entries.size() ? entries[i] : 0xFFFFFFFF, 4);
  uint32_t sum = 0;
  // The sum wraps modulo 2^32 and must come last, since it covers the sequence, page index and
  // slots but not itself.
  for (size_t i = 0; i < 508; i += 4) sum += Le32(s, i);
  Le(s, 508, sum, 4);
  return s;
}

// Entry i describes the i-th physical block of the reserve: F is free, MAP holds a map copy, BAD
// is a bad block. Any other value is the block that this one replaces.
constexpr uint32_t F = 0x00FFFFFF, MAP = 0x00FFFFFC, BAD = 0x00FFFFF9;

// ---------------------------------------------------------------- XQ HiFFS (214)

struct XqSocket {
  std::vector<uint32_t> bad;
  // Sequence 0 goes with logical 55 and sequence 1 with 54, the reverse of the order in AdiSocket.
  uint32_t map1, map2;  // physical blocks of logical 55 and 54
  std::vector<uint32_t> entries;
  std::vector<bbmtest::BlockAt> placed;
};

TEST(XqHiffs, MapsTheReserveIntoTwoSectorsPerSocket) {
  SchemeBench b(Geometry::Tiny(64, 4, 8), 64);  // reserve 54..63, map blocks logical 55, 54
  b.Build(214);
  EXPECT_TRUE(
      Logged(b.host(),
             "The two sectors(#55, #54) of sector table are reserved as 'BBM map blocks' and there should be "
             "empty in your data file\n"));
  EXPECT_TRUE(
      Logged(b.host(), "Blocks #56 to #63 of the reserve area are not programmed from the data file\n"));
  // Map blocks climb from 54 and replacements come down from 63, both past bad blocks. On socket
  // 1, 63 is bad, so 3 goes to 62 and 10 to 61, giving entries 9, 8 and 7 the values BAD, 3 and
  // 10.
  const XqSocket sockets[4] = {
      {{}, 55, 54, {MAP, MAP, F, F, F, F, F, F, F, F}, {{0, 3, 3}, {0, 53, 53}}},
      {{3, 10, 63}, 55, 54, {MAP, MAP, F, F, F, F, F, 10, 3, BAD}, {{1, 3, 62}, {1, 10, 61}}},
      {{54}, 56, 55, {BAD, MAP, MAP, F, F, F, F, F, F, F}, {}},
      {{20, 21}, 55, 54, {MAP, MAP, F, F, F, F, F, F, 21, 20}, {{3, 20, 63}, {3, 21, 62}}},
  };
  for (int d = 0; d < 4; ++d) b.SetBadBlocks(d, sockets[d].bad);
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  EXPECT_TRUE(b.Verify().empty());
  for (int d = 0; d < 4; ++d) {
    const XqSocket& k = sockets[d];
    SCOPED_TRACE("DUT " + std::to_string(d));
    b.ExpectBlocksAt(k.placed);
    EXPECT_EQ(b.Phys(d, 55), k.map1);
    EXPECT_EQ(b.Phys(d, 54), k.map2);
    for (uint32_t seq : {0u, 1u}) {
      // Outside the 512-byte sector the whole first page is 0xFF, spare included; the later pages
      // of a map block still come from the image, as checked below.
      Bytes page(b.geo().page_bytes(), 0xFF);
      const Bytes s = Sector(seq, 0, k.entries);
      std::copy(s.begin(), s.end(), page.begin());
      b.ExpectPagesHold({{d, seq == 0 ? k.map1 : k.map2, 0, 0, page}});
    }
    b.ExpectPageIsImage(d, k.map1, 1, 55, 1);
    b.ExpectPageIsImage(d, k.map2, 3, 54, 3);
  }
  b.ExpectBlocksBlank({{0, 56}, {0, 63}});
}

// The two map blocks take slots as well: a limit of 118 fills the 120 slots exactly, and 119 is
// the first to be refused.
TEST(XqHiffs, RefusesALimitTheSectorCannotRecord) {
  for (uint32_t max : {118u, 119u, 121u}) {
    SchemeBench b(Geometry::Tiny(256, 4, max), 256);
    const auto e = ErrorOf([&] { b.Build(214); });
    if (max == 118) {
      EXPECT_EQ(e.code, 0u);
      continue;
    }
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.msg, "Too many bad block allowed");
    EXPECT_TRUE(
        Logged(b.host(), "ERROR: ONLY 120 bad blocks at maximum supported!, but currently m_blk_bad_max = #" +
                             std::to_string(max) + "\n"));
  }
}

// ---------------------------------------------------------------- ADI HiFFS (163)

// A map-table page: the sector, the spare metadata (bit-pair code of the
// first 512 bytes, FF FF at 11..12, 00 at 14), all else 0xFF; pair-swapped
// on a 16-bit device.
Bytes AdiPage(const Geometry& g, uint32_t seq, uint32_t page, const std::vector<uint32_t>& entries) {
  Bytes p(g.page_bytes(), 0xFF);
  const Bytes s = Sector(seq, page, entries);
  std::copy(s.begin(), s.end(), p.begin());
  // The code is computed over the finished sector and before the pair swap. The FF FF at spare
  // bytes 11..12 comes from the initial fill.
  ecc::hamming::BitPairs512(p.data(), &p[g.main_bytes() + 8], g.width_bits == 16);
  p[g.main_bytes() + 14] = 0x00;
  if (g.width_bits == 16) PairSwap(p);
  return p;
}

struct AdiSocket {
  std::vector<uint32_t> bad;
  // Sequence 0 belongs to logical 54 and sequence 1 to 55; both climb from 54 past bad blocks.
  uint32_t map0, map1;  // physical blocks of logical 54, 55
  std::vector<uint32_t> entries;
  std::vector<bbmtest::BlockAt> placed;
};

class Adi : public ::testing::TestWithParam<Device> {};
INSTANTIATE_TEST_SUITE_P(Widths, Adi, ::testing::Values(Device{Geometry::Tiny(64, 4)}, Device{Tiny16()}),
                         WidthName);

TEST_P(Adi, WritesTheBootMapReplacementsAndMapTablePerSocket) {
  const Geometry g = GetParam().g;
  SchemeBench b(g, 64);  // bad-block limit 8, M = 2: RBA 54..63, user blocks 8..53, copies logical 54, 55
  b.SetFeature("HiFFS Version", 0);
  b.SetFeature("BootCode SizeBlock", 3);
  b.Build(163);
  // Bad boot blocks shift the boot code and get no entry: on socket 1, boot block 2 moves to 3 and
  // only 20 is recorded, at 62. On socket 2 the bad block 54 is marked BAD in entry 0 and also
  // recorded as replaced in entry 9, where the XQ table has F.
  const AdiSocket sockets[4] = {
      {{}, 54, 55, {MAP, MAP, F, F, F, F, F, F, F, F}, {{0, 0, 0}, {0, 2, 2}, {0, 20, 20}}},
      {{2, 20, 63}, 54, 55, {MAP, MAP, F, F, F, F, F, F, 20, BAD}, {{1, 1, 1}, {1, 2, 3}, {1, 20, 62}}},
      {{54}, 55, 56, {BAD, MAP, MAP, F, F, F, F, F, F, 54}, {{2, 8, 8}}},
      // 58 lies past the replacements' reach and is marked all the same.
      {{5, 7, 58}, 54, 55, {MAP, MAP, F, F, BAD, F, F, F, F, F}, {{3, 2, 2}, {3, 8, 8}}},
  };
  for (int d = 0; d < 4; ++d) b.SetBadBlocks(d, sockets[d].bad);
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  EXPECT_TRUE(b.Verify().empty());
  for (int d = 0; d < 4; ++d) {
    const AdiSocket& k = sockets[d];
    SCOPED_TRACE("DUT " + std::to_string(d));
    b.ExpectBlocksAt(k.placed);
    EXPECT_EQ(b.Phys(d, 54), k.map0);
    EXPECT_EQ(b.Phys(d, 55), k.map1);
    const Bytes blank(g.page_bytes(), 0xFF);
    b.ExpectPagesHold({{d, k.map0, 0, 0, AdiPage(g, 0, 0, k.entries)},
                       {d, k.map1, 0, 0, AdiPage(g, 1, 0, k.entries)},
                       {d, k.map0, 1, 0, blank}});
  }
  // The padding after the boot code is not programmed.
  b.ExpectBlocksBlank({{kEveryDut, 4}, {kEveryDut, 7}});
}

TEST(AdiHiffs, SpreadsALargeTableOverPagesNumberedBySequence) {
  // The limit of 119 plus two copies gives 121 entries, one more than a sector holds. The sequence
  // runs on across both copies, 0 and 1 then 2 and 3, while the page index restarts at 0 in each.
  SchemeBench b(Geometry::Tiny(256, 4, 119), 256);  // 121 entries: two pages a copy
  b.SetFeature("HiFFS Version", 2);
  b.SetFeature("BootCode SizeBlock", 1);
  b.Build(163);
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  std::vector<uint32_t> all(121, F);
  all[0] = all[1] = MAP;
  const Geometry& g = b.geo();
  const uint32_t rs = 256 - 121, user = rs;  // copies at logical 135, 136
  EXPECT_EQ(b.Phys(0, user), rs);
  const std::vector<uint32_t> tail(1, F);
  b.ExpectPagesHold({{0, rs, 0, 0, AdiPage(g, 0, 0, all)},
                     {0, rs, 1, 0, AdiPage(g, 1, 1, tail)},
                     {0, rs + 1, 0, 0, AdiPage(g, 2, 0, all)},
                     {0, rs + 1, 1, 0, AdiPage(g, 3, 1, tail)}});
}

TEST(AdiHiffs, ReportsTooManyBadBootBlocksAndBadConfigurations) {
  {
    SchemeBench b(Geometry::Tiny(64, 4), 64);
    b.SetFeature("HiFFS Version", 2);
    b.SetFeature("BootCode SizeBlock", 3);
    b.Build(163);
    b.SetBadBlocks(2, {1, 2, 3, 4, 5});  // five padding blocks: passes
    // Three boot blocks in an eight-block area leave five to spare. With 1..5 bad, 0, 6 and 7
    // still hold the code; with 6 bad too, only 0 and 7 remain and socket 3 fails, bit 0x8.
    b.SetBadBlocks(3, {1, 2, 3, 4, 5, 6});
    EXPECT_FALSE(b.PowerUp().stop);
    EXPECT_TRUE(Logged(
        b.host(),
        "There are too many bad blocks in boot partition on the device need:5 blocks of padding on DUT1 \n"));
    ASSERT_TRUE(OneFailureOn(b.host(), AlgorithmTypes::DEV_OP_ACCESS, 0x8));
  }
  struct Case {
    const char* what;
    uint32_t img, version, boot;
    const char* message;
  } cases[] = {
      {"RBA of the device's size", 64, 56, 1, "RBA area exceeds device size."},
      {"RBA past the device", 64, 0xFFFFFFF0, 1, "RBA area exceeds device size."},
      {"boot code beyond the boot area", 64, 2, 9, "BootCode SizeBlock exceeds the boot area"},
      {"image longer", 65, 2, 1, "Image blks exceed device blks"},
      {"image below the RBA", 17, 2, 1, "Image blks too few for the boot area and the RBA area"},
  };
  // The version value adds to the limit of 8 to size the reserve, so 56 reaches the full 64
  // blocks. An image needs at least the 8 boot blocks plus 10 reserve blocks, so 17 is one short.
  for (const Case& c : cases) {
    SchemeBench b(Geometry::Tiny(64, 4), c.img);
    b.SetFeature("HiFFS Version", c.version);
    b.SetFeature("BootCode SizeBlock", c.boot);
    const auto e = ErrorOf([&] { b.Build(163); });
    EXPECT_EQ(e.code, 553u) << c.what;
    EXPECT_EQ(e.msg, c.message) << c.what;
  }
}

// In all five cases the third byte equals the count of zero bits in the six input bytes: 48 is
// 0x30, and the last case has 18 ones, leaving 30, or 0x1E. Moving the single set bit from byte 0
// to byte 2 changes only the middle byte.
TEST(AdiHiffs, SpareCodeKnownAnswers) {
  struct Case {
    Bytes in;
    Bytes out;
  } cases[] = {
      {Bytes(6, 0xFF), {0xFF, 0xFF, 0x00}},
      {Bytes(6, 0x00), {0xFF, 0xFF, 0x30}},
      {{0x01, 0, 0, 0, 0, 0}, {0xF8, 0xDC, 0x2F}},
      {{0, 0, 0x01, 0, 0, 0}, {0xF8, 0xEC, 0x2F}},
      {{0x03, 0, 0, 0, 0xFF, 0xFF}, {0xEB, 0xFF, 0x1E}},
  };
  for (const Case& c : cases) {
    uint8_t out[3];
    BBMgr_ADI_HiFFS::ECC_SpareGen(c.in.data(), out);
    EXPECT_EQ(Bytes(out, out + 3), c.out);
  }
}

}  // namespace
