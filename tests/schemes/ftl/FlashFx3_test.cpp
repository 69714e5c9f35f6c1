// The FlashFX 3.0 block-map schemes on the scheme bench: 76 and its 4.1
// variants 210 and 212, the Monahans-ECC copy 142 and the X-Loader layout
// 141.  The BMP pages byte for byte (header fields with their parity bits,
// map entries, the 16-bit byte order, each scheme's spare bytes), the map
// walks per socket, the image regions, the features, messages and failures.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bbm/BadBlockMarkTable.h"
#include "bbm/codec/HammingCodes.h"
#include "schemes/ftl/BBMgr_Datalight_v3.h"
#include "schemes/ftl/BBMgr_Datalight_v3_MVECC.h"
#include "schemes/ftl/BBMgr_TI_XL_FFX3.h"
#include "schemes/ftl/FlashFx3Map.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"
#include "tests/schemes/DescriptorFields.h"

using bbmtest::Geometry;
using bbmtest::SchemeBench;
using testsupport::ErrorOf;
using testsupport::FailuresOf;
using testsupport::Logged;
using testsupport::OneFailureOn;

namespace {

constexpr uint32_t kFree = 0xFFFFFFFF, kBad = 0x7FFFFFFE, kBmp = 0x7FFFFFFF, kRepl = 0x80000000;

// The value with bit `bit` set or cleared so that it holds an odd number of
// 1 bits.
uint32_t OddParity(uint32_t v, int bit) {
  v &= ~(1u << bit);
  int ones = 0;
  for (uint32_t x = v; x; x &= x - 1) ++ones;
  return ones % 2 == 0 ? v | (1u << bit) : v;
}

void Le(std::vector<uint8_t>& p, size_t at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[at + size_t(i)] = uint8_t(v >> (8 * i));
}

struct Fields {
  uint32_t start;    // bytes 8-11 as stored
  uint16_t code;     // bytes 12-13 as stored
  uint16_t reserve;  // bytes 26-27 as stored
};

// Copy c of a BMP page in the device's byte order: header, the map's first
// entries (the rest free), erased spare.
std::vector<uint8_t> Bmp(const Geometry& g, const Fields& f, int c, const std::vector<uint32_t>& entries) {
  std::vector<uint8_t> p(g.page_bytes(), 0xFF);
  const uint8_t sig[8] = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};
  std::memcpy(p.data(), sig, 8);
  Le(p, 8, f.start, 4);
  Le(p, 12, f.code, 2);
  Le(p, 14, c == 0 ? 0 : 0xFFFF, 2);
  Le(p, 16, f.start, 4);
  Le(p, 20, f.code, 2);
  Le(p, 22, g.main_bytes() <= 512 ? 512 : 2048, 2);
  Le(p, 26, f.reserve, 2);
  Le(p, 28, f.reserve, 2);
  for (size_t i = 0; i < entries.size(); ++i) Le(p, 32 + 4 * i, entries[i], 4);
  return p;
}

std::vector<uint8_t> PairSwapped(std::vector<uint8_t> v) {
  for (size_t i = 0; i + 1 < v.size(); i += 2) std::swap(v[i], v[i + 1]);
  return v;
}

// The device's RBA fields of the FlashFX 3.0 header.
Fields DeviceFields(const Geometry& g) {
  const uint32_t N = g.dev_blocks, R = N * 24 / 1024, B = g.main_bytes() * g.pages_per_blk;
  uint32_t code = B;
  for (uint32_t k = 15; k <= 21; ++k)
    if (B == 1u << k) code = k;
  return {OddParity(N - R, 31), uint16_t(OddParity(code, 15)), uint16_t(OddParity(R, 15))};
}

// The BMP copy c of DUT d as the scheme holds it, in the device's order.
std::vector<uint8_t> HeldBmp(SchemeBench& b, int d, int c) {
  auto* core = b.as<ffx3::BmpCore>();
  std::vector<uint8_t> p(core->m_pBMPPage[d][c], core->m_pBMPPage[d][c] + b.geo().page_bytes());
  return b.geo().width_bits == 16 ? PairSwapped(p) : p;
}

