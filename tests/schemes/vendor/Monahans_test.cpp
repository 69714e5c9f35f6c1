// The Monahans relocation-table schemes (108, 201, 230, 233, 248, 286) and
// the boot-ROM scheme (225) on the scheme bench: the layout per socket, the
// relocation table page byte for byte with each scheme's spare bytes, the
// features, the messages and the socket failures.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bbm/Monahans_BCH.h"
#include "bbm/codec/HammingCodes.h"
#include "schemes/vendor/BBMgr_Monahans.h"
#include "schemes/vendor/BBMgr_Monahans_AtmelECC.h"
#include "schemes/vendor/BBMgr_Monahans_InternalECC.h"
#include "schemes/vendor/BBMgr_Monahans_InternalECC_V2.h"
#include "schemes/vendor/BBMgr_Monahans_with_BCH_ECC.h"
#include "schemes/vendor/BBMgr_Reserve_BBT.h"
#include "schemes/vendor/MonahansTable.h"
#include "sim/SimOS.h"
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

constexpr uint32_t kFFFF = 0xFFFF;

Geometry Device(int width) { return width == 8 ? Geometry::ThisBuild() : Geometry::Wide16(); }

// The feature that sizes the pool of each scheme.
const char* SizeFeature(uint32_t id) {
  return id == 225 ? "RBA area: Number of blocks" : "MON: Number of Reserved blocks";
}

// Distinct bytes in the image's last page of block 0, spare area included,
// so that every byte the table page keeps from the image shows.
void MarkTablePageOfImage(SchemeBench& b) {
  uint8_t* p = b.ImagePage(0, b.geo().pages_per_blk - 1);
  for (uint32_t i = 0; i < b.geo().page_bytes(); ++i) p[i] = uint8_t(0x35 + i * 7);
}

void Put16(std::vector<uint8_t>& p, size_t at, uint32_t v, int width) {
  p[at] = uint8_t(width == 16 ? v >> 8 : v);
  p[at + 1] = uint8_t(width == 16 ? v : v >> 8);
}

// The image's page with the relocation table over bytes 0 .. 3 + 4R.
struct Entry {
  uint32_t bad, written;  // written: the replacement as the table holds it
};
std::vector<uint8_t> TablePage(SchemeBench& b, uint32_t R, const std::vector<Entry>& entries) {
  const uint8_t* img = b.ImagePage(0, b.geo().pages_per_blk - 1);
  std::vector<uint8_t> p(img, img + b.geo().page_bytes());
  const int w = b.geo().width_bits;
  std::memset(p.data(), 0xFF, 4 + 4 * R);
  Put16(p, 0, 0x524E, w);
  Put16(p, 2, uint32_t(entries.size()), w);
  for (size_t j = 0; j < entries.size(); ++j) {
    Put16(p, 4 + 4 * j, entries[j].bad, w);
    Put16(p, 6 + 4 * j, entries[j].written, w);
  }
  return p;
}

// The spare bytes each scheme writes into a finished table page, from the
// schemes' spare layouts.
void SixBytes(std::vector<uint8_t>& p, size_t at, const uint8_t* e, bool swapPairs) {
  for (int i = 0; i < 6; ++i) p[at + size_t(i)] = e[swapPairs ? i ^ 1 : i];
}
void Monahans6(std::vector<uint8_t>& p, int width) {
  for (int k = 0; k < 4; ++k) {
    uint8_t e[6];
    ECC_Monahans_6BYTE(p.data() + 512 * k, e, uint8_t(width / 8));
    SixBytes(p, 2048 + 40 + 6 * size_t(k), e, width == 16);
  }
}
void Atmel(std::vector<uint8_t>& p, int width, bool byteSwapFeature) {
  for (int k = 0; k < 4; ++k) {
    uint8_t e[6];
    ecc::hamming::ECC_Monahans_2_3BByte(p.data() + 512 * k, e);
    SixBytes(p, 2048 + 40 + 6 * size_t(k), e, width == 16 && !byteSwapFeature);
  }
}
void Internal(std::vector<uint8_t>& p) {
  for (int k = 0; k < 4; ++k) std::memset(p.data() + 2048 + 8 + 16 * k, 0xFF, 8);
}
// Boot-ROM parity p0 .. p29 of `over` into spare 32 .. 61.
void Parity(std::vector<uint8_t>& p, const std::vector<uint8_t>& over, int width) {
  uint8_t par[30];
  CalBootRomEcc(over.data(), par);
  for (int i = 0; i < 30; ++i) {
    const int j = i / 2;
    p[2048 + 32 + size_t(i)] = width == 8 ? par[29 - i] : (i % 2 == 0 ? par[28 - 2 * j] : par[29 - 2 * j]);
  }
}
std::vector<uint8_t> PairSwapped(std::vector<uint8_t> v) {
  for (size_t i = 0; i + 1 < v.size(); i += 2) std::swap(v[i], v[i + 1]);
  return v;
}

