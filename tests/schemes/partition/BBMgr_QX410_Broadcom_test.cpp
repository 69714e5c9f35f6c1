// Scheme 86: partitions in the blocks of an XOR-exchanged address window.
#include "schemes/partition/BBMgr_QX410_Broadcom.h"

#include <gtest/gtest.h>

#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"

using bbmtest::Geometry;
using bbmtest::SchemeBench;
using testsupport::ErrorOf;
using testsupport::Logged;

namespace {

// 1024 blocks of 64 pages of 2048 bytes: 0x08000000 bytes.
Geometry Device(uint32_t blocks, uint32_t pages = 64) {
  return Geometry{"x8 2048+64", blocks, pages, 2048, 64, 8, 20, 0};
}

uint32_t Expected(uint32_t window, uint32_t offset) {
  // Window and device blocks differ only by the start offset and an XOR of the byte address.
  // Window 0 with offset 0x18000000 gives 0x18000000 ^ 0x1FC00000 = 0x07C00000, which divided by
  // 0x20000 is device block 992.
  return ((window * 0x20000u + offset) ^ 0x1FC00000u) / 0x20000u;
}

TEST(BroadcomXor, StartOffsetAndConversionByDeviceSize) {
  struct Case {
    uint32_t blocks, offset;
  };
  // Each offset plus its device size is 0x20000000, so the device fills the top of the window:
  // 0x18000000 + 0x08000000 for 1024 blocks, and 0 for 4096.
  for (const Case& c : {Case{1024, 0x18000000u}, Case{2048, 0x10000000u}, Case{4096, 0}}) {
    SCOPED_TRACE(c.blocks);
    SchemeBench b(Device(c.blocks));
    b.SetPartitions({{0, c.blocks - 1, c.blocks - 20}});
    b.Build(86);
    auto* x = b.as<BBMgr_QX410_Broadcom>();
    EXPECT_EQ(x->m_dwStartOffset, c.offset);
    b.PowerUp();
    // The lowest XOR bit is 4 MiB, or 32 blocks, so 31 and 32 straddle a jump; c.blocks - 21 is
    // the last data block.
    for (uint32_t l : {0u, 1u, 31u, 32u, 500u, c.blocks - 21})
      EXPECT_EQ(b.Phys(0, l), Expected(l, c.offset)) << l;
  }
  SchemeBench b(Device(1024));
  b.SetPartitions({{0, 1023, 1000}});
  b.Build(86);
  auto* x = b.as<BBMgr_QX410_Broadcom>();
  EXPECT_EQ(x->DeviceToWindow(0), 992u);
  EXPECT_EQ(x->WindowToDevice(992), 0u);
  b.PowerUp();
  EXPECT_EQ(b.Phys(1, 31), 1023u);
  EXPECT_EQ(b.Phys(1, 32), 960u);  // consecutive windows, distant device blocks
}

TEST(BroadcomXor, BadBlocksCountWhereTheirWindowBlockLies) {
  SchemeBench b(Device(1024));
  b.SetPartitions({{0, 511, 511}, {512, 1023, 511}});
  b.Build(86);
  // DUT 1: device blocks 1 and 2 are window blocks 993 and 994 (partition
  // 2); DUT 2: device block 992 is window block 0 (partition 1).
  b.SetBadBlocks({{1, 0x2}, {2, 0x2}, {992, 0x4}});
  b.PowerUp();
  // Each partition has one reserve block. Socket 1, logged as DUT3, loses two in the second
  // partition and fails; socket 2 loses one in the first and still fits.
  EXPECT_TRUE(Logged(b.host(), "Not enough blocks in partition 1 on DUT3 \n")) << b.EventLog();
  EXPECT_FALSE(Logged(b.host(), "Not enough blocks in partition 0 on DUT3 \n"));
  ASSERT_TRUE(testsupport::OneFailureOn(b.host().failures, 0x2));
  EXPECT_EQ(b.Phys(2, 0), Expected(1, 0x18000000u));  // window 0 passed over
  EXPECT_EQ(b.Phys(2, 510), Expected(511, 0x18000000u));
  EXPECT_EQ(b.Phys(1, 992), Expected(992, 0x18000000u));
  // Windows 993 and 994 are both bad here, so logical 993 moves on two.
  EXPECT_EQ(b.Phys(1, 993), Expected(995, 0x18000000u));
  EXPECT_EQ(b.Phys(0, 0), 992u);
  b.Program();
  b.ExpectBlocksAt({{2, 0, Expected(1, 0x18000000u)}, {0, 0, 992}, {0, 10, Expected(10, 0x18000000u)}});
}

TEST(BroadcomXor, GeometriesTheWindowCannotHoldAreRefused) {
  struct Case {
    Geometry g;
    const char* msg;
  };
  // 48 pages of 2048 bytes make a 98304-byte block, which is not a power of two.
  const Case cases[] = {
      {Device(1024, 48), "BroadCom XOR Remapping needs a block size of a power of two up to 4 MiB."},
      {Device(512), "BroadCom XOR Remapping: window block 0 is outside the device (512 blocks)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msg);
    SchemeBench b(c.g);
    b.SetPartitions({{0, 99, 90}});
    const sim::HostException e = ErrorOf([&] { b.Build(86); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.msg, c.msg);
  }
}

}  // namespace