std::vector<uint32_t> MapOf(const std::vector<uint8_t>& page, size_t n) {
  std::vector<uint32_t> m(n);
  for (size_t i = 0; i < n; ++i)
    m[i] = uint32_t(page[32 + 4 * i]) | uint32_t(page[33 + 4 * i]) << 8 | uint32_t(page[34 + 4 * i]) << 16 |
           uint32_t(page[35 + 4 * i]) << 24;
  return m;
}

// The page PageDataGet hands DUT d for logical block blk, page 0.
std::vector<uint8_t> HandedOut(SchemeBench& b, uint32_t blk, int d) {
  BadBlockMgr::DATA_MODE_E mode;
  uint8_t* bufs[4] = {};
  ImagePageInfo info{};
  b.scheme()->PageDataGet(blk, 0, mode, bufs, info);
  EXPECT_EQ(mode, BadBlockMgr::DM_SOCKET_BUFFERS);
  return std::vector<uint8_t>(bufs[d], bufs[d] + b.geo().page_bytes());
}

// A bench of this build's device whose image reaches the BMP blocks.
void Make(SchemeBench& b, uint32_t id, const std::map<std::string, uint32_t>& f = {}) {
  b.PadImage(b.geo().dev_blocks);
  for (const auto& kv : f) b.SetFeature(kv.first, kv.second);
  b.Build(id);
}

}  // namespace

// No bad blocks: R = 96, D = 4000, the copies in blocks 4094 and 4095.
TEST(FlashFx30, BmpPagesOfThisBuildsDevice) {
  SchemeBench b;
  Make(b, 76);
  ASSERT_FALSE(b.PowerUp().stop);
  auto* core = b.as<ffx3::BmpCore>();
  EXPECT_EQ(core->m_DataBlkAmount, 4000u);
  EXPECT_EQ(b.scheme()->NumBlocksProgGet(), 4002u);
  EXPECT_EQ(b.scheme()->NumBlocksReadGet(), 4000u);
  const Fields f = DeviceFields(b.geo());
  EXPECT_EQ(f.start, 0x80000FA0u);  // A0 0F 00 80
  EXPECT_EQ(f.code, 0x8011);        // 128 KiB: 11 80
  EXPECT_EQ(f.reserve, 0x8060);     // 96: 60 80
  b.Program();
  for (int c = 0; c < 2; ++c) {
    const auto want = Bmp(b.geo(), f, c, {kBmp, kBmp});
    for (int d = 0; d < 4; ++d) EXPECT_EQ(*b.DevicePage(d, 4094 + uint32_t(c), 0), want) << d;
    for (uint32_t page : {1u, 63u})
      b.ExpectPageBytes(1, 4094 + uint32_t(c), page, 0, std::vector<uint8_t>(2112, 0xFF));
  }
  b.ExpectBlocksAt({{bbmtest::kEveryDut, 3999, 3999}});
  EXPECT_TRUE(Logged(b.host(), "Max user data size = " + std::to_string(2112 * 64 * 4000) + " bytes"));
  EXPECT_EQ(b.host().disabled[1].count(4000), 0u);
  EXPECT_TRUE(b.Verify().empty());
}