void SchemeSpare(uint32_t id, std::vector<uint8_t>& p, int width) {
  switch (id) {
    case 108:
    case 286:
    case 233:  // "OMAP ECC Block Cnt" missing: 1, the 6-byte code
      Monahans6(p, width);
      break;
    case 201:
      Atmel(p, width, false);
      break;
    case 230:
      Internal(p);
      break;
    case 248:
      Parity(p, width == 8 ? p : PairSwapped(p), width);
      break;
    case 225:
      Parity(p, p, width);
      break;
  }
}

SchemeBench* Make(SchemeBench& b, uint32_t id, uint32_t R, const std::map<std::string, uint32_t>& f = {}) {
  b.SetFeature(SizeFeature(id), R);
  for (const auto& kv : f) b.SetFeature(kv.first, kv.second);
  MarkTablePageOfImage(b);
  b.Build(id);
  return &b;
}

const uint32_t kIds[] = {108, 201, 230, 233, 248, 286, 225};

}  // namespace

desctest::Fields List(const monahans::Rules& r) {
  desctest::Fields f;
  f.Enum("ecc", r.format.ecc, {"kMonahans6", "kAtmel", "kInternal", "kInternalV2", "kBch"});
  f.Enum("on_chip", r.format.on_chip, {"kOff", "kEveryBlock", "kFromStartBlock"});
  f.Num("must_be_good", r.format.must_be_good);
  f.Text("init_line", r.texts.init_line);
  f.Text("dtor_line", r.texts.dtor_line);
  f.Text("must_be_good_line", r.texts.must_be_good_line);
  return f;
}

// How the copies differ from the template (a default-made descriptor,
// 108's).
TEST(MonahansFamily, MembersDescriptors) {
  const struct {
    const char* member;
    const monahans::Rules& rules;
    const char* format;
    const char* texts;
  } rows[] = {
      {"108", BBMgr_Monahans::kRules, "", ""},
      {"201 AtmelECC", BBMgr_Monahans_AtmelECC::kRules, "ecc=kAtmel", "init_line dtor_line"},
      {"230 InternalECC", BBMgr_Monahans_InternalECC::kRules, "ecc=kInternal on_chip=kEveryBlock",
       "init_line dtor_line"},
      {"233 InternalECC V2", BBMgr_Monahans_InternalECC_V2::kRules, "ecc=kInternalV2 on_chip=kFromStartBlock",
       "init_line dtor_line"},
      {"248 BCH", BBMgr_Monahans_with_BCH_ECC::kRules, "ecc=kBch", ""},
      {"286 Reserve BBT", BBMgr_Reserve_BBT::kRules, "must_be_good=4015",
       "init_line dtor_line must_be_good_line"},
  };
  const desctest::Fields reference = List(monahans::Rules());
  for (const auto& row : rows) {
    SCOPED_TRACE(row.member);
    EXPECT_EQ(desctest::Changed(List(row.rules), reference), row.format);
    EXPECT_EQ(desctest::Changed(List(row.rules), reference, desctest::kTexts), row.texts);
  }
}

