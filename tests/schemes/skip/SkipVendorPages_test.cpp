// The skip schemes with a vendor page or an on-chip ECC rule on the scheme
// bench: HCC EFFS (166), Wenyx (267) and Segger emFile (317).  Every page
// a scheme writes itself is compared byte for byte with the page worked out
// from its format; codes come from models in the test.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "schemes/skip/BBMgr_Ship_With_Segger_Emfile.h"
#include "schemes/skip/BBMgr_Skip_HCC_EFFS.h"
#include "schemes/skip/BBMgr_Skip_Wenyx.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"
#include "tests/schemes/skip/BchReference.h"

using bbmtest::Geometry;
using bbmtest::kEveryDut;
using bbmtest::SchemeBench;
using testsupport::ErrorOf;
using testsupport::Logged;

namespace {

void PutLe(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + size_t(i)] = uint8_t(x >> (8 * i));
}

// ---------------------------------------------------------------- HCC EFFS

// The bad-block page from its table, the CRC and the check code from their
// definitions bit by bit.
std::vector<uint8_t> HccPage(const std::vector<uint32_t>& bad) {
  std::vector<uint8_t> p(2112, 0xFF);
  const uint8_t head[] = {0x42, 0x23, 0x1A, 0xBB}, tail[] = {0x53, 0x74, 0x98, 0x78};
  std::memcpy(p.data(), head, 4);
  std::memcpy(p.data() + 2056, tail, 4);
  p[8] = uint8_t(bad.size());
  p[9] = uint8_t(bad.size() >> 8);
  for (size_t k = 0; k < bad.size(); ++k) {
    p[10 + 2 * k] = uint8_t(bad[k]);
    p[11 + 2 * k] = uint8_t(bad[k] >> 8);
  }
  uint32_t crc = 1;
  for (size_t i = 8; i < 2048; ++i)
    for (int b = 0; b < 8; ++b) crc = (crc & 1u) != ((p[i] >> b) & 1u) ? (crc >> 1) ^ 0x84088000u : crc >> 1;
  PutLe(p, 4, crc);
  uint32_t code = 0;
  for (uint32_t k = 0; k < 2048 * 8; ++k)
    if ((p[k / 8] >> (k % 8)) & 1) code ^= (k << 16) | (0xFFFFu - k);
  PutLe(p, 2052, code);
  return p;
}

TEST(SkipHccEffs, BadBlockPagePerSocketInTheLastPageOfLogicalBlockZero) {
  SchemeBench b(Geometry::ThisBuild(), 8);
  b.Build(166);
  b.SetBadBlocks(0, {5, 300});
  b.SetBadBlocks(2, {1, 2, 4095});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  const auto p0 = HccPage({5, 300});
  EXPECT_EQ(std::vector<uint8_t>(p0.begin() + 8, p0.begin() + 14),
            (std::vector<uint8_t>{2, 0, 5, 0, 0x2C, 1}));
  const auto p1 = HccPage({});
  EXPECT_EQ(std::vector<uint8_t>(p1.begin() + 8, p1.begin() + 10), (std::vector<uint8_t>{0, 0}));
  EXPECT_EQ(std::vector<uint8_t>(p1.begin() + 10, p1.begin() + 2048), std::vector<uint8_t>(2038, 0xFF));
  b.ExpectPagesHold(
      {{0, 0, 63, 0, p0}, {1, 0, 63, 0, p1}, {3, 0, 63, 0, p1}, {2, 0, 63, 0, HccPage({1, 2, 4095})}});
  // Every other page, and logical block 0's other pages, are the image's.
  b.ExpectBlocksAt({{0, 4, 4}, {0, 5, 6}, {0, 7, 8}, {2, 1, 3}, {2, 7, 9}});
  for (int d = 0; d < 4; ++d) b.ExpectPageIsImage(d, 0, 62, 0, 62);
  EXPECT_TRUE(b.Verify().empty());
  b.Destroy();  // the four pages go back to the host
}

