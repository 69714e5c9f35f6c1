// The two "Talvorine2" schemes on the scheme bench: the management pages
// byte for byte, the regions and sets per socket, the address tables moved
// to each socket's blocks, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <set>

#include "bbm/codec/VendorPageCodes.h"
#include "schemes/skip/BBMgr_Talvorine2.h"
#include "schemes/skip/BBMgr_Talvorine2_1_27.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"
#include "tests/schemes/DescriptorFields.h"

using bbmtest::Geometry;
using bbmtest::kEveryDut;
using bbmtest::SchemeBench;
using testsupport::ErrorOf;

namespace {

constexpr uint32_t kDev = 4096;
constexpr uint32_t kA = 64 * 2048;  // address bytes per block
constexpr uint32_t kB = 64 * 2112;  // image bytes per block
constexpr uint32_t kPageBytes = 2112;

void PutBe(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  v[at] = uint8_t(x >> 24);
  v[at + 1] = uint8_t(x >> 16);
  v[at + 2] = uint8_t(x >> 8);
  v[at + 3] = uint8_t(x);
}

std::vector<uint8_t> Be(uint32_t x) {
  std::vector<uint8_t> v(4);
  PutBe(v, 0, x);
  return v;
}

std::vector<uint8_t> Code4(uint32_t w) {
  const std::vector<uint8_t> b = Be(w);
  std::vector<uint8_t> c(4);
  ecc::hamming::LineColumnCode(b.data(), 4, c.data());
  return c;
}

// A management page from its table: the blocks of entries 0.. (low), of
// the set entries 100.. and of the bad-block list 200.., as addresses.
std::vector<uint8_t> MgmtPage(const std::vector<uint32_t>& low, const std::vector<uint32_t>& sets,
                              const std::vector<uint32_t>& bad) {
  std::vector<uint8_t> p(kPageBytes, 0xFF);
  std::memcpy(p.data(), "Talvorine2", 10);
  for (size_t i = 0; i < low.size(); ++i) PutBe(p, 10 + 4 * i, low[i] * kA);
  ecc::hamming::LineColumnCode(p.data(), 128, p.data() + 124);
  for (size_t i = 0; i < sets.size(); ++i) PutBe(p, 128 + 4 * i, sets[i] * kA);
  ecc::hamming::LineColumnCode(p.data() + 128, 128, p.data() + 252);
  for (size_t i = 0; i < bad.size(); ++i) PutBe(p, 256 + 4 * i, bad[i] * kA);
  return p;
}

// Set entries of set j: a', b', S + 68, c, d, S + 398.
void AddSet(std::vector<uint32_t>& v, uint32_t s, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  v.insert(v.end(), {a, b, s + 68, c, d, s + 398});
}

// Scheme 51's low entries with a0..a6 two blocks apart from a0, a7 and
// FirstGood(193) as given.
std::vector<uint32_t> Low51(uint32_t a0, uint32_t a7, uint32_t firstGood193) {
  std::vector<uint32_t> v = {1, 65};
  for (uint32_t k = 0; k < 7; ++k) v.insert(v.end(), {a0 + 2 * k, a0 + 2 * k + 2});
  v.insert(v.end(), {a7, a7 + 3, a7 + 3, 193, firstGood193, 449, 449, 513, 3766, 4096});
  return v;
}

// Scheme 51's set entries on 4096 blocks: set 0's a', b', c, d as given,
// sets 1 and 2 without bad blocks.
std::vector<uint32_t> Sets51(const std::array<uint32_t, 4>& set0) {
  std::vector<uint32_t> v;
  v.reserve(18);
  AddSet(v, 2572, set0[0], set0[1], set0[2], set0[3]);
  AddSet(v, 2970, 2970, 2972, 3038, 3039);
  AddSet(v, 3368, 3368, 3370, 3436, 3437);
  return v;
}

// An image of `blocks` blocks for the host's image copy: the bench's real
// blocks, then the blocks given here, erased elsewhere.
struct SparseImage {
  std::map<uint32_t, std::vector<uint8_t>> blocks;
  std::vector<uint8_t>& Block(uint32_t b) {
    auto& v = blocks[b];
    if (v.empty()) v.assign(kB, 0xFF);
    return v;
  }
  void Attach(SchemeBench& bench) {
    bench.host().image_reader = [this, &bench](uint64_t off, uint8_t* dst, uint32_t len) -> uint32_t {
      const uint64_t end = uint64_t(bench.img_blocks()) * kB;
      uint32_t n = 0;
      for (; n < len && off + n < end; ++n) {
        const uint64_t o = off + n;
        const uint32_t b = uint32_t(o / kB);
        auto it = blocks.find(b);
        dst[n] = it != blocks.end() ? it->second[o % kB] : o < bench.image().size() ? bench.image()[o] : 0xFF;
      }
      return n;
    };
  }
};

// Only `blocks` stay in the host's program list (the job's list; the scheme
// adds its own block 65).
void ProgramOnly(SchemeBench& b, const std::set<uint32_t>& blocks) {
  for (uint32_t k = 0; k < kDev; ++k)
    if (!blocks.count(k)) b.host().disabled[1].insert(k);
}

}  // namespace

