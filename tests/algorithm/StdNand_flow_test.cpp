#include <gtest/gtest.h>

#include "algorithm/StdNand.h"
#include "tests/algorithm/StdNandFixture.h"

// A whole job with scheme 1: handshake, Initialize, PowerUp, IDCheck,
// Erase, PowerDown and signal 4; the chips end erased with their factory
// marks kept.
TEST_F(StdNandTest, WholeJobErasesGoodBlocksAndKeepsFactoryMarks) {
  chip(0).mark_bad(7);
  chip(2).mark_bad(100);
  chip(2).mark_bad(4095);
  for (int d = 0; d < 4; ++d) {
    Dirty(d, 7);
    Dirty(d, 100);
    Dirty(d, 2000);
  }
  LoadAndInit();
  EXPECT_TRUE(Logged("Bad blocking scheme = Skip Bad Blocks"));
  // Erase list: a few blocks of the image area; the blocks beyond the
  // scheme's 4016 are always erased.
  for (uint32_t b = 0; b < 4016; ++b)
    if (b != 7 && b != 100 && b != 2000 && b > 15) host.disabled[0].insert(b);
  for (int d = 0; d < 4; ++d) {
    Dirty(d, 12);
    Dirty(d, 3000);
    Dirty(d, 4050);
  }
  alg->PowerUp();
  EXPECT_EQ(alg->PowerUpMap()[7], 0x1);
  EXPECT_EQ(alg->PowerUpMap()[100], 0x4);
  EXPECT_EQ(alg->PowerUpMap()[4095], 0x4);
  EXPECT_EQ(view->AlgoTypeGet(), AlgorithmTypes::ALGO_TYPE_PAGED_FLASH);
  FlashAlg* fa = static_cast<FlashAlg*>(view);
  EXPECT_EQ(fa->IDCheck(), 1);
  EXPECT_EQ(fa->Erase(), AlgorithmTypes::ALG_RESULT_OK);
  alg->PowerDown();
  EXPECT_TRUE(host.failures.empty());
  ASSERT_TRUE(prog.Unload());
  EXPECT_EQ(LM_Phapi::PoolLiveBlocks(), 0u);
  EXPECT_EQ(host.live_allocations(), 0u);

  for (int d = 0; d < 4; ++d) {
    EXPECT_EQ(chip(d).stats.addressing_faults, 0u);
    EXPECT_FALSE(chip(d).is_programmed(Row(2000, 3))) << "DUT " << d;
    EXPECT_FALSE(chip(d).is_programmed(Row(12, 3))) << "DUT " << d;
    EXPECT_FALSE(chip(d).is_programmed(Row(4050, 3))) << "DUT " << d;
    EXPECT_TRUE(chip(d).is_programmed(Row(3000, 3))) << "DUT " << d;  // not in the erase list
  }
  // Factory bad blocks are left alone on their socket, erased elsewhere.
  EXPECT_TRUE(chip(0).is_programmed(Row(7, 3)));
  EXPECT_EQ(chip(0).raw_page(Row(7))[2048], 0x00);
  EXPECT_FALSE(chip(1).is_programmed(Row(7, 3)));
  EXPECT_TRUE(chip(2).is_programmed(Row(100, 3)));
  EXPECT_EQ(chip(2).raw_page(Row(4095))[2048], 0x00);
  EXPECT_FALSE(chip(3).is_programmed(Row(100, 3)));
}
