// Scheme 183 "Skip in Partitions with Table" on the scheme bench, on a test
// device of 4096 blocks of 128 pages of 4096 + 224 bytes (the geometry its
// table layout fills): the pair walk per socket, the table pages and their
// BCH codes byte for byte, the refusals.
#include <gtest/gtest.h>

#include <random>

#include "schemes/skip/BBMgr_Skip_Partition_Table.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"
#include "tests/schemes/skip/BchReference.h"

using bbmtest::Geometry;
using bbmtest::kEveryDut;
using bbmtest::SchemeBench;
using testsupport::ErrorOf;
using testsupport::Logged;
using Table = BBMgr_Skip_Partition_Table;

namespace {

// The test device: 4096 blocks of 128 pages of 4096 + 224 bytes, 8-bit.
const Geometry k4K{"4096+224 x8, 128 pages", 4096, 128, 4096, 224, 8, 80, 0};
constexpr uint32_t kPage = 4096 + 224;

// The code of a sector and its three spare bytes from the definition: the
// bytes of each pair exchanged, the first and third spare byte exchanged,
// each byte fed from bit 0, parity byte j bit b = coefficient of x^(8j+b).
std::vector<uint8_t> TableCode(const uint8_t* sector, const uint8_t* spare3) {
  static const bchref::Poly g = bchref::Generator13(0x201B, 8);
  std::vector<uint8_t> msg(sector, sector + 512);
  for (size_t i = 0; i < 512; i += 2) std::swap(msg[i], msg[i + 1]);
  msg.insert(msg.end(), {spare3[2], spare3[1], spare3[0]});
  const auto r = bchref::Parity(g, bchref::Bits(msg, false));
  std::vector<uint8_t> code(13, 0);
  for (int i = 0; i < 104; ++i)
    code[size_t(i / 8)] = uint8_t(code[size_t(i / 8)] | (r[size_t(i)] << (i % 8)));
  return code;
}

void Field(std::vector<uint8_t>& p, size_t at, uint32_t v) {
  p[at] = uint8_t(v);
  p[at + 1] = uint8_t(v >> 8);
  p[at + 2] = 0;
  p[at + 3] = 0;
}

// A table page of the layout: `image` the image page, fields from the
// socket's logical-to-physical function and counts, the listed sectors'
// codes recomputed.
struct TableExpect {
  std::function<uint32_t(uint32_t)> phys;
  uint32_t good, badPairs, freePairs;
};
std::vector<uint8_t> TablePage(std::vector<uint8_t> p, const TableExpect& e, uint32_t blk, uint32_t page) {
  const uint32_t t = ((blk - 64) / 2) * 64 + page / 2;
  const bool last = t == 235;
  std::vector<uint32_t> sectors;
  if (page % 2) {
    for (uint32_t i = 0; i < 8; ++i) Field(p, 16 + 4 * i, e.phys(112 + 2 * i + 16 * t));
    sectors = {0};
  } else {
    for (uint32_t i = 0; i < 24; ++i) Field(p, 12 + 4 * i, e.phys(64 + 2 * i));
    for (uint32_t i = 0; i < 8; ++i) Field(p, 1208 + 4 * i, e.phys(112 + 2 * i + 16 * t));
    Field(p, 1804, e.phys(2 * (blk / 2)));
    if (last) {
      Field(p, 2256, e.freePairs);
      for (uint32_t j = 0; j < e.freePairs; ++j) Field(p, 2260 + 4 * j, e.phys(3888 + 2 * j));
    }
    Field(p, 3284, e.good);
    Field(p, 3288, e.badPairs);
    sectors = last ? std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7} : std::vector<uint32_t>{0, 2, 3, 6};
  }
  for (uint32_t k : sectors) {
    const auto c = TableCode(p.data() + 512 * k, p.data() + 4096 + 16 * k);
    std::copy(c.begin(), c.end(), p.begin() + 4096 + 16 * std::ptrdiff_t(k) + 3);
  }
  return p;
}

}  // namespace