// The map walks, one case per socket: FlashFX 3.0's (bad reserve blocks
// first, the first free pair, replacements from the top) and the
// Monahans-ECC copy's one pass from the top.
TEST(FlashFx30, MapWalksPerSocket) {
  struct Case {
    std::vector<uint32_t> bad;
    std::vector<uint32_t> entries;  // map entries 0 ..
    uint32_t bmp_block;             // copy 0
    std::map<uint32_t, uint32_t> replaced;
  };
  const uint32_t N = 4096;
  struct Scheme {
    uint32_t id;
    std::vector<Case> cases;
  };
  const Scheme schemes[] = {
      {76,
       {{{N - 1}, {kBad, kBmp, kBmp}, N - 3, {}},
        {{N - 2}, {kFree, kBad, kBmp, kBmp}, N - 4, {}},
        {{5, 9}, {kBmp, kBmp, kRepl + 5, kRepl + 9}, N - 2, {{5, N - 3}, {9, N - 4}}},
        {{7, N - 2}, {kRepl + 7, kBad, kBmp, kBmp}, N - 4, {{7, N - 1}}}}},
      {142,
       {{{N - 1}, {kBad, kBmp, kBmp}, N - 3, {}},
        {{N - 2, 7}, {kBad, kBad, kBmp, kBmp, kRepl + 7}, N - 4, {{7, N - 5}}},
        {{7}, {kBmp, kBmp, kRepl + 7}, N - 2, {{7, N - 3}}},
        // A bad reserve block below the replacements is not marked.
        {{7, 4010}, {kBmp, kBmp, kRepl + 7}, N - 2, {{7, N - 3}}}}},
  };
  for (const Scheme& sc : schemes) {
    SCOPED_TRACE(sc.id);
    SchemeBench b;
    Make(b, sc.id);
    for (int d = 0; d < 4; ++d) b.SetBadBlocks(d, sc.cases[size_t(d)].bad);
    ASSERT_FALSE(b.PowerUp().stop);
    for (int d = 0; d < 4; ++d) {
      const Case& c = sc.cases[size_t(d)];
      SCOPED_TRACE(d);
      std::vector<uint32_t> want = c.entries;
      want.resize(504, kFree);
      EXPECT_EQ(MapOf(HeldBmp(b, d, 0), 504), want);
      EXPECT_EQ(MapOf(HeldBmp(b, d, 1), 504), want);
      EXPECT_EQ(b.as<ffx3::BmpCore>()->m_BMPBlk[d], c.bmp_block);
      EXPECT_EQ(b.Phys(d, 4000), c.bmp_block);
      EXPECT_EQ(b.Phys(d, 4001), c.bmp_block + 1);
      for (auto [bad, to] : c.replaced) EXPECT_EQ(b.Phys(d, bad), to);
    }
    b.Program();
    for (int d = 0; d < 4; ++d)
      for (auto [bad, to] : sc.cases[size_t(d)].replaced)
        b.ExpectBlocksAt({{d, bad, to}, {d, bad + 1, bad + 1}}, bbmtest::Area::kMain);
    EXPECT_TRUE(b.Verify().empty());
  }
}

// 16-bit devices: every byte pair of the buffers swapped, and the special
// bad-block-mark table (spare words 0 and 2 under 0xFF00); 8-bit devices
// have none.
TEST(FlashFx30, SixteenBitDevice) {
  for (uint32_t id : {76u, 142u}) {
    SchemeBench b(Geometry::Wide16());
    Make(b, id);
    ASSERT_TRUE(b.scheme()->HasSpecialBBmark());
    const uint16_t* t = b.scheme()->GetSpecialBBmark();
    EXPECT_EQ(std::vector<uint16_t>(t, t + 7),
              (std::vector<uint16_t>{SPECIAL_BBMARK_LOW_AND, 0, SPECIAL_BBMARK_LOW_AND, 0, 0, 0,
                                     SPECIAL_BBMARK_END}));
    ASSERT_FALSE(b.PowerUp().stop);
    const uint8_t* raw = b.as<ffx3::BmpCore>()->m_pBMPPage[0][0];
    EXPECT_EQ(std::vector<uint8_t>(raw, raw + 4), (std::vector<uint8_t>{0xC0, 0xDB, 0x77, 0x95}));
    auto want = Bmp(b.geo(), DeviceFields(b.geo()), 0, {kBmp, kBmp});
    if (id == 142) {
      for (int k = 0; k < 4; ++k) {
        uint8_t e[6];
        ECC_Monahans_6BYTE(PairSwapped(want).data() + 512 * k, e, 2);
        for (int i = 0; i < 6; ++i) want[2048 + 40 + 6 * size_t(k) + size_t(i)] = e[i];
      }
    }
    EXPECT_EQ(HeldBmp(b, 0, 0), want);
    b.Program();
    EXPECT_TRUE(b.Verify().empty());
  }
  SchemeBench b;
  Make(b, 76);
  EXPECT_FALSE(b.scheme()->HasSpecialBBmark());
  EXPECT_EQ(b.scheme()->GetSpecialBBmark(), nullptr);
}

