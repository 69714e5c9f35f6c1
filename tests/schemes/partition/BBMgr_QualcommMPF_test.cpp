// The QMP partition map (scheme 26): program list, per-socket maps, table
// checks and the special bad-block-mark table.
#include "schemes/partition/BBMgr_QualcommMPF.h"

#include <gtest/gtest.h>

#include "bbm/BadBlockMarkTable.h"
#include "sim/SimOS.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"

using bbmtest::Geometry;
using bbmtest::PartitionRow;
using bbmtest::SchemeBench;
using testsupport::ErrorOf;
using testsupport::Logged;
using testsupport::Range;

namespace {

// Two partitions covering the device: 0..99 with 90 data blocks, 100..4095
// with 3900.
const std::vector<PartitionRow> kTwoPartitions = {{0, 99, 90}, {100, 4095, 3900}};

TEST(QmpMap, DisablesTheBlocksWithoutDataOneCommitPerPartition) {
  SchemeBench b;
  b.SetPartitions(kTwoPartitions);
  b.Build(26);
  // Data starts at each partition's first block, so 0..89 and 100..3999 stay enabled and the
  // reserves behind them go.
  std::set<uint32_t> expected = Range(90, 99);
  for (uint32_t blk : Range(4000, 4095)) expected.insert(blk);
  EXPECT_EQ(b.host().disabled[1], expected);
  // All 16 partition slots commit, although only two are used here.
  EXPECT_EQ(b.host().commits, 16);
  EXPECT_TRUE(b.host().disabled[0].empty());
}

TEST(QmpMap, GapsBeforeBetweenAndAfterPartitionsAreDisabled) {
  // Data 10..19 of 10..29, data 40..44 of 40..59; partition 3 not used.
  SchemeBench b;
  // The lengths leave 20..29 and 45..59 as reserve, which merge with the gaps after them into the
  // ranges 20..39 and 45..4095.
  b.SetPartitions({{10, 29, 10}, {40, 59, 5}});
  b.Build(26);
  std::set<uint32_t> expected = Range(0, 9);
  for (uint32_t blk : Range(20, 39)) expected.insert(blk);
  for (uint32_t blk : Range(45, 4095)) expected.insert(blk);
  EXPECT_EQ(b.host().disabled[1], expected);
}

TEST(QmpMap, LastSlotUsedDisablesItsTail) {
  SchemeBench b;
  std::vector<PartitionRow> parts;
  // Sixteen partitions of 100 blocks fill every slot, so no unused slot follows that could disable
  // the blocks from 1600 to the device end; the last used one has to do it.
  for (uint32_t p = 0; p < 16; ++p) parts.push_back({p * 100, p * 100 + 99, 50});
  b.SetPartitions(parts);
  b.Build(26);
  const auto& disabled = b.host().disabled[1];
  EXPECT_EQ(disabled.count(1549), 0u);  // data of partition 16
  EXPECT_EQ(disabled.count(1550), 1u);  // its reserve
  EXPECT_EQ(disabled.count(4095), 1u);  // the tail to the device end
  // 50 reserve blocks in each of 16 partitions plus the 2496 blocks from 1600 on make 3296.
  EXPECT_EQ(disabled.size(), 16u * 50 + (4096 - 1600));
}

TEST(QmpMap, BadBlocksAreSkippedInsideTheirPartitionPerSocket) {
  SchemeBench b;
  b.SetPartitions(kTwoPartitions);
  b.Build(26);
  // The second value is a socket mask: 0x1 is socket 0 and 0x4 is socket 2.
  b.SetBadBlocks({{5, 0x1}, {6, 0x1}, {150, 0x4}});
  EXPECT_FALSE(b.PowerUp().stop);
  for (uint32_t l = 0; l <= 4; ++l) EXPECT_EQ(b.Phys(0, l), l);
  for (uint32_t l = 5; l <= 97; ++l) EXPECT_EQ(b.Phys(0, l), l + 2);
  // The map covers the whole partition, not just its data. Logical 98 and 99 are reserve, disabled
  // in the program list, so their running into partition 2 costs nothing; the last data block, 89,
  // lands on 91. Partition 2 starts afresh at its own first block, so the shift of two isn't
  // carried over.
  EXPECT_EQ(b.Phys(0, 98), 100u);  // pushed past the partition's end
  EXPECT_EQ(b.Phys(0, 99), 101u);
  for (uint32_t l : {100u, 150u, 4095u}) EXPECT_EQ(b.Phys(0, l), l);  // partition 2 one to one
  // Socket 2's bad block shifts only partition 2, from block 150 on.
  EXPECT_EQ(b.Phys(2, 5), 5u);
  EXPECT_EQ(b.Phys(2, 149), 149u);
  EXPECT_EQ(b.Phys(2, 150), 151u);
  EXPECT_EQ(b.Phys(2, 3998), 3999u);
  for (int s : {1, 3})
    for (uint32_t l : {0u, 5u, 99u, 150u, 4095u}) EXPECT_EQ(b.Phys(s, l), l);
  EXPECT_TRUE(b.host().failures.empty());
}

TEST(QmpMap, BlocksOutsideEveryPartitionStayUnmapped) {
  SchemeBench b;
  b.SetPartitions({{10, 29, 10}, {40, 59, 5}});
  b.Build(26);
  b.SetBadBlocks({{12, 0x1}});
  b.PowerUp();
  // 0xFFFFFFFF is the map's value for a logical block that belongs to no partition. The samples
  // lie before, between and after the two partitions, next to their edges.
  for (uint32_t l : {0u, 9u, 30u, 39u, 60u, 4095u}) EXPECT_EQ(b.Phys(0, l), 0xFFFFFFFFu) << l;
  EXPECT_EQ(b.Phys(0, 11), 11u);
  // Block 12 is bad on socket 0 alone, so socket 1 keeps it one to one.
  EXPECT_EQ(b.Phys(0, 12), 13u);
  EXPECT_EQ(b.Phys(1, 12), 12u);
}

TEST(QmpMap, EveryPowerUpRebuildsTheMaps) {
  SchemeBench b;
  b.SetPartitions(kTwoPartitions);
  b.Build(26);
  b.SetBadBlocks({{5, 0x1}});
  b.PowerUp();
  EXPECT_EQ(b.Phys(0, 5), 6u);
  // The new list replaces the first one and has no entry for socket 0, so a map merely updated in
  // place would still send its block 5 to 6.
  b.SetBadBlocks({{7, 0x2}});
  b.PowerUp();
  EXPECT_EQ(b.Phys(0, 5), 5u);
  EXPECT_EQ(b.Phys(1, 7), 8u);
  EXPECT_EQ(b.Phys(1, 6), 6u);
}

TEST(QmpMap, NoMapIsBuiltWhenTheBaseChecksStopTheJob) {
  SchemeBench b;
  b.SetPartitions(kTwoPartitions);
  b.Build(26);
  b.SetBadBlocks({{5, 0x1}});
  b.PowerUp();
  // A policy that answers false turns the socket failure for bad block 0 into a stop of the job.
  // The first power-up has to come before this, as it builds the map that must survive.
  b.host().fail_policy = [](const sim::SocketFailure&) { return false; };
  b.SetBadBlocks({{0, 0x2}});  // block 0 bad
  EXPECT_TRUE(b.PowerUp().stop);
  EXPECT_EQ(b.Phys(0, 5), 6u);  // the maps of the last good power-up
}

TEST(QmpMap, TableErrorsStopBeforeTheProgramListIsTouched) {
  struct Case {
    std::vector<PartitionRow> parts;
    const char* msg;
  };
  // Each row breaks one rule: the last valid end is 4095, starts must lie after the previous
  // partition's end, so a descending order counts as overlap too, and a length may not exceed end
  // - start + 1, which is 100 for 0..99.
  const Case cases[] = {
      {{{0, 99, 90}, {100, 4096, 3900}}, "Partition End Address exceeds device size."},
      {{{0, 99, 90}, {50, 199, 100}},
       "Partition 2 overlaps or precedes partition 1 (start 50, end before 99)."},
      {{{100, 199, 90}, {0, 99, 90}},
       "Partition 2 overlaps or precedes partition 1 (start 0, end before 199)."},
      {{{0, 99, 101}}, "Partition 1 length 101 exceeds its 100 blocks."},
      {{{0, 99, 90}, {300, 200, 10}}, "Partition 2 starts after its end (start 300, end 200)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msg);
    SchemeBench b;
    b.SetPartitions(c.parts);
    const sim::HostException e = ErrorOf([&] { b.Build(26); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.msg, c.msg);
    // Checking the whole table first matters because a bad second partition must not leave the
    // first one's blocks already queued for disabling.
    EXPECT_TRUE(b.host().pending[1].empty());
    EXPECT_EQ(b.host().commits, 0);
  }
}

TEST(QmpMap, UsedPartitionAfterAnUnusedOneAndMissingEndsAreRefused) {
  {
    SchemeBench b;
    b.SetPartitions({{0, 99, 90}});
    // The features are set directly because partition 2 must stay unused while 3 is filled in;
    // used partitions have to be consecutive from the first.
    b.SetFeature("QMP Partition 3 Start", 200);
    b.SetFeature("QMP Partition 3 End", 299);
    b.SetFeature("QMP Partition 3 Length", 10);
    const sim::HostException e = ErrorOf([&] { b.Build(26); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.msg, "Partition 3 is used after unused partition 2.");
  }
  SchemeBench b;
  b.SetPartitions({{0, 99, 90}});
  // This has to follow SetPartitions, which writes a valid end for partition 1. The all-ones value
  // appears in the message as decimal 4294967295.
  b.SetFeature("QMP Partition 1 End", 0xFFFFFFFFu);  // start given, end not
  const sim::HostException e = ErrorOf([&] { b.Build(26); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.msg, "Partition 1 ends beyond the device (end 4294967295, 4096 blocks).");
  EXPECT_EQ(b.host().commits, 0);
}

TEST(QmpMap, EveryPartitionParameterIsRequired) {
  SchemeBench b;
  b.SetPartitions(kTwoPartitions);
  // Partition 3 isn't used by this job, yet its length must still be present: the parameters of
  // unused slots are read as well.
  b.host().features.erase("QMP Partition 3 Length");
  const sim::HostException e = ErrorOf([&] { b.Build(26); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.msg, "Missing parameter: QMP Partition 3 Length");
}

TEST(QmpMap, MainAreaSizesOtherThanTheFourAreRefused) {
  {
    // The size is judged in bytes, not words: 1024 words of 8 bits are 1024 bytes and refused.
    SchemeBench b({"1024 x8", 4096, 64, 1024, 32, 8, 80, 0});
    b.SetPartitions(kTwoPartitions);
    const sim::HostException e = ErrorOf([&] { b.Build(26); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.msg, "Page Size is not supported");
  }
  // 16-bit words: 4096 main words are 8192 bytes, accepted.
  SchemeBench b({"4096 x16", 4096, 64, 4096, 128, 16, 80, 0});
  b.SetPartitions(kTwoPartitions);
  b.Build(26);
  EXPECT_TRUE(b.scheme()->HasSpecialBBmark());
}

// One device and job setting with the table expected from it. The entry count includes the end
// code in the last entry; it equals the spare words on 8-bit devices and twice that on 16-bit
// ones, so 64 spare words of 16 bits give 128 entries.
struct MarkCase {
  const char* name;
  uint32_t pageWords, spareWords;
  uint8_t width;
  std::map<std::string, uint32_t> features;
  std::map<uint32_t, uint16_t> marks;  // entry -> code; all others NONE
  uint32_t entries;
};

// Entry 0 is marked in every case and entry 5 is added for 512-byte pages. A marker offset adds
// its own entry only when the valid flag is set. The code depends on width and mask: 8-bit devices
// get the low code even with mask 2, while 16-bit ones get high for 2, low for 1 and word when no
// mask is given. All marked entries of one table share that code.
TEST(QmpMap, SpecialMarkTableFollowsTheDeviceAndTheJob) {
  // clang-format off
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
  // clang-format on
  for (const MarkCase& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeBench b({c.name, 4096, 64, c.pageWords, c.spareWords, c.width, 80, 0});
    b.SetPartitions(kTwoPartitions);
    for (const auto& f : c.features) b.SetFeature(f.first, f.second);
    b.Build(26);
    ASSERT_TRUE(b.scheme()->HasSpecialBBmark());
    const uint16_t* t = b.scheme()->GetSpecialBBmark();
    ASSERT_NE(t, nullptr);
    // The loop stops one short of the end, because the last entry holds the end code and is
    // checked separately.
    for (uint32_t i = 0; i + 1 < c.entries; ++i) {
      const auto m = c.marks.find(i);
      // Entries absent from the expected marks must hold the none code, so a stray mark fails as
      // surely as a lacking one.
      EXPECT_EQ(t[i], m == c.marks.end() ? uint16_t(SPECIAL_BBMARK_NONE) : m->second) << "entry " << i;
    }
    EXPECT_EQ(t[c.entries - 1], SPECIAL_BBMARK_END);
  }
}

TEST(QmpMap, MarkerOffsetsOutsideTheSpareAreaAreRefused) {
  struct Case {
    uint32_t spareWords;
    uint8_t width;
    uint32_t offset;
  };
  // The last entry holds the end code; on 16-bit devices the entries past
  // the spare words name no spare unit.
  for (const Case& c : {Case{64, 8, 63}, Case{64, 8, 1000}, Case{64, 16, 64}}) {
    SCOPED_TRACE(c.offset);
    SchemeBench b({"offset", 4096, 64, 2048, c.spareWords, c.width, 80, 0});
    b.SetPartitions(kTwoPartitions);
    b.SetFeature("Special BB Mark Valid", 1);
    b.SetFeature("Bad Block Marker Offset", c.offset);
    const sim::HostException e = ErrorOf([&] { b.Build(26); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_NE(e.msg.find("Bad Block Marker Offset"), std::string::npos) << e.msg;
  }
}

TEST(QmpMap, DeviceWidthOtherThan8Or16IsRefused) {
  // 512 words of 32 bits are 2048 bytes, the same page size in bytes as an accepted device, so it
  // is the width that gets refused.
  SchemeBench b({"x32", 4096, 64, 512, 16, 32, 80, 0});
  b.SetPartitions(kTwoPartitions);
  const sim::HostException e = ErrorOf([&] { b.Build(26); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.msg, "device data width specified niether 16 nor 8!?");
}

TEST(QmpMap, DestructorReleasesTheMapsAndTheTable) {
  SchemeBench b;
  b.SetPartitions(kTwoPartitions);
  b.Build(26);
  b.SetBadBlocks({{5, 0x1}});
  b.PowerUp();
  // The maps are per socket, hence four; the count is taken after a power-up, once they are
  // filled.
  EXPECT_EQ(b.host().live_allocations(), 5u);  // four maps and the table
  // Clearing the log first makes the positions found below come from this destruction alone.
  sim::os::clear_debug_output();
  b.Destroy();  // checks that every host buffer went back
  const std::string out = sim::os::debug_output();
  const size_t mpf = out.find("BBMgr_QualcommMPF: dtor\n");
  const size_t qc = out.find("BBMgr_Qualcomm: dtor\n");
  const size_t skip = out.find("BBMgr_Skip: dtor\n");
  ASSERT_NE(mpf, std::string::npos);
  ASSERT_NE(qc, std::string::npos);
  ASSERT_NE(skip, std::string::npos);
  // C++ runs destructors from the most derived class to the base, so the order of the lines in the
  // log shows that each level of the hierarchy was reached.
  EXPECT_LT(mpf, qc);
  EXPECT_LT(qc, skip);
}

TEST(QmpMap, FailingHostMemoryIsReported) {
  SchemeBench b;
  b.SetPartitions(kTwoPartitions);
  // Construct leaves Initialize to the test, which lets the allocation failure be armed between
  // the two.
  b.Construct(26);
  b.host().fail_alloc_at = 1;  // the first map
  const sim::HostException e = ErrorOf([&] { b.scheme()->Initialize(); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.msg, "Malloc is not successful.");
}

TEST(QmpMap, TranslatingABlockBeyondTheDeviceIsRefused) {
  SchemeBench b;
  b.SetPartitions(kTwoPartitions);
  b.Build(26);
  b.PowerUp();
  // Block 4096 is the first past the end. It raises an error, unlike an unmapped block within the
  // device, which translates to 0xFFFFFFFF.
  EXPECT_EQ(ErrorOf([&] { b.Phys(0, 4096); }).code, 40u);
}

}  // namespace