// Every scheme of the family on both device widths: the image in place, each
// socket's bad image blocks on the good blocks counted down from the top, and
// each socket's own table page with the scheme's spare bytes.
TEST(MonahansFamily, TablePagePerSocketOnEveryWidth) {
  for (uint32_t id : kIds) {
    for (int width : {8, 16}) {
      SCOPED_TRACE("scheme " + std::to_string(id) + " width " + std::to_string(width));
      SchemeBench b(Device(width));
      const uint32_t N = b.geo().dev_blocks;
      const uint32_t R = id == 225 ? 2 * N / 100 : 16;
      Make(b, id, R, {{"Spare area", 1}});
      // DUT 1: 5 and the top block; DUT 2: 3, 9 and N - 3; DUT 3: 9.
      b.SetBadBlocks(1, {5, N - 1});
      b.SetBadBlocks(2, {3, 9, N - 3});
      b.SetBadBlocks(3, {9});
      ASSERT_FALSE(b.PowerUp().stop);
      b.Program();
      b.ExpectBlocksAt({{bbmtest::kEveryDut, 1, 1},
                        {0, 5, 5},
                        {1, 5, N - 2},
                        {1, 3, 3},
                        {2, 3, N - 1},
                        {2, 9, N - 2},
                        {3, 9, N - 1},
                        {0, 9, 9}},
                       bbmtest::Area::kMain);
      const std::vector<Entry> tables[4] = {
          {}, {{5, N - 2}, {N - 1, kFFFF}}, {{3, N - 1}, {9, N - 2}, {N - 3, kFFFF}}, {{9, N - 1}}};
      for (int d = 0; d < 4; ++d) {
        auto want = TablePage(b, R, tables[d]);
        SchemeSpare(id, want, width);
        const auto* got = b.DevicePage(d, 0, 63);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(*got, want) << "DUT " << d;
        b.ExpectPageIsImage(d, 0, 62, 0, 62);
        b.ExpectPageIsImage(d, 0, 0, 0, 0);
      }
      EXPECT_TRUE(b.Verify().empty());
      // A read puts the chip's table page where the image has block 0's last page.
      const auto rd = b.Read(2);
      const size_t at = size_t(63) * b.geo().page_bytes();
      EXPECT_TRUE(std::equal(rd.begin() + std::ptrdiff_t(at),
                             rd.begin() + std::ptrdiff_t(at + b.geo().page_bytes()),
                             b.DevicePage(2, 0, 63)->begin()));
      // The pool's blocks are out of the program list.
      EXPECT_EQ(b.host().disabled[1].size(), R);
      EXPECT_EQ(b.host().disabled[1].count(N - R), 1u);
      EXPECT_EQ(b.scheme()->NumBlocksProgGet(), 16u);
    }
  }
}

// The Part's example on this build's device: bad blocks 100, 2000 and 4095.
TEST(MonahansFamily, TableBytesOfTheRelocationExample) {
  for (int width : {8, 16}) {
    SchemeBench b(Geometry{"4096 blocks", 4096, 64, width == 8 ? 2048u : 1024u, width == 8 ? 64u : 32u,
                           uint8_t(width), 80, 0});
    Make(b, 108, 16);
    b.SetBadBlocks(0, {4095, 100, 2000});
    ASSERT_FALSE(b.PowerUp().stop);
    b.Program();
    const std::vector<uint8_t> want8 = {0x4E, 0x52, 0x03, 0x00, 0x64, 0x00, 0xFE, 0x0F,
                                        0xD0, 0x07, 0xFD, 0x0F, 0xFF, 0x0F, 0xFF, 0xFF};
    const std::vector<uint8_t> want16 = {0x52, 0x4E, 0x00, 0x03, 0x00, 0x64, 0x0F, 0xFE,
                                         0x07, 0xD0, 0x0F, 0xFD, 0x0F, 0xFF, 0xFF, 0xFF};
    b.ExpectPageBytes(0, 0, 63, 0, width == 8 ? want8 : want16);
    b.ExpectPageBytes(0, 0, 63, 16, std::vector<uint8_t>(4 * 16 + 4 - 16, 0xFF));
    // A socket without bad blocks: magic, count 0, then 0xFF.
    b.ExpectPageBytes(1, 0, 63, 0,
                      width == 8 ? std::vector<uint8_t>{0x4E, 0x52, 0, 0, 0xFF}
                                 : std::vector<uint8_t>{0x52, 0x4E, 0, 0, 0xFF});
    // Without "Spare area" the table page keeps the image's spare bytes.
    const uint8_t* img = b.ImagePage(0, 63);
    b.ExpectPageBytes(1, 0, 63, 2048, std::vector<uint8_t>(img + 2048, img + 2112));
  }
}

