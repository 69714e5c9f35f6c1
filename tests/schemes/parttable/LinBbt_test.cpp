// The Linux-table partition scheme with the controller's GF(2^9) code
// (160): the table page in every block of the table partition, its pairs,
// pattern and check bytes per socket, the 16-bit form, the map, the zero
// fill of bad blocks and the refusals.
#include <gtest/gtest.h>

#include "bbm/codec/NfcSectorCode.h"
#include "schemes/parttable/BBMgr_NFC_GMPF_LinBBT.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"
#include "tests/schemes/parttable/GmpfTestSupport.h"

using bbmtest::Geometry;
using bbmtest::Page;
using bbmtest::PartitionRow;
using bbmtest::SchemeBench;
using testsupport::ErrorOf;
using testsupport::FailuresOf;
using testsupport::Logged;

namespace {

const std::vector<PartitionRow> kParts = {{0, 9, 4}, {10, 19, 4}, {20, 63, 4}};

// The table page: pairs from byte 0, "Bbt0" and the version at 512 (on a
// 16-bit bus as the bus carries them: 62 42 30 74 FF 01), the check bytes
// of bytes 0 .. 518 at 519.
Page LinPage(uint32_t bytes, const std::set<uint32_t>& bad, bool wide = false) {
  Page p = gmpftest::TablePage(bytes, bad, 512, false);
  if (wide) std::swap(p[512], p[513]), std::swap(p[514], p[515]), std::swap(p[516], p[517]);
  ecc::nfc_rs9_sector_check(p.data(), p.data() + 519);
  return p;
}

TEST(LinBbt, TablePageInEveryBlockOfTheTablePartition) {
  for (const Geometry& g : {Geometry::Tiny(64, 4, 8), gmpftest::Tiny16()}) {
    SCOPED_TRACE(g.label);
    const bool wide = g.width_bits == 16;
    SchemeBench b(g, 64);
    b.SetPartitions(kParts);
    b.Build(160);
    const std::set<uint32_t> bad[4] = {{1, 2, 3, 5}, {}, {12}, {21}};
    gmpftest::SetBadPerDut(b, bad);
    ASSERT_FALSE(b.PowerUp().stop);
    b.Program();
    for (int d = 0; d < 4; ++d) {
      SCOPED_TRACE(d);
      for (uint32_t log = 20; log < 24; ++log) {
        const uint32_t phys = b.Phys(d, log);
        ASSERT_NE(b.DevicePage(d, phys, 0), nullptr);
        EXPECT_EQ(*b.DevicePage(d, phys, 0), LinPage(g.page_bytes(), bad[d], wide)) << log;
        b.ExpectPageIsImage(d, phys, 1, log, 1);
      }
      b.ExpectPageIsImage(d, b.Phys(d, 10), 0, 10, 0);
    }
    EXPECT_EQ(b.Phys(3, 21), 22u);
    EXPECT_EQ(b.Phys(2, 12), 13u);
    if (wide) continue;
    // The known check bytes: no bad block; bad blocks 1, 2, 3 and 5.
    const Page& clean = *b.DevicePage(1, 20, 0);
    EXPECT_EQ(std::vector<uint8_t>(clean.begin() + 519, clean.begin() + 528),
              (std::vector<uint8_t>{0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB}));
    const Page& d0 = *b.DevicePage(0, 20, 0);
    EXPECT_EQ(d0[0], 0x03);
    EXPECT_EQ(d0[1], 0xF3);
    // Bad blocks are filled with zeros on their sockets (pages 0 and 1).
    EXPECT_EQ(*b.DevicePage(0, 5, 1), Page(2112, 0x00));
    EXPECT_EQ(*b.DevicePage(3, 21, 0), Page(2112, 0x00));
  }
}

TEST(LinBbt, KnownCheckBytesOfBlockZeroBad) {
  Page p = gmpftest::TablePage(528, {0}, 512, false);
  uint8_t c[9];
  ecc::nfc_rs9_sector_check(p.data(), c);
  EXPECT_EQ(std::vector<uint8_t>(c, c + 9),
            (std::vector<uint8_t>{0xAD, 0xDB, 0x5A, 0x50, 0xF7, 0xD5, 0xD3, 0xA9, 0xBE}));
}

TEST(LinBbt, NoTableWhenTheLastPartitionStartsWithPartitionOne) {
  SchemeBench b(Geometry::Tiny(64, 4, 8), 64);
  b.SetPartitions({{0, 63, 8}});
  b.Build(160);
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  for (uint32_t blk = 0; blk < 8; ++blk) b.ExpectPageIsImage(0, blk, 0, blk, 0);
  EXPECT_EQ(b.as<BBMgr_NFC_GMPF_LinBBT>()->m_dwBBTStartBlock, 64u);
}

TEST(LinBbt, MapAndProgramList) {
  SchemeBench b(Geometry::Tiny(64, 4, 8), 64);
  b.SetPartitions({{0, 9, 8}, {10, 19, 8}, {20, 63, 4}});
  b.Build(160);
  // The edits are committed: nothing is left pending.
  EXPECT_TRUE(b.host().pending[1].empty());
  for (uint32_t blk : {8u, 9u, 18u, 24u, 63u}) EXPECT_FALSE(b.host().BlockEnableGet(1, blk)) << blk;
  for (uint32_t blk : {0u, 7u, 10u, 17u, 20u, 23u}) EXPECT_TRUE(b.host().BlockEnableGet(1, blk)) << blk;
  b.SetBadBlocks(0, {10, 11, 12});
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_EQ(b.Phys(0, 10), 13u);
  EXPECT_TRUE(Logged(b.host(), "Not enough blocks in partition 1 on DUT4 \n"));
  ASSERT_EQ(FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS).size(), 1u);
  EXPECT_TRUE(b.scheme()->HasSpecialBBmark());
  const uint16_t* marks = b.scheme()->GetSpecialBBmark();
  EXPECT_EQ(marks[0], 3);
  EXPECT_EQ(marks[53], 3);
  EXPECT_EQ(marks[54], 15);
  // A block outside every partition has no place: error 40.
  SchemeBench g(Geometry::Tiny(64, 4, 8), 64);
  g.SetPartitions({{0, 9, 8}, {20, 63, 4}});
  g.Build(160);
  ASSERT_FALSE(g.PowerUp().stop);
  uint32_t phys[4];
  EXPECT_EQ(ErrorOf([&] { g.scheme()->BlockNumTranslate(15, phys); }).code, 40u);
  EXPECT_EQ(ErrorOf([&] { g.scheme()->BlockNumTranslate(20, phys); }).code, 0u);
}