namespace {

std::string EntriesText(const talvorine::Talvorine2Layout& l) {
  std::string s;
  for (uint32_t i = 0; i < l.entries; ++i) {
    const talvorine::Entry& e = l.entry[i];
    s += i ? "," : "";
    s += "FDGR"[e.kind] + std::to_string(e.arg) + (e.add ? "+" + std::to_string(e.add) : "");
  }
  return s;
}
template <class T>
std::string ListText(const T* v, uint32_t n) {
  std::string s;
  for (uint32_t i = 0; i < n; ++i) s += (i ? "," : "") + std::to_string(v[i]);
  return s;
}
desctest::Fields List(const talvorine::Talvorine2Layout& l) {
  desctest::Fields f;
  f.Value("entries", EntriesText(l));
  f.Value("regions", ListText(l.width, l.regions));
  f.Num("collapse_to", l.collapse_to);
  std::string walks;
  for (const talvorine::Walk& w : l.walks)
    walks += (walks.empty() ? "" : ",") + std::to_string(w.first) + "-" + std::to_string(w.last);
  f.Value("walks", walks);
  f.Num("sets_below_end", l.sets_below_end);
  std::string pairs;
  for (uint32_t g = 0; g < l.pairs; ++g) {
    const talvorine::Pair& p = l.pair[g];
    pairs += (g ? "," : "") + std::to_string(p.block) + ">" + std::to_string(p.partner) + "@a" +
             std::to_string(p.region) + "+" + std::to_string(p.add) + "#" + std::to_string(p.slot);
  }
  f.Value("pairs", pairs);
  f.Num("pairs_first", l.pairs_first);
  f.Num("set_slot", l.set_slot);
  return f;
}

}  // namespace

// How the members' layouts differ from the template (a default-made
// layout, 51's).  Entries: F fixed block, D device size less n, G first
// good block from x, R region start (+ blocks); pairs: block > partner @
// region + blocks # workspace slot.  The family has no texts.
TEST(Talvorine2, MembersLayouts) {
  EXPECT_EQ(desctest::All(List(talvorine::Talvorine2Layout())),
            "entries=G1,F65,R0,R0+2,R1,R1+2,R2,R2+2,R3,R3+2,R4,R4+2,R5,R5+2,R6,R6+2,R7,R7+3,R7+3,F193,G193,"
            "F449,G449,F513,D330,D0\n"
            "regions=2,2,2,2,2,2,2,3\ncollapse_to=192\nwalks=193-448,449-512,513-0\nsets_below_end=1524\n"
            "pairs=79>80@a7+2#90\npairs_first=false\nset_slot=0\n");
  const struct {
    const char* member;
    const talvorine::Talvorine2Layout& layout;
    const char* format;
  } rows[] = {
      {"51", BBMgr_Talvorine2::kLayout, ""},
      {"65", BBMgr_Talvorine2_1::kLayout,
       "entries=G1,F65,R0,R1,R1+2,R2,R2+2,R3,R3+2,R4,R4+2,R5,R5+2,R6,R6+2,R7,R7+2,R8,R8+4,R9,R9+4,R9+4,F129,"
       "G129,F385,G385,F449 regions=1,2,2,2,2,2,2,2,4,4 collapse_to=128 walks=129-384,385-448,449-0 "
       "sets_below_end=0 pairs=80>81@a8+2#0,84>85@a9+2#10 pairs_first=true set_slot=20"},
  };
  const desctest::Fields reference = List(talvorine::Talvorine2Layout());
  for (const auto& row : rows) {
    SCOPED_TRACE(row.member);
    EXPECT_EQ(desctest::Changed(List(row.layout), reference), row.format);
  }
}

