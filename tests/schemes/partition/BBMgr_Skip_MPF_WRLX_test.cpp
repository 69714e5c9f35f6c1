// Scheme 237: the QMP partition map whose logical block 0 starts with the
// socket's bad-block list page (pages 0..2) and the STAT page (page 3).
#include "schemes/partition/BBMgr_Skip_MPF_WRLX.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/codec/SectorCodes.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"

using bbmtest::Geometry;
using bbmtest::PartitionRow;
using bbmtest::SchemeBench;
using testsupport::ErrorOf;
using testsupport::Logged;
using testsupport::Range;

namespace {

using Bytes = std::vector<uint8_t>;

void Partitions(SchemeBench& b, const std::vector<PartitionRow>& rows) {
  b.SetPartitions(rows);
  // The scheme requires an attribute for all 16 slots, used or not, so the helper fills in every
  // one.
  for (int n = 1; n <= 16; ++n) b.SetFeature("QMP Partition " + std::to_string(n) + " Attribute", 0);
}

// A header page as the target reads it: the main area, 0xFF spare bytes but
// the four sectors' BCH-8 codes at 4, 18, 32 and 46.
Bytes HeaderPage(const Bytes& payload) {
  Bytes page(2112, 0xFF);
  std::copy(payload.begin(), payload.end(), page.begin());
  // Each code covers one 512-byte sector, so the payload has to be in the page before the codes
  // are made.
  for (int i = 0; i < 4; ++i) ecc::sector::Bch8M13(&page[512 * i], &page[2048 + 4 + 14 * i]);
  return page;
}

Bytes WithCrc(Bytes b) {
  const uint16_t crc = ecc::sector::Crc16Header(b.data(), uint32_t(b.size()));
  // The CRC is stored low byte first, unlike the counts and block numbers in the payloads, which
  // go high byte first.
  b.push_back(uint8_t(crc & 0xFF));
  b.push_back(uint8_t(crc >> 8));
  return b;
}

// Four fixed bytes, a two-byte count, two bytes for each bad block and the CRC. A 2048-byte main
// area therefore holds (2048 - 6 - 2) / 2 = 1020 blocks.
Bytes ListPayload(const std::vector<uint32_t>& bad) {
  Bytes b = {0xBA, 0xDD, 0xB1, 0x0C, uint8_t(bad.size() >> 8), uint8_t(bad.size())};
  for (uint32_t blk : bad) {
    b.push_back(uint8_t(blk >> 8));
    b.push_back(uint8_t(blk));
  }
  return WithCrc(b);
}

Bytes StatPayload(uint32_t c) {
  // The CRC follows the 2020 bytes at offset 2020 and covers the 0xFF filler too; only the
  // bad-block count in bytes 4 and 5 varies.
  Bytes b(2020, 0xFF);
  const uint8_t head[16] = {'S', 'T', 'A', 'T', uint8_t(c >> 8), uint8_t(c), 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
  std::copy(head, head + 16, b.begin());
  std::fill(b.begin() + 1266, b.begin() + 1270, 0x00);
  return WithCrc(b);
}

TEST(Wrlx, HeaderPagesPerSocket) {
  SchemeBench b(Geometry::ThisBuild(), 4);
  Partitions(b, {{0, 99, 90}, {100, 4095, 3900}});
  b.Build(237);
  b.SetBadBlocks({{5, 0x2}, {700, 0x2}, {9, 0x4}});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  // Lists are per socket, in ascending block order and cover the whole device: 5 and 700 lie in
  // different partitions.
  const std::vector<uint32_t> lists[4] = {{}, {5, 700}, {9}, {}};
  for (int dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE(dut);
    const Bytes a = HeaderPage(ListPayload(lists[dut]));
    for (uint32_t page = 0; page < 3; ++page) {
      ASSERT_NE(b.DevicePage(dut, 0, page), nullptr);
      EXPECT_EQ(*b.DevicePage(dut, 0, page), a) << page;
    }
    EXPECT_EQ(*b.DevicePage(dut, 0, 3), HeaderPage(StatPayload(uint32_t(lists[dut].size()))));
    b.ExpectPageIsImage(dut, 0, 4, 0, 4);
  }
  // A socket without bad blocks: the CRC of the six bytes is F734.
  b.ExpectPageBytes(0, 0, 0, 0, {0xBA, 0xDD, 0xB1, 0x0C, 0x00, 0x00, 0x34, 0xF7, 0xFF});
  // Blocks after the header block still follow the partition map: socket 1 skips its bad block 5,
  // socket 2 its bad block 9, and socket 0 stays one to one.
  b.ExpectBlocksAt({{1, 5, 6}, {2, 9, 10}, {0, 9, 9}});
  EXPECT_TRUE(b.Verify().empty());
}

TEST(Wrlx, OnlyBlockZeroAndThePartitionsDataAreProgrammed) {
  SchemeBench b;
  // The second slot is unused between two used ones, which this scheme accepts and scheme 26
  // refuses.
  Partitions(b, {{10, 99, 50}, {0xFFFFFFFFu, 0xFFFFFFFFu, 0}, {200, 299, 10}});
  b.Build(237);
  // Block 0 lies outside every partition but stays enabled, since the header pages go there. The
  // data blocks kept are 10..59 and 200..209.
  std::set<uint32_t> disabled = Range(1, 9);
  for (uint32_t blk : Range(60, 199)) disabled.insert(blk);
  for (uint32_t blk : Range(210, 4095)) disabled.insert(blk);
  EXPECT_EQ(b.host().disabled[1], disabled);
  b.SetBadBlocks({{60, 0x1}, {11, 0x2}});
  b.PowerUp();
  EXPECT_EQ(b.Phys(1, 11), 12u);
  // Block 60 is past the 50 data blocks but within 10..99, so it is still mapped; 150 is in no
  // partition.
  EXPECT_EQ(b.Phys(0, 60), 61u);
  EXPECT_EQ(b.Phys(0, 150), 0xFFFFFFFFu);
}

TEST(Wrlx, RefusedJobs) {
  struct Case {
    const char* what;
    std::vector<PartitionRow> parts;
    const char* missing;  // an Attribute not given
    uint32_t workspace;
    uint32_t code;
    const char* msg;
  };
  // clang-format off
  const Case cases[] = {
      {"attribute", {{0, 99, 90}}, "QMP Partition 3 Attribute", 16896, 553,
       "Missing parameter: QMP Partition 3 Attribute"},
      {"end", {{0, 4096, 90}}, nullptr, 16896, 553, "Partition End Address exceeds device size."},
      {"length", {{4000, 4095, 200}}, nullptr, 16896, 553, "Partition Length is invalid value."},
      {"work space", {{0, 99, 90}}, nullptr, 16895, 545, "Work Space not large enough, check Database !!!"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SchemeBench b;
    Partitions(b, c.parts);
    if (c.missing) b.host().features.erase(c.missing);
    // 16896 is the smallest work space accepted: one byte less is refused, and the build after the
    // loop passes with exactly that size.
    b.host().workspace_size = c.workspace;
    const sim::HostException e = ErrorOf([&] { b.Build(237); });
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.msg, c.msg);
  }
  SchemeBench b;
  Partitions(b, {{0, 99, 90}});
  b.host().workspace_size = 16896;
  EXPECT_EQ(ErrorOf([&] { b.Build(237); }).code, 0u);
}

TEST(Wrlx, AListLongerThanItsPageFailsTheSocket) {
  Geometry g = Geometry::ThisBuild();
  // The device's own bad-block limit is raised above 1021 so that the list's capacity is what
  // fails the socket.
  g.blk_bad_max = 1100;
  SchemeBench b(g, 4);
  Partitions(b, {{0, 4095, 2000}});
  b.Build(237);
  std::map<uint32_t, uint8_t> bad;
  // The 1021 even blocks 2..2042 are bad on socket 0, one more than fits. The partition's 2096
  // reserve blocks are enough to replace them, so the partition itself doesn't run short.
  for (uint32_t blk = 1; blk <= 1021; ++blk) bad[blk * 2] = 0x1;
  bad[3] = 0x2;
  b.SetBadBlocks(bad);
  b.PowerUp();
  EXPECT_TRUE(
      Logged(b.host(), "Bad block list of 1021 blocks exceeds the 1020 a list page holds on DUT4 \n"));
  ASSERT_TRUE(testsupport::OneFailureOn(b.host().failures, 0x1));
  b.Program();
  EXPECT_EQ(b.DevicePage(0, 0, 0), nullptr);  // the failed socket left out
  // The other sockets go on being programmed, each with its own list.
  EXPECT_EQ(*b.DevicePage(1, 0, 0), HeaderPage(ListPayload({3})));
}

}  // namespace
