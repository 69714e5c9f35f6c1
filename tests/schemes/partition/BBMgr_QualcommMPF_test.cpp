#include "schemes/partition/BBMgr_QualcommMPF.h"

#include <typeinfo>

#include "bbm/BadBlockMarkTable.h"
#include "sim/SimOS.h"
#include "tests/schemes/partition/PartitionBench.h"

using partition_bench::Part;
using partition_bench::Raised;

namespace {

class QmpMap : public partition_bench::PartitionBench {
 protected:
  // Two partitions covering the device: 0..99 with 90 data blocks, 100..4095
  // with 3900.
  void TwoPartitions() { Layout({{0, 99, 90}, {100, 4095, 3900}}); }
};

TEST_F(QmpMap, DisablesTheBlocksWithoutDataOneCommitPerPartition) {
  TwoPartitions();
  BuildInit(26);
  std::set<uint32_t> expected = Range(90, 99);
  for (uint32_t b : Range(4000, 4095)) expected.insert(b);
  EXPECT_EQ(host.disabled[1], expected);
  EXPECT_EQ(host.commits, 16);
  EXPECT_TRUE(host.disabled[0].empty());
}

TEST_F(QmpMap, GapsBeforeBetweenAndAfterPartitionsAreDisabled) {
  // Data 10..19 of 10..29, data 40..44 of 40..59; partition 3 not used.
  Layout({{10, 29, 10}, {40, 59, 5}});
  BuildInit(26);
  std::set<uint32_t> expected = Range(0, 9);
  for (uint32_t b : Range(20, 39)) expected.insert(b);
  for (uint32_t b : Range(45, 4095)) expected.insert(b);
  EXPECT_EQ(host.disabled[1], expected);
}

TEST_F(QmpMap, LastSlotUsedDisablesItsTail) {
  std::vector<Part> parts;
  for (uint32_t p = 0; p < 16; ++p) parts.push_back({p * 100, p * 100 + 99, 50});
  Layout(parts);
  BuildInit(26);
  EXPECT_EQ(host.disabled[1].count(1549), 0u);   // data of partition 16
  EXPECT_EQ(host.disabled[1].count(1550), 1u);   // its reserve
  EXPECT_EQ(host.disabled[1].count(4095), 1u);   // the tail to the device end
  EXPECT_EQ(host.disabled[1].size(), 16u * 50 + (4096 - 1600));
}

TEST_F(QmpMap, BadBlocksAreSkippedInsideTheirPartitionPerSocket) {
  TwoPartitions();
  BuildInit(26);
  EXPECT_FALSE(PowerUp({{5, 0x1}, {6, 0x1}, {150, 0x4}}));
  for (uint32_t l = 0; l <= 4; ++l) EXPECT_EQ(Phys(0, l), l);
  for (uint32_t l = 5; l <= 97; ++l) EXPECT_EQ(Phys(0, l), l + 2);
  EXPECT_EQ(Phys(0, 98), 100u);  // pushed past the partition's end
  EXPECT_EQ(Phys(0, 99), 101u);
  for (uint32_t l : {100u, 150u, 4095u}) EXPECT_EQ(Phys(0, l), l);  // partition 2 one to one
  // Socket 2's bad block shifts only partition 2, from block 150 on.
  EXPECT_EQ(Phys(2, 5), 5u);
  EXPECT_EQ(Phys(2, 149), 149u);
  EXPECT_EQ(Phys(2, 150), 151u);
  EXPECT_EQ(Phys(2, 3998), 3999u);
  for (int s : {1, 3})
    for (uint32_t l : {0u, 5u, 99u, 150u, 4095u}) EXPECT_EQ(Phys(s, l), l);
  EXPECT_TRUE(host.failures.empty());
}

TEST_F(QmpMap, BlocksOutsideEveryPartitionStayUnmapped) {
  Layout({{10, 29, 10}, {40, 59, 5}});
  BuildInit(26);
  PowerUp({{12, 0x1}});
  for (uint32_t l : {0u, 9u, 30u, 39u, 60u, 4095u}) EXPECT_EQ(Phys(0, l), 0xFFFFFFFFu) << l;
  EXPECT_EQ(Phys(0, 11), 11u);
  EXPECT_EQ(Phys(0, 12), 13u);
  EXPECT_EQ(Phys(1, 12), 12u);
}

TEST_F(QmpMap, APartitionWithoutRoomFailsOnlyItsSocket) {
  struct Case {
    int socket;
    uint32_t firstBad;  // eleven consecutive bad blocks from here
    const char* line;
  };
  for (const Case& c : {Case{1, 10, "Not enough blocks in partition 0 on SKT 3 \n"},
                        Case{0, 3000, "Not enough blocks in partition 1 on SKT 4 \n"},
                        Case{3, 50, "Not enough blocks in partition 0 on SKT 1 \n"}}) {
    SCOPED_TRACE(c.line);
    TearDown();
    scheme = nullptr;
    host.event_log.clear();
    host.failures.clear();
    host.set_active_duts(0xF);
    // Partition 2 keeps a reserve of 10 as partition 1 does.
    Layout({{0, 99, 90}, {100, 4095, 3986}});
    BuildInit(26);
    std::map<uint32_t, uint8_t> bad;
    for (uint32_t b = c.firstBad; b < c.firstBad + 11; ++b) bad[b] = uint8_t(1u << c.socket);
    EXPECT_FALSE(PowerUp(bad));
    EXPECT_TRUE(Logged(c.line));
    ASSERT_EQ(host.failures.size(), 1u);
    EXPECT_EQ(host.failures[0].op, AlgorithmTypes::DEV_OP_ACCESS);
    EXPECT_EQ(host.failures[0].mask, 1u << c.socket);
    EXPECT_EQ(host.failures[0].address, 0u);
    EXPECT_EQ(host.failures[0].value, 1u);
    EXPECT_EQ(host.active_dut_mask(), 0xF & ~(1u << c.socket));
    // The failed socket is mapped all the same.
    EXPECT_EQ(Phys(c.socket, c.firstBad), c.firstBad + 11);
  }
}

TEST_F(QmpMap, ReserveExactlyUsedUpPasses) {
  TwoPartitions();
  BuildInit(26);
  std::map<uint32_t, uint8_t> bad;
  for (uint32_t b = 90; b < 100; ++b) bad[b] = 0x2;  // ten bad blocks, reserve ten
  EXPECT_FALSE(PowerUp(bad));
  EXPECT_TRUE(host.failures.empty());
  EXPECT_EQ(Phys(1, 89), 89u);
}

TEST_F(QmpMap, EveryPowerUpRebuildsTheMaps) {
  TwoPartitions();
  BuildInit(26);
  PowerUp({{5, 0x1}});
  EXPECT_EQ(Phys(0, 5), 6u);
  PowerUp({{7, 0x2}});
  EXPECT_EQ(Phys(0, 5), 5u);
  EXPECT_EQ(Phys(1, 7), 8u);
  EXPECT_EQ(Phys(1, 6), 6u);
}

TEST_F(QmpMap, NoMapIsBuiltWhenTheBaseChecksStopTheJob) {
  TwoPartitions();
  BuildInit(26);
  PowerUp({{5, 0x1}});
  host.fail_policy = [](const sim::SocketFailure&) { return false; };
  EXPECT_TRUE(PowerUp({{0, 0x2}}));  // block 0 bad
  EXPECT_EQ(Phys(0, 5), 6u);         // the maps of the last good power-up
}

TEST_F(QmpMap, TableErrorsStopBeforeTheProgramListIsTouched) {
  struct Case {
    std::vector<Part> parts;
    const char* msg;
  };
  const Case cases[] = {
      {{{0, 99, 90}, {100, 4096, 3900}}, "Partition End Address exceeds device size."},
      {{{0, 99, 90}, {50, 199, 100}}, "Partition 2 overlaps or precedes partition 1 (start 50, end before 99)."},
      {{{100, 199, 90}, {0, 99, 90}}, "Partition 2 overlaps or precedes partition 1 (start 0, end before 199)."},
      {{{0, 99, 101}}, "Partition 1 length 101 exceeds its 100 blocks."},
      {{{0, 99, 90}, {300, 200, 10}}, "Partition 2 starts after its end (start 300, end 200)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msg);
    Layout(c.parts);
    const sim::HostException e = Raised([&] { BuildInit(26); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.msg, c.msg);
    EXPECT_TRUE(host.pending[1].empty());
    EXPECT_EQ(host.commits, 0);
    scheme->DeleteObj();
    scheme = nullptr;
  }
}

TEST_F(QmpMap, UsedPartitionAfterAnUnusedOneAndMissingEndsAreRefused) {
  Layout({{0, 99, 90}});
  host.features["QMP Partition 3 Start"] = 200;
  host.features["QMP Partition 3 End"] = 299;
  host.features["QMP Partition 3 Length"] = 10;
  sim::HostException e = Raised([&] { BuildInit(26); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.msg, "Partition 3 is used after unused partition 2.");
  scheme->DeleteObj();
  scheme = nullptr;

  Layout({{0, 99, 90}});
  host.features["QMP Partition 1 End"] = 0xFFFFFFFFu;  // start given, end not
  e = Raised([&] { BuildInit(26); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.msg, "Partition 1 ends beyond the device (end 4294967295, 4096 blocks).");
  EXPECT_EQ(host.commits, 0);
}

TEST_F(QmpMap, EveryPartitionParameterIsRequired) {
  TwoPartitions();
  host.features.erase("QMP Partition 3 Length");
  const sim::HostException e = Raised([&] { BuildInit(26); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.msg, "Missing parameter: QMP Partition 3 Length");
}

TEST_F(QmpMap, MainAreaSizesOtherThanTheFourAreRefused) {
  TwoPartitions();
  Geometry(4096, 1024, 32, 8);
  sim::HostException e = Raised([&] { BuildInit(26); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.msg, "Page Size is not supported");
  scheme->DeleteObj();
  // 16-bit words: 4096 main words are 8192 bytes, accepted.
  Geometry(4096, 4096, 128, 16);
  scheme = BuildInit(26);
  EXPECT_TRUE(scheme->HasSpecialBBmark());
}

struct MarkCase {
  const char* name;
  uint32_t pageWords, spareWords;
  uint8_t width;
  std::map<std::string, uint32_t> features;
  std::map<uint32_t, uint16_t> marks;  // entry -> code; all others NONE
  uint32_t entries;
};

TEST_F(QmpMap, SpecialMarkTableFollowsTheDeviceAndTheJob) {
  const MarkCase cases[] = {
      {"8-bit small page", 512, 16, 8, {}, {{0, SPECIAL_BBMARK_LOW_AND}, {5, SPECIAL_BBMARK_LOW_AND}}, 16},
      {"8-bit large page", 2048, 64, 8, {}, {{0, SPECIAL_BBMARK_LOW_AND}}, 64},
      {"8-bit with a marker offset",
       2048, 64, 8,
       {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 10}, {"Bad Block Mark Masks", 2}},
       {{0, SPECIAL_BBMARK_LOW_AND}, {10, SPECIAL_BBMARK_LOW_AND}}, 64},
      {"offset given but not valid", 2048, 64, 8, {{"Bad Block Marker Offset", 10}},
       {{0, SPECIAL_BBMARK_LOW_AND}}, 64},
      {"16-bit high byte masks",
       2048, 64, 16,
       {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 2}, {"Bad Block Mark Masks", 2}},
       {{0, SPECIAL_BBMARK_HIGH_AND}, {2, SPECIAL_BBMARK_HIGH_AND}}, 128},
      {"16-bit small page low byte masks",
       256, 8, 16,
       {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 3}, {"Bad Block Mark Masks", 1}},
       {{0, SPECIAL_BBMARK_LOW_AND}, {3, SPECIAL_BBMARK_LOW_AND}, {5, SPECIAL_BBMARK_LOW_AND}}, 16},
      {"16-bit word marks",
       2048, 64, 16, {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 4}},
       {{0, SPECIAL_BBMARK_WORD_AND}, {4, SPECIAL_BBMARK_WORD_AND}}, 128},
  };
  for (const MarkCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (scheme) scheme->DeleteObj();
    scheme = nullptr;
    host.features.clear();
    TwoPartitions();
    for (const auto& f : c.features) host.features[f.first] = f.second;
    Geometry(4096, c.pageWords, c.spareWords, c.width);
    BuildInit(26);
    ASSERT_TRUE(scheme->HasSpecialBBmark());
    const uint16_t* t = scheme->GetSpecialBBmark();
    ASSERT_NE(t, nullptr);
    for (uint32_t i = 0; i + 1 < c.entries; ++i) {
      const auto m = c.marks.find(i);
      EXPECT_EQ(t[i], m == c.marks.end() ? uint16_t(SPECIAL_BBMARK_NONE) : m->second) << "entry " << i;
    }
    EXPECT_EQ(t[c.entries - 1], SPECIAL_BBMARK_END);
  }
}

TEST_F(QmpMap, MarkerOffsetsOutsideTheSpareAreaAreRefused) {
  struct Case {
    uint32_t spareWords;
    uint8_t width;
    uint32_t offset;
  };
  // The last entry holds the end code; on 16-bit devices the entries past
  // the spare words name no spare unit.
  for (const Case& c : {Case{64, 8, 63}, Case{64, 8, 1000}, Case{64, 16, 64}}) {
    SCOPED_TRACE(c.offset);
    if (scheme) scheme->DeleteObj();
    scheme = nullptr;
    TwoPartitions();
    host.features["Special BB Mark Valid"] = 1;
    host.features["Bad Block Marker Offset"] = c.offset;
    Geometry(4096, 2048, c.spareWords, c.width);
    const sim::HostException e = Raised([&] { BuildInit(26); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_NE(e.msg.find("Bad Block Marker Offset"), std::string::npos) << e.msg;
  }
}

TEST_F(QmpMap, DeviceWidthOtherThan8Or16IsRefused) {
  TwoPartitions();
  Geometry(4096, 512, 16, 32);
  const sim::HostException e = Raised([&] { BuildInit(26); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.msg, "device data width specified niether 16 nor 8!?");
}

TEST_F(QmpMap, DestructorReleasesTheMapsAndTheTable) {
  TwoPartitions();
  BuildInit(26);
  PowerUp({{5, 0x1}});
  EXPECT_EQ(host.live_allocations(), 5u);  // four maps and the table
  sim::os::clear_debug_output();
  scheme->DeleteObj();
  scheme = nullptr;
  EXPECT_EQ(host.live_allocations(), 0u);
  const std::string out = sim::os::debug_output();
  const size_t mpf = out.find("BBMgr_QualcommMPF: dtor\n");
  const size_t qc = out.find("BBMgr_Qualcomm: dtor\n");
  const size_t skip = out.find("BBMgr_Skip: dtor\n");
  ASSERT_NE(mpf, std::string::npos);
  ASSERT_NE(qc, std::string::npos);
  ASSERT_NE(skip, std::string::npos);
  EXPECT_LT(mpf, qc);
  EXPECT_LT(qc, skip);
}

TEST_F(QmpMap, FailingHostMemoryIsReported) {
  TwoPartitions();
  Build(26);
  host.fail_alloc_at = 1;  // the first map
  const sim::HostException e = Raised([&] { scheme->Initialize(); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.msg, "Malloc is not successful.");
}

TEST_F(QmpMap, TranslatingABlockBeyondTheDeviceIsRefused) {
  TwoPartitions();
  BuildInit(26);
  PowerUp({});
  EXPECT_EQ(Raised([&] { Phys(0, 4096); }).code, 40u);
}

}  // namespace