// Scheme 51 on 4096 blocks: S0 = 2572; a socket without bad blocks and one
// with bad blocks in the regions, the walks and a set head.
TEST(Talvorine2, ManagementPagesRegionsAndSetsPerSocket) {
  SchemeBench b(Geometry::ThisBuild(), 2);
  b.PadImage(3438);  // the last block it copies is S2 + 69 = 3437
  b.host().workspace_size = 100 * kB;
  SparseImage img;
  img.Attach(b);
  ProgramOnly(b, {0, 1, 64, 192, 199, 200, 448, 449, 2572, 2573, 2576, 2620, 2639, 2640, 3766, 4095});
  b.Build(51);
  b.SetBadBlocks(0, {66, 193, 200, 2573});
  b.SetBadBlocks(2, {3, 80, 2640});
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_EQ(b.scheme()->NumBlocksProgGet(), kDev);

  // Socket without bad blocks: a0..a6 = 65, 67, .., 77, a7 = 79.
  const auto low1 = Low51(65, 79, 193), sets1 = Sets51({2572, 2574, 2640, 2641});
  // Socket 0: 66 pushes a0 to 67 and every region after it, 193 moves the
  // walk's first good block; 2573 moves the first head pair of set 0.
  const auto low0 = Low51(67, 81, 194), sets0 = Sets51({2574, 2576, 2640, 2641});
  // Socket 2: 80 lies in a7's run (79..81), which moves to 81; 2640 moves c0.
  const auto low2 = Low51(65, 81, 193), sets2 = Sets51({2572, 2574, 2641, 2642});

  b.Program();
  const auto page0 = MgmtPage(low0, sets0, {66, 193, 200, 2573});
  const auto page1 = MgmtPage(low1, sets1, {});
  const auto page2 = MgmtPage(low2, sets2, {3, 80, 2640});
  // Entry 1 holds block 65's address: 00 82 00 00 at bytes 14..17.
  EXPECT_EQ(std::vector<uint8_t>(page1.begin() + 14, page1.begin() + 18),
            (std::vector<uint8_t>{0x00, 0x82, 0, 0}));
  // clang-format off
  // Page 0 of logical block 0 (physical 0) and of logical block 65 (a0).
  b.ExpectPagesHold({{0, 0, 0, 0, page0}, {0, 67, 0, 0, page0}, {1, 0, 0, 0, page1}, {1, 65, 0, 0, page1},
                     {3, 65, 0, 0, page1}, {2, 0, 0, 0, page2}, {2, 65, 0, 0, page2}});
  // clang-format on
  // The rest of logical block 65 and every other programmed block is the image.
  b.ExpectPageIsImage(1, 0, 1, 0, 1);
  b.ExpectPageIsImage(2, 1, 5, 1, 5);

  // Translation per socket.
  struct Row {
    int dut;
    uint32_t log, phys;
  };
  // clang-format off
  const Row rows[] = {
      {1, 0, 0},       {2, 3, 4},        {0, 64, 64},     {2, 64, 64},      // 1..64: walk from 1, at most 64
      {0, 65, 67},     {0, 66, 68},      {1, 80, 80},     {2, 79, 81},      // dynamic regions
      {2, 81, 83},     {kEveryDut, 82, 192}, {kEveryDut, 150, 192}, {kEveryDut, 192, 192},
      {0, 199, 201},   {0, 200, 202},    {0, 448, 448},   {0, 449, 449},    // 193..448 at most 448
      {0, 2572, 2574}, {0, 2573, 2575},  {0, 2574, 2576}, {0, 2575, 2577},  // set 0 head
      {0, 2576, 2578}, {0, 2639, 2639},  {1, 2620, 2620}, {2, 2640, 2641},  // body at most S0+67, tail
      {2, 3037, 3037}, {kEveryDut, 3766, 3766}, {kEveryDut, 4095, 4095},
  };
  // clang-format on
  for (const Row& r : rows)
    for (int d = 0; d < 4; ++d)
      if (r.dut == kEveryDut || r.dut == d) {
        EXPECT_EQ(b.Phys(d, r.log), r.phys) << "DUT " << d << " logical " << r.log;
      }
  // Logical 82..192 all go to 192 (the job's list leaves only 192 of them).
  EXPECT_TRUE(b.Programmed(1, 192, 0));
  EXPECT_TRUE(b.Verify().empty());
}