TEST(SkipPartitionTable, PairWalkAndTablePagesPerSocket) {
  SchemeBench b(k4K, 2);
  b.PadImage(72);  // up to the table blocks
  b.Build(183);
  EXPECT_TRUE(Logged(
      b.host(),
      "Partition 0 nStart Block = 0x0, Length = 0x0, Free Block Num = 0xD0, Data Start block = 0x70\n"));
  EXPECT_TRUE(Logged(
      b.host(),
      "Partition 1 nStart Block = 0x40, Length = 0xec0, Free Block Num = 0xD0, Data Start block = 0x70\n"));
  for (uint32_t k = 0; k < 64; ++k) EXPECT_TRUE(b.host().disabled[1].count(k)) << k;
  EXPECT_EQ(b.scheme()->NumBlocksProgGet(), 72u);
  b.SetBadBlocks(0, {200});
  b.SetBadBlocks(1, {200, 201});
  b.SetBadBlocks(2, {10, 201, 202});
  ASSERT_FALSE(b.PowerUp().stop);

  struct Row {
    int dut;
    uint32_t log, phys;
  };
  const Row rows[] = {
      {3, 0, 0},       {3, 200, 200}, {3, 3887, 3887}, {0, 199, 199},   {0, 200, 202},   {0, 201, 203},
      {0, 3887, 3889}, {1, 200, 202}, {1, 3887, 3889}, {2, 199, 199},   {2, 200, 204},   {2, 201, 205},
      {2, 10, 12},     {2, 63, 65},   {2, 64, 64},     {0, 3888, 3890}, {0, 4093, 4095},
  };
  for (const Row& r : rows)
    EXPECT_EQ(b.Phys(r.dut, r.log), r.phys) << "DUT " << r.dut << " logical " << r.log;
  auto* s = b.as<Table>();
  const uint32_t good[4] = {4030, 4030, 4028, 4032}, bad[4] = {2, 2, 4, 0}, free[4] = {103, 103, 102, 104};
  for (int d = 0; d < 4; ++d) {
    EXPECT_EQ(s->m_dwGoodBlocks[d], good[d]) << d;
    EXPECT_EQ(s->m_dwBadPairBlocks[d], bad[d]) << d;
    EXPECT_EQ(s->m_dwFreePairs[d], free[d]) << d;
  }

  b.Program();
  const std::vector<uint8_t> erased(kPage, 0xFF);
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE(d);
    TableExpect e{[&, d](uint32_t log) { return b.Phys(d, log); }, good[d], bad[d], free[d]};
    // t = 5 (logical 192..207), t = 64 (block pair 1), the last table page
    // and the odd page behind it; the table blocks are not bad on any socket.
    for (const auto& bp :
         std::vector<std::pair<uint32_t, uint32_t>>{{64, 10}, {65, 11}, {66, 0}, {70, 86}, {71, 87}})
      b.ExpectPagesHold({{d, bp.first, bp.second, 0, TablePage(erased, e, bp.first, bp.second)}});
  }
  // Pages past the last table page are the image's (erased: nothing written).
  EXPECT_EQ(b.DevicePage(0, 70, 88), nullptr);
  b.ExpectPagesHold(
      {{0, 64, 10, 1208, {192, 0, 0, 0, 194, 0, 0, 0, 196, 0, 0, 0, 198, 0, 0, 0, 202, 0, 0, 0}}});
  EXPECT_TRUE(b.Verify().empty());
}

// A table page keeps the image's bytes outside its fields and codes them,
// the three spare bytes of each sector included; pages outside the table
// are the image's pages themselves.
TEST(SkipPartitionTable, TablePagesCarryTheImagePageAroundTheirFields) {
  SchemeBench b(k4K, 2);
  b.PadImage(4000);
  b.Build(183);
  EXPECT_EQ(b.scheme()->NumBlocksProgGet(), 3888u);  // the free blocks hold no image data
  ASSERT_FALSE(b.PowerUp().stop);
  const size_t bb = size_t(k4K.block_bytes());
  std::vector<uint8_t> window(9 * bb);
  for (size_t i = 0; i < window.size(); ++i) window[i] = uint8_t((i * 2654435761u) >> 13);
  ImagePageInfo info{};
  info.beg_data_p = window.data();
  info.end_data_p = window.data() + window.size() - 1;
  info.img_offset_lo = uint32_t(64 * bb);
  info.start_sector = 64;
  info.num_sectors = 9;
  info.data_source = 1;
  info.ms_offset_hi = info.ms_offset_lo = 0xFFFFFFFFu;
  TableExpect e{[](uint32_t log) { return log; }, 4032, 0, 104};
  for (const auto& bp : std::vector<std::pair<uint32_t, uint32_t>>{{66, 4}, {67, 5}, {71, 86}}) {
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DM_IMAGE_PAGE;
    uint8_t* bufs[4] = {};
    b.scheme()->PageDataGet(bp.first, bp.second, mode, bufs, info);
    ASSERT_EQ(mode, BadBlockMgr::DM_SOCKET_BUFFERS);
    const uint8_t* img = window.data() + (bp.first - 64) * bb + size_t(bp.second) * kPage;
    const auto want = TablePage(std::vector<uint8_t>(img, img + kPage), e, bp.first, bp.second);
    for (int d = 0; d < 4; ++d)
      EXPECT_EQ(std::vector<uint8_t>(bufs[d], bufs[d] + kPage), want) << bp.first << "/" << bp.second;
  }
  for (const auto& bp : std::vector<std::pair<uint32_t, uint32_t>>{{70, 88}, {71, 127}, {72, 0}}) {
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DM_SOCKET_BUFFERS;
    uint8_t* bufs[4] = {};
    b.scheme()->PageDataGet(bp.first, bp.second, mode, bufs, info);
    EXPECT_EQ(mode, BadBlockMgr::DM_IMAGE_PAGE);
    EXPECT_EQ(bufs[0], window.data() + (bp.first - 64) * bb + size_t(bp.second) * kPage);
  }
}

