// The partition schemes driven the way the NAND algorithm drives them: a
// power-up with per-socket bad blocks, then Program and Verify over the image.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "tests/bbm/SchemeBench.h"

namespace {

// A small device the whole image fits in: 64 blocks of 4 pages.
bbmtest::Geometry Small() { return {"64 blocks", 64, 4, 2048, 64, 8, 8, 0}; }

void QmpLayout(bbmtest::SchemeBench& b, const std::vector<std::array<uint32_t, 3>>& parts) {
  for (int p = 0; p < 16; ++p) {
    const bool used = p < int(parts.size());
    const std::string n = "QMP Partition " + std::to_string(p + 1);
    b.SetFeature(n + " Start", used ? parts[p][0] : 0xFFFFFFFFu);
    b.SetFeature(n + " End", used ? parts[p][1] : 0xFFFFFFFFu);
    b.SetFeature(n + " Length", used ? parts[p][2] : 0);
  }
}

TEST(PartitionOnBench, ImageBlocksLandInsideTheirPartitionPerSocket) {
  for (uint32_t id : {26u, 116u}) {
    SCOPED_TRACE(id);
    bbmtest::SchemeBench b(Small(), 64);
    QmpLayout(b, {{0, 19, 15}, {20, 39, 16}, {40, 63, 20}});
    b.Build(id);
    b.SetBadBlocks(0, {3});
    b.SetBadBlocks(2, {25, 26, 45});
    ASSERT_FALSE(b.PowerUp().stop);
    b.Program();
    std::map<uint32_t, uint32_t> dut0, dut2, dut1;
    for (uint32_t l = 0; l < 15; ++l) dut0[l] = l < 3 ? l : l + 1;
    for (uint32_t l = 20; l < 36; ++l) dut2[l] = l < 25 ? l : l + 2;
    for (uint32_t l = 40; l < 60; ++l) dut2[l] = l < 45 ? l : l + 1;
    b.ExpectPlacement(0, dut0);
    b.ExpectPlacement(2, dut2);
    // Blocks without data stay unprogrammed; a clean socket is one to one.
    std::set<uint32_t> written;
    for (uint32_t l = 0; l < 15; ++l) written.insert(l);
    for (uint32_t l = 20; l < 36; ++l) written.insert(l);
    for (uint32_t l = 40; l < 60; ++l) written.insert(l);
    EXPECT_EQ(b.WrittenBlocks(1), written);
    b.ExpectPageIsImage(2, 28, 3, 26, 3);
    EXPECT_TRUE(b.Verify().empty());
    b.Destroy();
  }
}

TEST(PartitionOnBench, ASocketWithoutRoomFailsAndTheOthersAreProgrammed) {
  bbmtest::SchemeBench b(Small(), 64);
  QmpLayout(b, {{0, 19, 15}, {20, 63, 40}});
  b.Build(26);
  b.SetBadBlocks(1, {2, 4, 6, 8, 10, 12});  // six bad blocks against a reserve of five
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_TRUE(b.LogHas("Not enough blocks in partition 0 on SKT 3 \n"));
  EXPECT_EQ(b.host().active_dut_mask(), 0xD);
  b.Program();
  EXPECT_TRUE(b.WrittenBlocks(1).empty());
  EXPECT_EQ(b.WrittenBlocks(0).size(), 55u);
  EXPECT_EQ(b.WrittenBlocks(3).size(), 55u);
  b.Destroy();
}

TEST(PartitionOnBench, PageCheckScanFindsMarksInTheMainArea) {
  bbmtest::SchemeBench b(Small(), 64);
  QmpLayout(b, {{0, 31, 28}, {32, 63, 28}});
  b.SetFeature("bad block detection", 1);
  b.SetFeature("BBM location in Main Area", 16);
  b.SetFeature("BBM bytes in Main Area", 2);
  b.Build(219);
  bbmtest::Page marked(2048 + 64, 0xFF);
  marked[17] = 0x00;  // the second byte checked, page 1
  b.SetDevicePage(3, 9, 1, marked);
  marked[17] = 0xFF;
  marked[18] = 0x00;  // just beyond the bytes checked
  b.SetDevicePage(0, 10, 0, marked);
  const bbmtest::PowerUpResult r = b.PowerUp();
  ASSERT_FALSE(r.stop);
  EXPECT_TRUE(r.scheme_map);
  EXPECT_EQ(r.scan_pages, 2 * 64);
  EXPECT_EQ(r.map[9], 0x8);
  EXPECT_EQ(r.map[10], 0);
  b.Program();
  b.ExpectPlacement(3, {{8, 8}, {9, 10}, {27, 28}});
  b.ExpectPlacement(0, {{9, 9}, {10, 10}});
  b.Destroy();
}

}  // namespace