// The address tables of the set blocks and of the pair block 79 move with
// each socket's translation; erased words and sockets whose block stays
// keep the image's words and partner bytes.
TEST(Talvorine2, AddressTablesFollowEachSocketsBlocks) {
  SchemeBench b(Geometry::ThisBuild(), 2);
  b.PadImage(3438);
  b.host().workspace_size = 100 * kB;
  SparseImage img;
  const uint32_t s0 = 2572;
  auto& table = img.Block(s0);         // addresses, codes in S0 + 2
  PutBe(table, 0, 2600 * kA + 0x123);  // a body block of set 0
  PutBe(table, 8, 10 * kA + 0x40);     // a block that stays everywhere but socket 3
  PutBe(table, kB - 4, 2630 * kA);     // the block's last word (spare bytes)
  auto& partner = img.Block(s0 + 2);
  std::fill(partner.begin(), partner.begin() + 16, 0xA5);
  auto& pairs = img.Block(79);  // addresses into a7 + 2, codes in 80
  PutBe(pairs, 0, 79 * kA + 0x10);
  PutBe(pairs, 4, 81 * kA + 0x20);
  img.Attach(b);
  ProgramOnly(b, {0, 79, 80, s0, s0 + 2});
  b.Build(51);
  b.SetBadBlocks(0, {2573});   // set 0's head pairs at 2574 and 2576: logical 2600 on 2602
  b.SetBadBlocks(3, {5, 66});  // logical 10 on 11, a7 on 81
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();

  const uint32_t moved0 = 2600 * kA + 0x123 + 2 * kA, moved3 = 10 * kA + 0x40 + kA;
  const std::vector<uint8_t> erased(4, 0xFF), a5(4, 0xA5);
  const uint32_t lastPage = 63, lastAt = kPageBytes - 4;
  // clang-format off
  b.ExpectPagesHold({
      // Socket 0: logical S0 on 2574, S0 + 2 on 2576.
      {0, 2574, 0, 0, Be(moved0)}, {0, 2574, 0, 4, erased}, {0, 2574, 0, 8, Be(10 * kA + 0x40)},
      {0, 2576, 0, 0, Code4(moved0)}, {0, 2576, 0, 4, a5}, {0, 2576, 0, 8, a5},
      {0, 2574, lastPage, lastAt, Be(2632 * kA)}, {0, 2576, lastPage, lastAt, Code4(2632 * kA)},
      // Socket 3: logical 10 moved.
      {3, s0, 0, 0, Be(2600 * kA + 0x123)}, {3, s0, 0, 8, Be(moved3)},
      {3, s0 + 2, 0, 0, a5}, {3, s0 + 2, 0, 8, Code4(moved3)},
      // Socket 1: nothing moves.
      {1, s0, 0, 0, Be(2600 * kA + 0x123)}, {1, s0 + 2, 0, 0, a5}, {1, s0 + 2, 0, 8, a5},
      // Block 79's words into block 81 (socket 1) or 83 (socket 3, a7 = 81).
      {1, 79, 0, 0, Be(81 * kA + 0x10)}, {1, 80, 0, 0, Code4(81 * kA + 0x10)},
      {1, 79, 0, 4, Be(81 * kA + 0x20)}, {1, 80, 0, 4, erased},
      {3, 81, 0, 0, Be(83 * kA + 0x10)}, {3, 82, 0, 0, Code4(83 * kA + 0x10)},
      {3, 81, 0, 4, Be(83 * kA + 0x20)}, {3, 82, 0, 4, Code4(83 * kA + 0x20)},
  });
  // clang-format on
  EXPECT_TRUE(b.Verify().empty());

  // A later scan starts again from the image's words and the new lists.
  b.EraseAll();
  b.SetBadBlocks(0, {});
  b.SetBadBlocks(3, {});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  b.ExpectPagesHold(
      {{0, s0, 0, 0, Be(2600 * kA + 0x123)},
       {0, s0 + 2, 0, 0, a5},
       {kEveryDut, 0, 0, 0, MgmtPage(Low51(65, 79, 193), Sets51({2572, 2574, 2640, 2641}), {})}});
}