TEST(SkipHccEffs, RefusesOtherPageLayoutsAndListsLongerThanThePage) {
  const Geometry narrowSpare{"2048+8 x8", 64, 4, 2048, 8, 8, 8, 0};
  const struct {
    Geometry geo;
    const char* text;
  } refused[] = {
      {Geometry::Small512(),
       "Skip HCC EFFS needs pages of 2048 + at least 12 spare bytes (the device has 512 + 16)"},
      {narrowSpare, "Skip HCC EFFS needs pages of 2048 + at least 12 spare bytes (the device has 2048 + 8)"},
  };
  for (const auto& c : refused) {
    SchemeBench b(c.geo, 2);
    const auto e = ErrorOf([&] { b.Build(166); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.msg, c.text);
  }
  // 1019 entries fill the page's list area to byte 2047; the 1020th fails
  // the socket instead of being cut.
  SchemeBench b(Geometry::ThisBuild(), 2);
  b.params().blk_bad_max = 1100;
  b.Build(166);
  std::vector<uint32_t> fits, over;
  for (uint32_t k = 0; k < 1019; ++k) fits.push_back(100 + k);
  over = fits;
  over.push_back(2000);
  b.SetBadBlocks(0, fits);
  b.SetBadBlocks(1, over);
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_TRUE(
      Logged(b.host(), "Too many bad blocks for the HCC EFFS bad-block page on Skt3: 1020 (at most 1019)"));
  ASSERT_TRUE(testsupport::OneFailureOn(b.host(), AlgorithmTypes::DEV_OP_ACCESS, 0x2));
  b.Program();
  b.ExpectPagesHold({{0, 0, 63, 0, HccPage(fits)}});
  EXPECT_TRUE(b.WrittenBlocks(1).empty());
}

// ---------------------------------------------------------------- Wenyx

std::vector<uint8_t> WenyxCode(const uint8_t* sector) {
  static const bchref::Poly g = bchref::Generator13(0x201B, 8);
  const auto r = bchref::Parity(g, bchref::Bits(std::vector<uint8_t>(sector, sector + 512), true));
  std::vector<uint8_t> code(13, 0);
  for (int i = 0; i < 104; ++i)
    code[size_t(i / 8)] = uint8_t(code[size_t(i / 8)] | (r[size_t(103 - i)] << (7 - i % 8)));
  return code;
}

// The header page of one socket: the entries (start, length, size in
// blocks), then the marker and the four sector codes.
std::vector<uint8_t> WenyxPage(const std::vector<std::array<uint32_t, 3>>& entries, uint32_t blockBytes) {
  static const char* const names[9] = {"boot1", "boot2", "ctrl",  "nvdata", "k0",
                                       "k1",    "root0", "root1", "WenyxFS"};
  std::vector<uint8_t> p(2112, 0xFF);
  std::fill(p.begin(), p.begin() + 428, 0x00);
  PutLe(p, 0, 0xB005F1AD);
  PutLe(p, 4, 9);
  for (size_t j = 0; j < 9; ++j) {
    for (int k = 0; k < 3; ++k) PutLe(p, 8 + 28 * j + 4 * size_t(k), entries[j][size_t(k)] * blockBytes);
    std::memcpy(p.data() + 8 + 28 * j + 12, names[j], std::strlen(names[j]));
  }
  p[2049] = 0x85;
  p[2050] = 0x19;
  for (size_t k = 0; k < 4; ++k) {
    const auto code = WenyxCode(p.data() + 512 * k);
    std::copy(code.begin(), code.end(), p.begin() + 2048 + 3 + 16 * std::ptrdiff_t(k));
  }
  return p;
}

std::vector<bbmtest::PartitionRow> NineOfTen(uint32_t lastEnd) {
  std::vector<bbmtest::PartitionRow> rows;
  for (uint32_t j = 0; j < 8; ++j) rows.push_back({10 * j, 10 * j + 9, 5});
  rows.push_back({80, lastEnd, 100});
  return rows;
}

TEST(SkipWenyx, BchCodeOfTheHeaderSectors) {
  SchemeBench b(Geometry::ThisBuild(), 1);
  auto* w = static_cast<BBMgr_Skip_Wenyx*>(b.Construct(267));
  std::vector<uint8_t> ff(512, 0xFF), zero(512, 0x00), code(13, 0xEE);
  ASSERT_EQ(w->bch_ecc(ff.data(), 512, code.data(), 13, 8), 0);
  EXPECT_EQ(code, (std::vector<uint8_t>{0x10, 0xAE, 0xD1, 0xF6, 0x12, 0x6C, 0x65, 0x3D, 0x68, 0x86, 0x1A,
                                        0xDB, 0x4A}));
  ASSERT_EQ(w->bch_ecc(zero.data(), 512, code.data(), 13, 8), 0);
  EXPECT_EQ(code, std::vector<uint8_t>(13, 0));
  std::mt19937 rng(7);
  for (int n = 0; n < 6; ++n) {
    std::vector<uint8_t> d(512);
    for (auto& x : d) x = uint8_t(rng());
    ASSERT_EQ(w->bch_ecc(d.data(), 512, code.data(), 13, 8), 0);
    EXPECT_EQ(code, WenyxCode(d.data()));
  }
  // Other forms and lengths write nothing.
  std::fill(code.begin(), code.end(), 0xEE);
  EXPECT_EQ(w->bch_ecc(ff.data(), 511, code.data(), 13, 8), -1);
  EXPECT_EQ(w->bch_ecc(ff.data(), 512, code.data(), 13, 4), -1);
  EXPECT_EQ(w->bch_ecc(ff.data(), 512, code.data(), 14, 8), -1);
  EXPECT_EQ(code, std::vector<uint8_t>(13, 0xEE));
}

TEST(SkipWenyx, HeaderPagePerSocketDescribesThePhysicalRanges) {
  SchemeBench b(Geometry::ThisBuild(), 24);
  b.SetPartitions(NineOfTen(4000));
  b.Build(267);
  b.SetBadBlocks(0, {3});
  b.SetBadBlocks(2, {12, 13, 85});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  const uint32_t B = 64 * 2048;
  // Socket 0: phys(9) = 10, so entry 0 covers 11 blocks and entry 1 starts at
  // block 11; every later partition ends one block further on.
  std::vector<std::array<uint32_t, 3>> e0, e1, e2;
  e0.push_back({0, 5, 11});
  for (uint32_t j = 1; j < 8; ++j) e0.push_back({10 * j + 1, 5, 10});
  e0.push_back({81, 100, 4001 - 81 + 1});
  for (uint32_t j = 0; j < 8; ++j) e1.push_back({10 * j, 5, 10});
  e1.push_back({80, 100, 3921});
  // Socket 2: 12 and 13 inside partition 2, 85 inside partition 9.
  e2 = e1;
  e2[1] = {10, 5, 12};
  for (uint32_t j = 2; j < 8; ++j) e2[j] = {10 * j + 2, 5, 10};
  e2[8] = {82, 100, 4003 - 82 + 1};
  b.ExpectPagesHold({{0, 0, 0, 0, WenyxPage(e0, B)},
                     {1, 0, 0, 0, WenyxPage(e1, B)},
                     {3, 0, 0, 0, WenyxPage(e1, B)},
                     {2, 0, 0, 0, WenyxPage(e2, B)}});
  // Only page 0 of logical block 0 is replaced; data blocks are skipped as
  // the plain skip scheme does, blocks without data stay blank.
  b.ExpectPageIsImage(1, 0, 1, 0, 1);
  b.ExpectBlocksAt({{0, 2, 2}, {0, 4, 5}, {0, 20, 21}, {2, 11, 11}, {2, 14, 16}, {1, 20, 20}});
  b.ExpectBlocksBlank({{1, 5}, {1, 9}, {1, 15}, {0, 10}, {2, 19}});
  EXPECT_TRUE(b.Verify().empty());
}

TEST(SkipWenyx, ProgramListAndPartitionTableChecks) {
  // Partitions 0..9, 10..19, 20..4095 with 5, 5 and 100 image blocks.
  {
    SchemeBench b(Geometry::ThisBuild(), 4);
    b.SetPartitions({{0, 9, 5}, {10, 19, 5}, {20, 4095, 100}});
    b.Build(267);
    std::set<uint32_t> want;
    for (uint32_t k : {5u, 6u, 7u, 8u, 9u, 15u, 16u, 17u, 18u, 19u}) want.insert(k);
    for (uint32_t k = 120; k < 4096; ++k) want.insert(k);
    EXPECT_EQ(b.host().disabled[1], want);
    EXPECT_EQ(b.as<BBMgr_Skip_Wenyx>()->m_blocksize, 64u * 2048u);
    // The header describes nine partitions: a tenth end missing is a walk
    // past the device.
    EXPECT_EQ(ErrorOf([&] { b.PowerUp(); }).code, 40u);
  }
  // All sixteen contiguous: the check passes.
  {
    SchemeBench b(Geometry::ThisBuild(), 4);
    std::vector<bbmtest::PartitionRow> rows;
    for (uint32_t j = 0; j < 16; ++j) rows.push_back({100 * j, 100 * j + 99, 50});
    b.SetPartitions(rows);
    EXPECT_EQ(ErrorOf([&] { b.Build(267); }).code, 0u);
    EXPECT_TRUE(b.host().disabled[1].count(1600));  // after the last partition's data
  }
  struct Case {
    const char* name;
    std::vector<bbmtest::PartitionRow> rows;
    Geometry geo;
    uint32_t code;
    const char* text;
    const char* logged;
  };
  const Case cases[] = {
      {"not contiguous",
       {{0, 9, 5}, {11, 19, 5}},
       Geometry::ThisBuild(),
       40,
       "",
       "Partition 1 start 11 not contiguous with Parition 0 end 9\n"},
      {"unused before used",
       {{0, 9, 5}, {0xFFFFFFFFu, 0xFFFFFFFFu, 0}, {10, 19, 5}},
       Geometry::ThisBuild(),
       553,
       "Skip Wenyx: QMP Partition 2 is not used but QMP Partition 3 is",
       nullptr},
      {"small pages",
       {{0, 9, 5}},
       Geometry::Small512(),
       553,
       "Skip Wenyx needs a main area of at least 2048 bytes and a spare area of at least 64 bytes (the "
       "device has "
       "512 + 16)",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeBench b(c.geo, 4);
    b.SetPartitions(c.rows);
    const auto e = ErrorOf([&] { b.Build(267); });
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.msg, c.text);
    if (c.logged) {
      EXPECT_TRUE(Logged(b.host(), "BBMgr_Skip_Wenyx::Initialize===> Partition table check failed!"));
      EXPECT_TRUE(Logged(b.host(), c.logged));
    }
  }
}

// ---------------------------------------------------------------- Segger emFile

TEST(SkipSeggerEmfile, OnChipEccOffForLogicalBlockZeroOnly) {
  SchemeBench b(Geometry::ThisBuild(), 6);
  b.Build(317);
  b.SetBadBlocks(1, {2});
  ASSERT_FALSE(b.PowerUp().stop);
  BadBlockMgr* s = b.scheme();
  EXPECT_EQ(s->QueryExpOnChipECCState(0), 0x0u);
  for (int blk : {1, 2, 5}) EXPECT_EQ(s->QueryExpOnChipECCState(blk), 0xFu);
  b.Program();
  // Every page, spare bytes included, is the image's, on the skip layout.
  b.ExpectBlocksAt({{kEveryDut, 0, 0}, {1, 1, 1}, {1, 2, 3}, {1, 5, 6}, {0, 5, 5}});
  EXPECT_TRUE(b.Verify().empty());
}

// A block that bad blocks push past the device: error 40 on a socket in the
// job, none on a socket out of it.
TEST(SkipSeggerEmfile, PastTheDeviceOnlyOnSocketsInTheJob) {
  SchemeBench t(Geometry::Tiny(8, 4, 1), 8);
  t.Build(317);
  t.SetBadBlocks(3, {6});
  ASSERT_FALSE(t.PowerUp().stop);
  EXPECT_EQ(t.Phys(3, 6), 7u);
  EXPECT_EQ(ErrorOf([&] { t.Phys(3, 7); }).code, 40u);
  t.SetActiveDuts(0x7);
  EXPECT_EQ(t.Phys(3, 7), 8u);
}

}  // namespace