TEST(MonahansFamily, ExactlyRBadBlocksPassAndOneMoreFailsTheSocket) {
  for (uint32_t id : kIds) {
    SCOPED_TRACE(id);
    SchemeBench b;
    Make(b, id, 3);
    b.SetBadBlocks(0, {20, 30, 40});
    b.SetBadBlocks(2, {20, 30, 40, 50});
    ASSERT_FALSE(b.PowerUp().stop);
    EXPECT_TRUE(Logged(b.host(), "Found too many bad blocks: 4, on DUT2, max allowed is 3 \n"));
    const auto f = FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS);
    ASSERT_TRUE(OneFailureOn(f, 1u << 2));
    EXPECT_EQ(f[0].value, 1u);
    // The listed order does not change the replacements (4095 for 20, 4094
    // for 30, 4093 for 40).
    b.Program();
    EXPECT_EQ(b.Phys(0, 20), 4095u);
    EXPECT_EQ(b.Phys(0, 30), 4094u);
    EXPECT_EQ(b.Phys(0, 40), 4093u);
  }
}

TEST(MonahansFamily, AStopAnswerMakesTheNotificationTrue) {
  SchemeBench b;
  Make(b, 108, 1);
  b.host().fail_policy = [](const sim::SocketFailure&) { return false; };
  b.SetBadBlocks(3, {20, 30});
  EXPECT_TRUE(b.PowerUp().stop);
}

TEST(MonahansFamily, ForcedFillLeavesTheReservedTablePagesErased) {
  for (uint32_t fill : {1u, 2u}) {
    SchemeBench b;
    Make(b, 108, 16, {{"MON: Force filling FF to reserved bad block tables", fill}});
    ASSERT_FALSE(b.PowerUp().stop);
    b.Program();
    for (uint32_t page : {39u, 40u, 62u, 63u}) {
      const bool erased = fill == 1 && page >= 40 && page <= 62;
      EXPECT_EQ(b.DevicePage(0, 0, page) == nullptr, erased) << "fill " << fill << " page " << page;
    }
    EXPECT_TRUE(b.Verify().empty());
  }
}

TEST(MonahansFamily, AtmelCodeBytesOnSixteenBitDevicesFollowTheByteSwapFeature) {
  for (int width : {8, 16})
    for (uint32_t swap : {0u, 1u}) {
      SchemeBench b(Device(width));
      Make(b, 201, 16, {{"Spare area", 1}, {"ECC Byte Swap Enable", swap}});
      ASSERT_FALSE(b.PowerUp().stop);
      b.Program();
      auto want = TablePage(b, 16, {});
      Atmel(want, width, swap != 0);
      EXPECT_EQ(*b.DevicePage(0, 0, 63), want) << "width " << width << " swap " << swap;
    }
}