// Scheme 65: N sets from "Talvorine2 - language cnt" ending at the device
// end, its own low regions and two pair blocks.
TEST(Talvorine2, LanguageCountSetsAndLowRegions) {
  SchemeBench b(Geometry::ThisBuild(), 2);
  b.PadImage(kDev);
  b.host().workspace_size = 170 * kB;
  b.SetFeature("Talvorine2 - language cnt", 5);
  SparseImage img;
  PutBe(img.Block(84), 0, 84 * kA + 8);
  img.Attach(b);
  ProgramOnly(b, {0, 84, 85, 128, 2106, 4095});
  b.Build(65);
  b.SetBadBlocks(1, {67, 130, 2107});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  // Socket 0: a0 = 65, a1..a7 = 66, 68, .., 78, a8 = 80, a9 = 84; S0 = 2106.
  std::vector<uint32_t> low0 = {1, 65, 65};
  for (uint32_t k = 1; k <= 7; ++k) low0.insert(low0.end(), {64 + 2 * k, 66 + 2 * k});
  low0.insert(low0.end(), {80, 84, 84, 88, 88, 129, 129, 385, 385, 449});
  std::vector<uint32_t> sets0;
  for (uint32_t j = 0; j < 5; ++j) {
    const uint32_t s = 2106 + 398 * j;
    AddSet(sets0, s, s, s + 2, s + 68, s + 69);
  }
  // Socket 1: 67 moves a1 to 68 and every later region by two; 2107 moves
  // set 0's first head pair.
  std::vector<uint32_t> low1 = {1, 65, 65};
  for (uint32_t k = 1; k <= 7; ++k) low1.insert(low1.end(), {66 + 2 * k, 68 + 2 * k});
  low1.insert(low1.end(), {82, 86, 86, 90, 90, 129, 129, 385, 385, 449});
  std::vector<uint32_t> sets1;
  for (uint32_t j = 0; j < 5; ++j) {
    const uint32_t s = 2106 + 398 * j;
    AddSet(sets1, s, j == 0 ? s + 2 : s, j == 0 ? s + 4 : s + 2, s + 68, s + 69);
  }
  b.ExpectPagesHold(
      {{0, 0, 0, 0, MgmtPage(low0, sets0, {})}, {1, 65, 0, 0, MgmtPage(low1, sets1, {67, 130, 2107})}});
  // Block 84's address moves into a9 + 2: 86 on socket 0, 88 on socket 1.
  b.ExpectPagesHold({{0, 84, 0, 0, Be(86 * kA + 8)},
                     {0, 85, 0, 0, Code4(86 * kA + 8)},
                     {1, 86, 0, 0, Be(88 * kA + 8)},
                     {1, 87, 0, 0, Code4(88 * kA + 8)}});
  for (int d : {0, 1}) {
    const uint32_t shift = d == 1 ? 2 : 0;
    EXPECT_EQ(b.Phys(d, 80), 80 + shift);
    EXPECT_EQ(b.Phys(d, 83), 83 + shift);
    EXPECT_EQ(b.Phys(d, 87), 87 + shift);
    EXPECT_EQ(b.Phys(d, 88), 128u);
    EXPECT_EQ(b.Phys(d, 128), 128u);
    EXPECT_EQ(b.Phys(d, 384), 384u);
    EXPECT_EQ(b.Phys(d, 4095), 4095u);  // the last set's tail ends at the device end
  }
  EXPECT_EQ(b.Phys(1, 129), 129u);
  EXPECT_EQ(b.Phys(1, 130), 131u);
  EXPECT_EQ(b.Phys(1, 2106), 2108u);
  EXPECT_TRUE(b.Verify().empty());
}