// More bad blocks than the RBA holds fail the socket, which then gets no
// map this power-up; the others go on.
TEST(FlashFx30, ReservedBlockArrayTooSmall) {
  const Geometry g{"512 blocks", 512, 4, 2048, 64, 8, 80, 0};  // R = 12
  for (uint32_t id : {76u, 210u, 142u}) {
    SCOPED_TRACE(id);
    SchemeBench b(g, 4);
    b.PadImage(512);
    b.Build(id);
    std::vector<uint32_t> eleven;
    for (uint32_t i = 0; i < 11; ++i) eleven.push_back(10 + i);
    b.SetBadBlocks(1, eleven);
    b.SetBadBlocks(2, {10});
    ASSERT_FALSE(b.PowerUp().stop);
    EXPECT_TRUE(Logged(b.host(), "Reserved block array too small, need:11 blocks on DUT2 \n"));
    ASSERT_TRUE(OneFailureOn(b.host(), AlgorithmTypes::DEV_OP_ACCESS, 1u << 1));
    EXPECT_EQ(b.as<ffx3::BmpCore>()->m_pBMPPage[1][0][0], 0x50 + 2);  // no map
    EXPECT_EQ(b.Phys(2, 10), 509u);
    b.Program();
    EXPECT_TRUE(b.Verify().empty());
  }
  // 10 bad blocks fit (R - 2).
  SchemeBench b(g, 4);
  b.PadImage(512);
  b.Build(76);
  std::vector<uint32_t> ten;
  for (uint32_t i = 0; i < 10; ++i) ten.push_back(10 + i);
  b.SetBadBlocks(0, ten);
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_TRUE(FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS).empty());
  EXPECT_EQ(b.Phys(0, 19), 500u);
}

// The Monahans-ECC copy: a socket whose bad blocks at the top would push
// the pair or its replacements out of the RBA fails with the RBA line.
TEST(FlashFx30Mvecc, TopClusterBeyondTheRbaFailsTheSocket) {
  const Geometry g{"512 blocks", 512, 4, 2048, 64, 8, 80, 0};  // R = 12: RBA 500 .. 511
  SchemeBench b(g, 4);
  b.PadImage(512);
  b.Build(142);
  // Every other block of the RBA bad: the walk gives up the good blocks
  // between them and finds no pair inside the RBA.
  b.SetBadBlocks(0, {501, 503, 505, 507, 509, 511});
  b.SetBadBlocks(3, {510, 5});
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_TRUE(Logged(b.host(), "Reserved block array too small, need:6 blocks on DUT1 \n"));
  ASSERT_EQ(FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS).size(), 1u);
  // DUT 3: 511 given up with 510, the pair 509/508, 5 -> 507.
  EXPECT_EQ(b.Phys(3, 5), 507u);
  EXPECT_EQ(b.Phys(3, 500), 508u);
}

TEST(FlashFx30Mvecc, BmpSpareCarriesTheSixByteCodes) {
  SchemeBench b;
  Make(b, 142);
  ASSERT_FALSE(b.PowerUp().stop);
  auto want = Bmp(b.geo(), DeviceFields(b.geo()), 1, {kBmp, kBmp});
  for (int k = 0; k < 4; ++k) {
    uint8_t e[6];
    ECC_Monahans_6BYTE(want.data() + 512 * k, e, 1);
    std::memcpy(want.data() + 2048 + 40 + 6 * k, e, 6);
  }
  EXPECT_EQ(HeldBmp(b, 2, 1), want);
  // A spare area without room for them.
  SchemeBench small(Geometry::Small512());
  small.PadImage(4096);
  const auto e = ErrorOf([&] { small.Build(142); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.msg, "Spare area too small for the ECC of the block map page\n");
}

// FlashFX 4.1's BMP spare: the status byte and two copies of the sector
// code, as the job places them.
TEST(FlashFx41, BmpSpareVariants) {
  struct Case {
    const char* what;
    std::map<std::string, uint32_t> features;
    int status;                // status byte position, -1 none
    std::vector<uint32_t> at;  // where the copies of sector k's code start: at + 3k
    uint32_t sectors;          // sectors with a code
    const char* line;
  };
  // clang-format off
  const Case cases[] = {
      {"defaults", {}, 7, {12, 8}, 1,
       "Two copies of ECC result stored from #12 and #8 of spare area, 0 based."},
      {"24 apart: every sector", {{"ECC1 store from", 16}, {"ECC2 store from", 40}}, 39, {16, 40}, 4,
       "Block Status is stored at #39th byte of spare area, 0 based. will be updated"},
      {"out of range kept", {{"ECC1 store from", 62}}, 7, {12, 8}, 1, nullptr},
      {"hardware ECC", {{"Hardware ECC", 1}}, 3, {}, 0, "HW ECC will be used for the header."},
      {"status beyond the spare", {{"Block Status Position", 64}}, -1, {12, 8}, 1, nullptr},
      {"equal positions", {{"ECC1 store from", 8}}, 7, {}, 0, nullptr},
      {"no header ECC", {{"FlashFX: Header ECC", 0}}, -1, {}, 0, nullptr},
  };
  // clang-format on
  for (int width : {8, 16})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " width " + std::to_string(width));
      SchemeBench b(width == 8 ? Geometry::ThisBuild() : Geometry::Wide16());
      Make(b, 210, c.features);
      if (c.line) {
        EXPECT_TRUE(Logged(b.host(), c.line));
      }
      ASSERT_FALSE(b.PowerUp().stop);
      auto want = Bmp(b.geo(), DeviceFields(b.geo()), 0, {kBmp, kBmp});
      uint8_t* sp = want.data() + 2048;
      if (c.status >= 0) sp[c.status] = 0x0F;
      for (uint32_t k = 0; k < c.sectors; ++k) {
        const uint32_t e = ecc::hamming::DclEccGenerate(want.data() + 512 * k, 512);
        const uint8_t code[3] = {uint8_t(e >> 14), uint8_t(e >> 6), uint8_t(((e & 0x3F) << 2) + 3)};
        for (uint32_t at : c.at) std::memcpy(sp + at + 3 * k, code, 3);
      }
      if (width == 16) want = PairSwapped(want);
      const uint32_t D = b.geo().dev_blocks - b.geo().dev_blocks * 24 / 1024;
      EXPECT_EQ(HandedOut(b, D, 3), want);
      EXPECT_EQ(HandedOut(b, D, 3), want);  // rewritten in place, the same each time
      if (width == 8 && c.sectors == 4) {
        b.Program();
        EXPECT_EQ(*b.DevicePage(3, 4094, 0), want);
        EXPECT_TRUE(b.Verify().empty());
      }
    }
}