TEST(MonahansFamily, OnChipEccOfTheInternalEccSchemes) {
  struct Case {
    uint32_t id;
    int32_t startBlk;         // "OMAP ECC Block Cnt"; -1: not given
    uint32_t block0, block1;  // QueryExpOnChipECCState of blocks 0 and 1
    bool sixByteCode;         // the table page's spare: the 6-byte code, else erased on-chip bytes
  };
  const Case cases[] = {
      {230, -1, 0xF, 0xF, false}, {233, -1, 0x0, 0xF, true}, {233, 0, 0xF, 0xF, false},
      {233, 3, 0x0, 0x0, true},   {108, -1, 0x0, 0x0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " start " + std::to_string(c.startBlk));
    SchemeBench b;
    std::map<std::string, uint32_t> f{{"Spare area", 1}};
    if (c.startBlk >= 0) f["OMAP ECC Block Cnt"] = uint32_t(c.startBlk);
    Make(b, c.id, 16, f);
    EXPECT_EQ(b.scheme()->QueryExpOnChipECCState(0), c.block0);
    EXPECT_EQ(b.scheme()->QueryExpOnChipECCState(1), c.block1);
    ASSERT_FALSE(b.PowerUp().stop);
    b.Program();
    auto want = TablePage(b, 16, {});
    if (c.sixByteCode)
      Monahans6(want, 8);
    else
      Internal(want);
    EXPECT_EQ(*b.DevicePage(1, 0, 63), want);
  }
}

TEST(MonahansFamily, ReserveBbtFailsASocketWhoseBlock4015IsBadAndStillBuildsItsTable) {
  SchemeBench b;
  Make(b, 286, 16, {{"Spare area", 1}});
  b.SetBadBlocks(1, {4015});
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_TRUE(Logged(b.host(), "Block 4015 is bad on Skt3 \n"));
  int lines = 0;
  for (const auto& l : b.host().event_log) lines += l.find("Block 4015") != std::string::npos;
  EXPECT_EQ(lines, 1);
  ASSERT_TRUE(OneFailureOn(b.host(), AlgorithmTypes::DEV_OP_ACCESS, 1u << 1));
  auto* s = b.as<monahans::TableCore>();
  EXPECT_EQ(s->m_pucTablePage[1][2], 1u);  // one entry: 4015 with 0xFFFF
  EXPECT_EQ(s->m_pucTablePage[1][4], 0xAF);
  EXPECT_EQ(s->m_pucTablePage[1][6], 0xFF);
}