TEST(LinBbt, Refusals) {
  struct Case {
    const char* what;
    Geometry g;
    std::vector<PartitionRow> parts;
    std::string msg;
  };
  // clang-format off
  const Case cases[] = {
      {"over 2048 blocks", Geometry::Tiny(4096, 2, 8), kParts,
       "BBMgr_NFC_GMPF_LinBBT does not take 4096 blocks of 2048 + 64-byte pages"},
      {"end beyond the device", Geometry::Tiny(64, 4, 8), {{0, 65, 4}},
       "Partition End Address exceeds device size."},
      {"data beyond the device", Geometry::Tiny(64, 4, 8), {{60, 63, 5}},
       "Partition Length is invalid value."},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SchemeBench b(c.g, 4);
    b.SetPartitions(c.parts);
    const auto e = ErrorOf([&] { b.Build(160); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_NE(e.msg.find(c.msg), std::string::npos) << e.msg;
  }
  // An end at the device's size passes Initialize and stops the mapping.
  SchemeBench b(Geometry::Tiny(64, 4, 8), 4);
  b.SetPartitions({{0, 64, 4}});
  b.Build(160);
  const auto e = ErrorOf([&] { b.PowerUp(); });
  EXPECT_EQ(e.code, 32u);
  EXPECT_EQ(e.msg, "assert failed: endPart<m_dev_blocks");
}

}  // namespace