TEST(FlashFx41Omap, SpareByte3AndTheOnChipEccBlocks) {
  struct Case {
    std::map<std::string, uint32_t> features;
    uint32_t block3, block4;  // QueryExpOnChipECCState
    const char* line;
  };
  const Case cases[] = {
      {{}, 0, 0xF, "OMAP ECC result store from #2 byte of spare area, 0 based.\n"},
      {{{"OMAP ECC Block Cnt", 0}}, 0xF, 0xF, nullptr},
      {{{"ECC store from", 51}}, 0, 0xF, "OMAP ECC result store from #51 byte of spare area, 0 based.\n"},
      {{{"ECC store from", 60}},
       0,
       0xF,
       "WARNNING! The value 60 of [ECC store from] is invalid, max #51 allowed\n"},
  };
  for (const Case& c : cases) {
    SchemeBench b;
    Make(b, 212, c.features);
    EXPECT_EQ(b.scheme()->QueryExpOnChipECCState(3), c.block3);
    EXPECT_EQ(b.scheme()->QueryExpOnChipECCState(4), c.block4);
    if (c.line) {
      EXPECT_TRUE(Logged(b.host(), c.line));
    }
    ASSERT_FALSE(b.PowerUp().stop);
    auto want = Bmp(b.geo(), DeviceFields(b.geo()), 1, {kBmp, kBmp});
    want[2048 + 3] = 0x00;
    EXPECT_EQ(HandedOut(b, 4001, 0), want);
  }
  SchemeBench b(Geometry::Wide16());
  Make(b, 212);
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  auto want = Bmp(b.geo(), DeviceFields(b.geo()), 0, {kBmp, kBmp});
  want[2048 + 3] = 0x00;
  EXPECT_EQ(*b.DevicePage(0, 2046, 0), PairSwapped(want));
  EXPECT_TRUE(b.Verify().empty());
}