TEST(MonahansFamily, SixteenBitBchParityNeedsAHostScratchBuffer) {
  SchemeBench b(Device(16));
  Make(b, 248, 16, {{"Spare area", 1}});
  ASSERT_FALSE(b.PowerUp().stop);
  b.host().fail_alloc_at = 1;
  const auto e = ErrorOf([&] { b.Program(); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.msg, "No Enough memory allocated\n");
  EXPECT_EQ(e.file, "BBMgr_Monahans_with_BCH_ECC");
}

// Initialize's refusals: features, geometry, the table's room, a moved pool,
// host buffers.
TEST(MonahansFamily, InitializeRefusals) {
  struct Case {
    const char* what;
    uint32_t id;
    Geometry geo;
    std::map<std::string, uint32_t> features;  // R included when wanted
    uint32_t img_blocks;                       // the job's image (held: the first 16 blocks)
    const char* msg;                           // error 553
    uint32_t alloc_fail = 0;
  };
  const Geometry g = Geometry::ThisBuild();
  const Geometry g4096{"4096+64", 4096, 64, 4096, 64, 8, 80, 0};
  const Geometry g1024{"1024+64", 4096, 64, 1024, 64, 8, 80, 0};
  const char* const kR = "MON: Number of Reserved blocks";
  const char* const kN = "MON: Next Block of Reserved Area";
  const char* const kRba = "RBA area: Number of blocks";
  const char* const kS = "RBA area: Start block";
  const char* const kDir = "Reserved block direction";
  // clang-format off
  const Case cases[] = {
      {"R missing", 108, g, {}, 16, "Missed Special Feature 'MON: Number of Reserved blocks'"},
      {"R above the device", 201, g, {{kR, 4097}}, 16,
       "the value of 'MON: Number of Reserved blocks' is over range!"},
      {"table beyond the main area", 108, g, {{kR, 511}}, 16, "No Enough space for the BB table\n"},
      {"small pages", 108, Geometry::Small512(), {{kR, 16}}, 16,
       "Only Large page devices supportted by this BBM now"},
      {"4096-byte pages", 230, g4096, {{kR, 16}}, 16, "Only Large page devices supportted by this BBM now"},
      {"blocks of 16 pages", 108, Geometry{"16 pages", 4096, 16, 2048, 64, 8, 80, 0}, {{kR, 16}}, 16,
       "Only Large page devices supportted by this BBM now"},
      {"BCH over 2080 bytes of a 1088-byte page", 248, g1024, {{kR, 16}}, 16,
       "Only Large page devices supportted by this BBM now"},
      {"pool above the device", 108, g, {{kR, 16}, {kN, 4097}}, 16,
       "the value of 'MON: Next Block of Reserved Area' is over range!"},
      {"pool below block 0", 286, g, {{kR, 16}, {kN, 10}}, 16,
       "the value of 'MON: Next Block of Reserved Area' is over range!"},
      {"no host buffers", 233, g, {{kR, 16}}, 16, "No Enough memory allocated\n", 3},
      {"RBA size missing", 225, g, {}, 16, "Missed Special Feature 'RBA area: Number of blocks'"},
      {"RBA size above the device", 225, g, {{kRba, 4097}}, 16,
       "the value of 'RBA area: Number of blocks' is over range!"},
      {"RBA table beyond the main area", 225, g, {{kRba, 511}}, 16, "No Enough space for the BB table\n"},
      {"RBA counted up past the device", 225, g, {{kRba, 81}, {kS, 4050}, {kDir, 0}}, 16,
       "the value of 'RBA area: Start block' is over range!"},
      {"boot ROM on 1024-byte pages", 225, g1024, {{kRba, 81}}, 16,
       "Only Large page devices supportted by this BBM now"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SchemeBench b(c.geo);
    if (c.img_blocks > 16) b.PadImage(c.img_blocks);
    for (const auto& kv : c.features) b.SetFeature(kv.first, kv.second);
    b.host().fail_alloc_at = c.alloc_fail;
    const auto e = ErrorOf([&] { b.Build(c.id); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.msg, c.msg);
  }
}

TEST(MonahansFamily, PagesOutsideTheSchemesRangeAreError40) {
  SchemeBench b;
  Make(b, 108, 16);
  ASSERT_FALSE(b.PowerUp().stop);
  BadBlockMgr* s = b.scheme();
  BadBlockMgr::DATA_MODE_E mode;
  uint8_t* bufs[4];
  ImagePageInfo info{};
  EXPECT_EQ(ErrorOf([&] { s->PageDataGet(s->NumBlocksProgGet(), 0, mode, bufs, info); }).code, 40u);
  EXPECT_EQ(ErrorOf([&] { s->PageDataGet(0, 64, mode, bufs, info); }).code, 40u);
}

// A pool moved below the top of the device serves the replacements of an
// image short enough to leave it free; its top blocks stay disabled.
TEST(MonahansFamily, MovedPoolServesTheReplacements) {
  SchemeBench b;
  Make(b, 108, 16, {{"MON: Next Block of Reserved Area", 3081}});
  b.SetBadBlocks(0, {5, 3080});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  b.ExpectBlocksAt({{0, 5, 3079}}, bbmtest::Area::kMain);
  EXPECT_EQ(b.host().disabled[1].count(4080), 1u);
  EXPECT_EQ(b.host().disabled[1].count(3079), 0u);
  // 3080 lies in the pool [3065, 3081): written 0xFFFF.
  b.ExpectPageBytes(0, 0, 63, 0, {0x4E, 0x52, 2, 0, 5, 0, 0x07, 0x0C, 0x08, 0x0C, 0xFF, 0xFF});
}

// A pool the image reaches is taken; a socket fails where the replacement
// of a bad block the job programs is itself a block of image data (the image
// is 20 blocks here), and only there.
TEST(MonahansFamily, ReplacementOnImageDataFailsItsSocket) {
  struct Case {
    const char* what;
    uint32_t id, R;
    std::map<std::string, uint32_t> features;
    std::vector<uint32_t> bad;  // DUT 1
    std::vector<uint32_t> off;  // blocks out of the host's program list
    const char* line;           // DUT 1's failure (nullptr: none)
  };
  const char* const kN = "MON: Next Block of Reserved Area";
  // clang-format off
  const Case cases[] = {
      {"pool 16..19 under the image", 108, 4, {{kN, 20}}, {5}, {},
       "Bad block 5 on Skt3 would be replaced by block 19, which holds image data \n"},
      {"pool 20..23 past the image", 286, 4, {{kN, 24}}, {5}, {}, nullptr},
      {"the replacement out of the program list", 108, 4, {{kN, 20}}, {5}, {19}, nullptr},
      {"the bad block out of the program list", 108, 4, {{kN, 20}}, {5}, {5}, nullptr},
      {"counted up from 10", 225, 4, {{"RBA area: Start block", 10}, {"Reserved block direction", 0}}, {5},
       {},
       "Bad block 5 on Skt3 would be replaced by block 10, which holds image data \n"},
      {"a bad block past the image", 225, 4,
       {{"RBA area: Start block", 10}, {"Reserved block direction", 0}}, {30},
       {}, nullptr},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SchemeBench b;
    b.SetImageBlocks(20);
    for (uint32_t blk : c.off) b.host().disabled[1].insert(blk);
    Make(b, c.id, c.R, c.features);
    b.SetBadBlocks(1, c.bad);
    ASSERT_FALSE(b.PowerUp().stop);
    const auto f = FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS);
    if (c.line == nullptr) {
      EXPECT_TRUE(f.empty());
      continue;
    }
    ASSERT_TRUE(OneFailureOn(f, 1u << 1));
    EXPECT_TRUE(Logged(b.host(), c.line));
  }
}

// The boot-ROM area: size from the job, start and direction optional.
TEST(BootRom, ReservedAreaAndDirection) {
  struct Case {
    const char* what;
    std::map<std::string, uint32_t> features;
    std::vector<uint32_t> bad;
    std::vector<std::pair<uint32_t, uint32_t>> table;  // bad block, written replacement
  };
  const Case cases[] = {
      {"defaults: from the top", {}, {5, 4095}, {{5, 4094}, {4095, kFFFF}}},
      {"counted up from the start", {{"Reserved block direction", 0}}, {5, 4015}, {{5, 4016}, {4015, kFFFF}}},
      {"moved start", {{"RBA area: Start block", 3000}}, {5, 3080}, {{5, 3079}, {3080, kFFFF}}},
      {"start past the top keeps N", {{"RBA area: Start block", 4050}}, {5}, {{5, 4095}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SchemeBench b;
    Make(b, 225, 81, c.features);
    b.SetBadBlocks(2, c.bad);
    ASSERT_FALSE(b.PowerUp().stop);
    b.Program();
    b.ExpectBlocksAt({{2, 5, c.table[0].second}}, bbmtest::Area::kMain);
    std::vector<Entry> entries;
    for (auto [bad, repl] : c.table) entries.push_back({bad, repl});
    auto want = TablePage(b, 81, entries);
    Parity(want, want, 8);  // always, "Spare area" or not
    EXPECT_EQ(*b.DevicePage(2, 0, 63), want);
    EXPECT_EQ(b.scheme()->NumBlocksProgGet(), 16u);
    EXPECT_EQ(b.host().disabled[1].count(4015), 1u);
    EXPECT_EQ(b.host().disabled[1].count(4014), 0u);
  }
}

TEST(MonahansFamily, DestructorReturnsTheHostBuffers) {
  for (uint32_t id : kIds) {
    SchemeBench b;
    Make(b, id, 16);
    ASSERT_FALSE(b.PowerUp().stop);
    sim::os::clear_debug_output();
    b.Destroy();  // the bench checks the host's buffers and the pool
    const std::string out = sim::os::debug_output();
    const char* line = id == 225                ? "BBMgr_BootRom: dtor\n"
                       : id == 201 || id == 286 ? "BBMgr_Monahans_AtmelECC: dtor\n"
                       : id == 230              ? "BBMgr_Monahans_InternalECC: dtor\n"
                       : id == 233              ? "BBMgr_Monahans_InternalECC_V2: dtor\n"
                                                : "BBMgr_Monahans: dtor\n";
    EXPECT_NE(out.find(line), std::string::npos) << id;
  }
}
