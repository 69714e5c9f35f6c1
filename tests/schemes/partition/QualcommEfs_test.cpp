// The Qualcomm EFS schemes 9, 56 and 43: a code partition from block 0, an
// EFS area from a fixed device block, per-socket tests and maps, on a small
// device (64 blocks of 4 pages, at most 8 bad blocks).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"

using bbmtest::Geometry;
using bbmtest::SchemeBench;
using testsupport::ErrorOf;
using testsupport::Logged;
using testsupport::Range;

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;

struct Efs {
  uint32_t code, image_fs, device_fs;
};

void EfsFeatures(SchemeBench& b, const Efs& e) {
  b.SetFeature("EFS: Boot/Code Partition Size", e.code);
  b.SetFeature("EFS: Image Start block", e.image_fs);
  b.SetFeature("EFS: Device Start block", e.device_fs);
}

// Expected physical blocks of logical blocks first.. on one DUT.
void ExpectMap(SchemeBench& b, int dut, uint32_t first, const std::vector<uint32_t>& phys) {
  for (uint32_t i = 0; i < phys.size(); ++i)
    EXPECT_EQ(b.Phys(dut, first + i), phys[i]) << "DUT " << dut << " logical " << first + i;
}

std::vector<uint32_t> Seq(uint32_t from, uint32_t n) {
  std::vector<uint32_t> v;
  for (uint32_t i = 0; i < n; ++i) v.push_back(from + i);
  return v;
}