TEST(FlashFx30, Refusals) {
  // Image blocks beyond the device.
  {
    SchemeBench b;
    b.PadImage(4097);
    const auto e = ErrorOf([&] { b.Build(76); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.msg, "Image blks exceed device blks");
  }
  // 512-byte pages on more than 5120 blocks: R above the map's 120 entries.
  {
    SchemeBench b(Geometry{"6144 x 512", 6144, 32, 512, 16, 8, 80, 5});
    b.PadImage(6144);
    const auto e = ErrorOf([&] { b.Build(76); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.msg, "Map table is too small for 144 reserved blocks\n");
  }
  // The 16-bit special-mark table needs its host buffer.
  {
    SchemeBench b(Geometry::Wide16());
    b.PadImage(2048);
    b.host().fail_alloc_at = 1;
    const auto e = ErrorOf([&] { b.Build(210); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.msg, "Malloc is not successful.");
  }
  // The map buffer at power-up.
  {
    SchemeBench b;
    Make(b, 76);
    b.host().fail_alloc_at = 1;
    const auto e = ErrorOf([&] { b.PowerUp(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.msg, "Malloc is not successful.");
  }
  // A BMP copy beyond the two.
  {
    SchemeBench b;
    Make(b, 76);
    ASSERT_FALSE(b.PowerUp().stop);
    BadBlockMgr::DATA_MODE_E mode;
    uint8_t* bufs[4];
    ImagePageInfo info{};
    const auto e = ErrorOf([&] { b.scheme()->PageDataGet(4002, 0, mode, bufs, info); });
    EXPECT_EQ(e.code, 32u);
    EXPECT_EQ(e.msg, "assert failed: bmp_copy<2 && bmp_copy>=0");
  }
}

TEST(FlashFx30, ParityBitLocation) {
  SchemeBench b;
  Make(b, 76);
  auto* core = b.as<ffx3::BmpCore>();
  uint16_t v16 = 0x0060;
  core->InsertParityBit(v16, 1, 15);
  EXPECT_EQ(v16, 0x8060);
  v16 = 0x0060;
  core->InsertParityBit(v16, 0, 15);  // even parity
  EXPECT_EQ(v16, 0x0060);
  uint32_t v32 = 0xFFFFFFFF;
  EXPECT_EQ(ErrorOf([&] { core->InsertParityBit(v32, 1, 32); }).msg, "parity bit location invalid");
  EXPECT_EQ(ErrorOf([&] { core->InsertParityBit(v16, 1, 16); }).msg, "parity bit location invalid");
}

// ---------------------------------------------------------------------------
// 141: the X-Loader images and the FlashFX partition.

namespace {

void MakeTi(SchemeBench& b, const std::map<std::string, uint32_t>& f = {}) {
  b.PadImage(4096);
  for (const auto& kv : f) b.SetFeature(kv.first, kv.second);
  b.Build(141);
}

}  // namespace

TEST(TiXLoader, RegionsPerSocket) {
  SchemeBench b(Geometry::ThisBuild(), 200);
  MakeTi(b);
  EXPECT_TRUE(Logged(b.host(), "1st ptn, start at blk #0, total #52 blks\n"));
  EXPECT_TRUE(Logged(b.host(), "2nd ptn, start at blk #53, total #56 blks\n"));
  EXPECT_TRUE(Logged(b.host(), "FFX ptn, start at blk #165\n"));
  for (uint32_t blk : {52u, 109u, 164u}) EXPECT_EQ(b.host().disabled[1].count(blk), 1u) << blk;
  EXPECT_EQ(b.host().disabled[1].count(53), 0u);
  // DUT 0 none; DUT 1 image 1's block 10; DUT 2 blocks 52 and 60; DUT 3 the
  // partition's block 200 and block 53.
  b.SetBadBlocks(1, {10});
  b.SetBadBlocks(2, {52, 60});
  b.SetBadBlocks(3, {53, 200});
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_TRUE(FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS).empty());
  b.Program();
  b.ExpectBlocksAt({{bbmtest::kEveryDut, 0, 0},
                    {0, 51, 51},
                    {1, 10, 11},
                    {1, 51, 52},
                    {2, 59, 59},
                    {2, 60, 61},
                    {2, 108, 109},
                    {3, 53, 54},
                    {3, 199, 199},
                    {0, 165, 165}},
                   bbmtest::Area::kMain);
  b.ExpectBlocksBlank({{0, 52}, {0, 109}, {0, 164}, {3, 200}});
  // The partition: P = 3931, Rp = 92; block 200 -> entry 35 on DUT 3,
  // replaced from the top below the pair.
  const Fields f{0x00000EFF, 0x8000, 0x805C};
  EXPECT_EQ(HeldBmp(b, 0, 0), Bmp(b.geo(), f, 0, {kBmp, kBmp}));
  EXPECT_EQ(HeldBmp(b, 3, 1), Bmp(b.geo(), f, 1, {kBmp, kBmp, 0x00000023}));
  EXPECT_EQ(b.Phys(3, 200), 4093u);
  EXPECT_EQ(b.Phys(3, 4016), 4094u);  // D = 4096 - 80
  EXPECT_TRUE(b.Verify().empty());
}

TEST(TiXLoader, SocketsBeyondTheirPaddingFail) {
  struct Case {
    std::map<std::string, uint32_t> features;
    std::vector<uint32_t> bad;
    const char* line;
  };
  const Case cases[] = {
      {{},
       {10, 20},
       "There are too many bad blocks in Image 1 on the device need:2 blocks of padding on DUT3 \n"},
      {{}, {52, 60, 70}, nullptr},
      {{{"TI Partition: 2nd Image Code Size (blocks)", 111}},
       {60, 70},
       "There are too many bad blocks in Image 2 on the device need:2 blocks of padding on DUT3 \n"},
      // Blocks before image 1 have no padding.
      {{{"TI Parition: 1st Image Start Block", 10}, {"TI Partition: 1st Image Code Size (blocks)", 40}},
       {3},
       "There are too many bad blocks in Image 1 on the device need:1 blocks of padding on DUT3 \n"},
  };
  for (const Case& c : cases) {
    SchemeBench b;
    MakeTi(b, c.features);
    b.SetBadBlocks(1, c.bad);
    ASSERT_FALSE(b.PowerUp().stop);
    const auto f = FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS);
    if (c.line) {
      EXPECT_TRUE(Logged(b.host(), c.line)) << c.line;
      ASSERT_TRUE(OneFailureOn(f, 1u << 1));
    } else {
      EXPECT_TRUE(f.empty());
    }
  }
}

TEST(TiXLoader, LayoutRefusals) {
  struct Case {
    std::map<std::string, uint32_t> features;
    uint32_t blk_bad_max;
    const char* msg;
  };
  const char* const kOrder = "Image 1 followed by 2 then File System";
  const Case cases[] = {
      {{{"TI Partition: 2nd Image Start Block", 0}}, 80, kOrder},
      {{{"TI Partition: FS Image Start Block", 53}}, 80, kOrder},
      {{{"TI Partition: 1st Image Code Size (blocks)", 54}}, 80, kOrder},   // S1 + Z1 > S2
      {{{"TI Partition: 2nd Image Code Size (blocks)", 113}}, 80, kOrder},  // S2 + Z2 > F
      {{{"TI Partition: FS Image Start Block", 4016}}, 80, kOrder},         // F at D
      {{}, 4096, "UBA start block is in RBA area."},
      {{}, 5000, "UBA start block is in RBA area."},
  };
  for (const Case& c : cases) {
    SchemeBench b;
    b.params().blk_bad_max = c.blk_bad_max;
    b.PadImage(4096);
    for (const auto& kv : c.features) b.SetFeature(kv.first, kv.second);
    const auto e = ErrorOf([&] { b.Build(141); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.msg, c.msg);
  }
}

namespace {

desctest::Fields List(const ffx3::BmpRules& r) {
  desctest::Fields f;
  f.Num("special_marks", r.special_marks);
  f.Text("dtor_line", r.texts.dtor_line);
  return f;
}

}  // namespace

// How the members differ: what each one's descriptor changes from the
// default-made one (76's); 210 and 212 take 76's.
TEST(FlashFx30, MembersDescriptors) {
  struct Member {
    const char* name;
    const ffx3::BmpRules& rules;
    const char* format;  // the fields it changes, with their values
    const char* texts;   // the texts it changes
  };
  const Member members[] = {
      {"76 FlashFX Pro 3.0", BBMgrDatalight_v3::kRules, "", "dtor_line"},
      {"142 MarvelECC", BBMgrDatalight_v3MVECC::kRules, "", "dtor_line"},
      {"141 TI X-Loader", BBMgr_TI_XL_FFX3::kRules, "special_marks=false", "dtor_line"},
  };
  const desctest::Fields reference = List(ffx3::BmpRules());
  EXPECT_EQ(desctest::All(reference), "special_marks=true\ndtor_line=null\n");
  for (const Member& m : members) {
    SCOPED_TRACE(m.name);
    EXPECT_EQ(desctest::Changed(List(m.rules), reference), m.format);
    EXPECT_EQ(desctest::Changed(List(m.rules), reference, desctest::kTexts), m.texts);
  }
}