TEST(SkipPartitionTable, SectorCodeMatchesItsModel) {
  SchemeBench b(k4K, 1);
  auto* s = static_cast<Table*>(b.Construct(183));
  std::vector<uint8_t> d(515, 0x00), code(13, 0xEE);
  s->Ecc_13B_BCH(d.data(), code.data(), 515);
  EXPECT_EQ(code, std::vector<uint8_t>(13, 0x00));
  std::mt19937 rng(11);
  for (int n = 0; n < 6; ++n) {
    for (auto& x : d) x = uint8_t(rng());
    s->Ecc_13B_BCH(d.data(), code.data(), 515);
    EXPECT_EQ(code, TableCode(d.data(), d.data() + 512));
    auto f = d;
    f[size_t(rng() % 515)] ^= uint8_t(1u << (rng() % 8));
    std::vector<uint8_t> flipped(13);
    s->Ecc_13B_BCH(f.data(), flipped.data(), 515);
    EXPECT_NE(flipped, code);
  }
  EXPECT_EQ(ErrorOf([&] { s->Ecc_13B_BCH(d.data(), code.data(), 514); }).code, 32u);
  uint8_t field[4];
  s->UpdateInfo(field, 0x12345);
  EXPECT_EQ(std::vector<uint8_t>(field, field + 4), (std::vector<uint8_t>{0x45, 0x23, 0x00, 0x00}));
}

// Partition 1 without room on a socket: the lines and the socket failure,
// the scheme goes on.
TEST(SkipPartitionTable, PartitionWithoutRoomFailsTheSocket) {
  SchemeBench b(k4K, 2);
  b.PadImage(4094);
  b.SetFeature("SPWT:Free Block Numer", 2);
  b.SetFeature("SPWT:Table Partition Block Number", 4030);  // partition 1 ends at 4093
  b.Build(183);
  b.SetBadBlocks(1, {300, 302});
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_TRUE(Logged(b.host(), "Not enough blocks in partition 1 on DUT3 \n"));
  ASSERT_TRUE(testsupport::OneFailureOn(b.host(), AlgorithmTypes::DEV_OP_ACCESS, 0x2));
  EXPECT_EQ(b.as<Table>()->m_dwFreePairs[1], 0u);
  EXPECT_EQ(b.as<Table>()->m_dwFreePairs[0], 1u);
}

TEST(SkipPartitionTable, RefusesGeometriesAndParametersTheTableDoesNotFit) {
  struct Case {
    const char* name;
    Geometry geo;
    std::map<std::string, uint32_t> features;
    const char* text;
  };
  const Case cases[] = {
      {"this build's device",
       Geometry::ThisBuild(),
       {},
       "Skip in Partitions with Table needs 128 pages per block of at least 3584 main-area bytes and 16 "
       "spare "
       "bytes per 512 (this device: 64 pages of 2048 + 64 bytes)"},
      {"64 pages",
       Geometry{"4096+224, 64 pages", 4096, 64, 4096, 224, 8, 80, 0},
       {},
       "Skip in Partitions with Table needs 128 pages per block of at least 3584 main-area bytes and 16 "
       "spare "
       "bytes per 512 (this device: 64 pages of 4096 + 224 bytes)"},
      {"spare short of the last sector",
       Geometry{"4096+112", 4096, 128, 4096, 112, 8, 80, 0},
       {},
       "Skip in Partitions with Table needs 128 pages per block of at least 3584 main-area bytes and 16 "
       "spare "
       "bytes per 512 (this device: 128 pages of 4096 + 112 bytes)"},
      {"free blocks",
       k4K,
       {{"SPWT:Free Block Numer", 513}},
       "Skip in Partitions with Table: \"SPWT:Free Block Numer\" 513 is above 512 (the last table page lists "
       "256 "
       "spare pairs)"},
      {"table start",
       k4K,
       {{"SPWT:Table Partition Start Block", 3881}},
       "Skip in Partitions with Table: the table blocks from \"SPWT:Table Partition Start Block\" 3881 pass "
       "the "
       "data area's end 3888"},
      {"partition length",
       k4K,
       {{"SPWT:Table Partition Block Number", 3825}},
       "Skip in Partitions with Table: \"SPWT:Table Partition Block Number\" 3825 ends partition 1 outside "
       "blocks "
       "0..3887"},
      {"data start",
       k4K,
       {{"SPWT:Data Partition Start Block", 321}},
       "Skip in Partitions with Table: the 3776 data blocks from \"SPWT:Data Partition Start Block\" 321 "
       "pass the "
       "device's 4096 blocks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeBench b(c.geo, 2);
    for (const auto& f : c.features) b.SetFeature(f.first, f.second);
    const auto e = ErrorOf([&] { b.Build(183); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.msg, c.text);
  }
  // At the limits: 512 free blocks, the table ending at the data area's end,
  // the data blocks ending at the device end.
  SchemeBench b(k4K, 2);
  b.SetFeature("SPWT:Free Block Numer", 512);
  b.SetFeature("SPWT:Table Partition Start Block", 3576);
  b.SetFeature("SPWT:Table Partition Block Number", 8);
  b.SetFeature("SPWT:Data Partition Start Block", 320);
  EXPECT_EQ(ErrorOf([&] { b.Build(183); }).code, 0u);
}