std::vector<uint32_t> Cat(std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(QualcommEfs, DefaultsLeaveTheGapOutOfTheProgramList) {
  for (uint32_t id : {9u, 56u, 43u}) {
    SCOPED_TRACE(id);
    SchemeBench b;
    b.Build(id);
    EXPECT_EQ(b.host().disabled[1], Range(900, 1022));
    b.SetBadBlocks({{5, 0x1}});
    ASSERT_FALSE(b.PowerUp().stop);
    EXPECT_EQ(b.Phys(0, 4), 4u);
    EXPECT_EQ(b.Phys(0, 5), 6u);
    EXPECT_EQ(b.Phys(1, 5), 5u);
  }
  SchemeBench b;
  b.Build(9);
  b.PowerUp();
  EXPECT_EQ(b.Phys(0, 900), kNone);
  EXPECT_EQ(b.Phys(0, 1022), kNone);
}

// Code 10, image FS 20, device FS 30 (padding 20), 40 image blocks: the
// EFS data 20..39 go to device blocks 30.. on every socket.
TEST(QualcommEfs, MapsPerSchemeAndSocket) {
  const std::map<uint32_t, uint8_t> bad = {{3, 0x1}, {31, 0x1}, {30, 0x2}, {12, 0x4}, {13, 0x4}};
  struct Case {
    uint32_t id;
    int dut;
    std::vector<uint32_t> phys;  // logical 0..39
  };
  const std::vector<uint32_t> gapNone(10, kNone);
  const Case cases[] = {
      // DUT 0: bad 3 in the code partition, 31 in the EFS area.
      {9, 0, Cat(Cat(Cat({0, 1, 2}, Seq(4, 7)), gapNone), Cat({30}, Seq(32, 19)))},
      {56, 0, Cat(Cat(Cat({0, 1, 2}, Seq(4, 7)), gapNone), Cat({30}, Seq(32, 19)))},
      {43, 0, Cat(Cat(Cat({0, 1, 2}, Seq(4, 7)), Seq(11, 10)), Cat({30}, Seq(32, 19)))},
      // DUT 1: the device FS start block bad: the EFS area starts at 31.
      {56, 1, Cat(Cat(Seq(0, 10), gapNone), Seq(31, 20))},
      {43, 1, Cat(Seq(0, 20), Seq(31, 20))},
      // DUT 2: bad 12 and 13 inside the padding.
      {9, 2, Cat(Cat(Seq(0, 10), gapNone), Seq(30, 20))},
      {43, 2, Cat(Cat(Seq(0, 12), Seq(14, 8)), Seq(30, 20))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scheme " << c.id << " DUT " << c.dut);
    SchemeBench b(Geometry::Tiny(), 40);
    EfsFeatures(b, {10, 20, 30});
    b.Build(c.id);
    EXPECT_EQ(b.host().disabled[1], Range(10, 19));
    b.SetBadBlocks(bad);
    ASSERT_FALSE(b.PowerUp().stop);
    ExpectMap(b, c.dut, 0, c.phys);
  }
}

TEST(QualcommEfs, SocketTests) {
  struct Case {
    uint32_t id;
    Efs efs;
    std::map<uint32_t, uint8_t> bad;
    std::string line;  // posted for DUT 0 (label 4), "" = no failure
  };
  const Case cases[] = {
      {9, {10, 20, 30}, {{30, 0x1}}, "Device FS Start block is bad on DUT 4."},
      {56, {10, 20, 30}, {{30, 0x1}}, ""},
      {43, {10, 20, 30}, {{30, 0x1}}, ""},
      // Padding 2: two bad blocks up to the device FS start pass, three fail.
      {9, {10, 12, 12}, {{3, 0x1}, {9, 0x2}, {11, 0x2}}, ""},
      {9,
       {10, 12, 12},
       {{3, 0x1}, {5, 0x1}, {8, 0x1}},
       "There are too many bad blocks before the FS start on the device need:2 blocks of padding on DUT4 \n"},
      {43,
       {10, 12, 12},
       {{3, 0x1}, {5, 0x1}, {8, 0x1}},
       "There are too many bad blocks before the FS start on the device need:2 blocks of padding on DUT4 \n"},
      // A bad device FS start block itself is charged to the padding.
      {43, {10, 12, 12}, {{3, 0x1}, {12, 0x1}}, ""},
      {43,
       {10, 12, 12},
       {{3, 0x1}, {5, 0x1}, {12, 0x1}},
       "There are too many bad blocks before the FS start on the device need:2 blocks of padding on DUT4 \n"},
      // 6280 counts every bad block of the socket, the EFS area's too.
      {56, {10, 12, 12}, {{3, 0x1}, {40, 0x1}}, ""},
      {56,
       {10, 12, 12},
       {{3, 0x1}, {40, 0x1}, {41, 0x1}},
       "Reserved block array too small, need:3 blocks on DUT4 \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scheme " << c.id << " " << c.line);
    SchemeBench b(Geometry::Tiny(), 40);
    EfsFeatures(b, c.efs);
    b.Build(c.id);
    b.SetBadBlocks(c.bad);
    EXPECT_FALSE(b.PowerUp().stop);
    const auto failures = testsupport::FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS);
    if (c.line.empty()) {
      EXPECT_TRUE(failures.empty());
      continue;
    }
    EXPECT_TRUE(Logged(b.host(), c.line)) << b.EventLog();
    ASSERT_TRUE(testsupport::OneFailureOn(failures, 0x1));
    EXPECT_EQ(failures[0].value, 1u);
  }
}

TEST(QualcommEfs, HostStopAtASocketTestBuildsNoMap) {
  SchemeBench b(Geometry::Tiny(), 40);
  EfsFeatures(b, {10, 20, 30});
  b.Build(9);
  b.PowerUp();
  EXPECT_EQ(b.Phys(1, 20), 30u);
  b.host().fail_policy = [](const sim::SocketFailure&) { return false; };
  b.SetBadBlocks({{30, 0x2}});
  EXPECT_TRUE(b.PowerUp().stop);
  EXPECT_EQ(b.Phys(1, 20), 30u);  // the last maps
}

// Code 10, image FS 20, device FS 21 (padding 11), bad 2 and 5: the gap's
// walk reaches the device FS start at image block 19.
TEST(QualcommEfs, SkipGapBlocksAtTheDeviceFsStartLeaveTheEraseList) {
  SchemeBench b(Geometry::Tiny(), 40);
  EfsFeatures(b, {10, 20, 21});
  b.Build(43);
  b.SetBadBlocks({{2, 0x1}, {5, 0x1}});
  ASSERT_FALSE(b.PowerUp().stop);
  ExpectMap(b, 0, 0, Cat(Cat({0, 1, 3, 4}, Seq(6, 15)), {kNone}));
  EXPECT_EQ(b.host().disabled[0], (std::set<uint32_t>{19}));
  EXPECT_EQ(b.Phys(0, 20), 21u);
  b.Program();
  // The gap's blocks are erased, not programmed.
  b.ExpectBlocksAt({{0, 9, 11}, {0, 20, 21}, {1, 9, 9}, {1, 20, 21}});
  b.ExpectBlocksBlank({{0, 12}, {0, 20}, {1, 10}, {1, 19}});
}

TEST(QualcommEfs, AWalkPastTheDeviceFailsTheSocket) {
  // Everything EFS from device block 50: image blocks 14.. have no place.
  SchemeBench b(Geometry::Tiny(), 40);
  EfsFeatures(b, {0, 0, 50});
  b.Build(9);
  b.SetBadBlocks({{52, 0x2}});
  EXPECT_TRUE(b.PowerUp().stop);  // no socket is left
  EXPECT_TRUE(Logged(b.host(), "EFS area runs past the device end on DUT4 \n"));
  EXPECT_TRUE(Logged(b.host(), "EFS area runs past the device end on DUT3 \n"));
  EXPECT_EQ(b.host().failures.size(), 4u);
  EXPECT_EQ(b.Phys(0, 13), 63u);
  EXPECT_EQ(b.Phys(0, 14), kNone);
  EXPECT_EQ(b.Phys(1, 12), 63u);
  EXPECT_EQ(b.Phys(1, 13), kNone);
  EXPECT_EQ(b.Phys(1, 39), kNone);
}

TEST(QualcommEfs, ParametersOutsideTheDeviceAreRefused) {
  struct Case {
    Efs efs;
    const char* msg;
  };
  const Case cases[] = {
      {{10, 31, 30}, "Device FS start is less than the Image FS start."},
      {{10, 20, 64}, "EFS: Device Start block 64 is beyond the device (64 blocks)."},
      {{31, 20, 30}, "EFS: Boot/Code Partition Size 31 exceeds the EFS: Device Start block 30."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msg);
    for (uint32_t id : {9u, 56u, 43u}) {
      SchemeBench b(Geometry::Tiny(), 40);
      EfsFeatures(b, c.efs);
      const sim::HostException e = ErrorOf([&] { b.Build(id); });
      EXPECT_EQ(e.code, 553u);
      EXPECT_EQ(e.msg, c.msg);
    }
  }
}

}  // namespace