// What either scheme refuses before it touches a device, each with the
// quantity it names.
// A walk that runs past the device is refused (error 40), not put onto the
// region's last block, which its logical neighbour already holds: scheme
// 51's tail region 3766..4095 with a bad block on DUT 1.
TEST(Talvorine2, WalkPastTheDeviceIsRefused) {
  SchemeBench b(Geometry::ThisBuild(), 2);
  b.PadImage(3438);
  b.host().workspace_size = 100 * kB;
  SparseImage img;
  img.Attach(b);
  b.Build(51);
  b.SetBadBlocks(1, {3800});
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_EQ(b.Phys(1, 4094), 4095u);
  const auto e = ErrorOf([&] { b.Phys(1, 4095); });
  EXPECT_EQ(e.code, 40u);
}

TEST(Talvorine2, RefusalsNameTheQuantity) {
  struct Case {
    const char* name;
    uint32_t id;
    Geometry geo;
    uint32_t img_blocks, workspace, language, bb_max;
    uint32_t code;
    const char* text;
  };
  const Geometry tb = Geometry::ThisBuild();
  const Case cases[] = {
      {"language count missing", 65, tb, kDev, 170 * kB, 0, 80, 553,
       "Missing parameter: Talvorine2 - language cnt"},
      {"language count 3", 65, tb, kDev, 170 * kB, 3, 80, 553,
       "Parameter out of range: Talvorine2 - language cnt "},
      {"device too small", 51, Geometry::Tiny(2036, 64, 80), 2036, 100 * kB, 0, 80, 553,
       "Talvorine2 needs at least 2037 device blocks (the device has 2036)"},
      {"five sets on too small a device", 65, Geometry::Tiny(2438, 64, 80), 2438, 170 * kB, 5, 80, 553,
       "Talvorine2 needs at least 2439 device blocks (the device has 2438)"},
      {"more than 200 bad blocks", 51, tb, 3438, 100 * kB, 0, 201, 553,
       "Talvorine2: \"BB: max allowed\" 201 is above the 200 bad blocks a management page lists"},
      {"page too small for the list", 51, Geometry::Small512(), 3438, 100 * 32 * 528, 0, 80, 553,
       "Talvorine2: a page of 528 bytes cannot hold the management page (256 + 4 x 80 bytes)"},
      {"image ends before the sets", 51, tb, 3437, 100 * kB, 0, 80, 553,
       "Talvorine2: the image of 3437 blocks ends before block 3437, which the scheme copies"},
      {"work space too small", 51, tb, 3438, 100 * kB - 1, 0, 80, 545,
       "Talvorine2: the work space holds 13516799 bytes, the scheme needs 13516800 (100 blocks of 135168 "
       "bytes)"},
      {"work space for four sets", 65, tb, kDev, 139 * kB, 4, 80, 545,
       "Talvorine2: the work space holds 18788352 bytes, the scheme needs 18923520 (140 blocks of 135168 "
       "bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeBench b(c.geo, 1);
    b.PadImage(c.img_blocks);
    b.params().blk_bad_max = c.bb_max;
    b.host().workspace_size = c.workspace;
    if (c.language) b.SetFeature("Talvorine2 - language cnt", c.language);
    b.host().image_reader = [](uint64_t, uint8_t* dst, uint32_t len) {
      std::memset(dst, 0xFF, len);
      return len;
    };
    const auto e = ErrorOf([&] { b.Build(c.id); });
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.msg, c.text);
  }
  // A host copy that comes back short.
  SchemeBench b(tb, 1);
  b.PadImage(3438);
  b.host().workspace_size = 100 * kB;
  b.host().image_reader = [](uint64_t off, uint8_t* dst, uint32_t len) -> uint32_t {
    std::memset(dst, 0xFF, len);
    return off >= uint64_t(2970) * kB ? len / 2 : len;
  };
  const auto e = ErrorOf([&] { b.Build(51); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.msg, "Talvorine2: image block 2970 could not be copied whole (67584 of 135168 bytes)");
}
