#include <gtest/gtest.h>

#include "tests/algorithm/StdNandFixture.h"
#include "tests/algorithm/TestScheme.h"

// Low byte AND at spare bytes 0 and 5: bad only when both differ from 0xFF.
TEST_F(StdNandTest, SpecialMarkTableCombinesSpareBytes) {
  UseTestScheme(host.features);
  TestScheme().special = {SPECIAL_BBMARK_LOW_AND, 0, 0, 0, 0, SPECIAL_BBMARK_LOW_AND, SPECIAL_BBMARK_END};
  chip(0).mark_bad(11, 0, 0, 0x00);  // one byte only: good
  chip(1).mark_bad(11, 0, 0, 0x00);
  chip(1).mark_bad(11, 0, 5, 0x12);  // both: bad
  chip(2).mark_bad(12, 0, 5, 0x00);  // second only: good
  LoadAndInit();
  alg->PowerUp();
  EXPECT_EQ(alg->PowerUpMap()[11], 0x2);
  EXPECT_EQ(alg->PowerUpMap()[12], 0x0);
}

TEST_F(StdNandTest, OrTableWithSpecialFlagCountsOnlyActiveSockets) {
  UseTestScheme(host.features);
  TestScheme().special = {SPECIAL_BBMARK_LOW_OR, SPECIAL_BBMARK_NONE, SPECIAL_BBMARK_LOW_OR,
                          SPECIAL_BBMARK_END};
  host.features["Bad Block Flag Type"] = 1;
  host.features["Special BB flag"] = 0x5A;  // a unit equal to the flag is bad
  chip(1).mark_bad(30, 0, 0, 0x5A);
  chip(2).mark_bad(31, 0, 2, 0x5A);
  chip(3).mark_bad(30, 0, 0, 0x5A);
  host.set_active_duts(0x7);
  LoadAndInit();
  alg->PowerUp();
  EXPECT_EQ(alg->PowerUpMap()[30], 0x2);
  EXPECT_EQ(alg->PowerUpMap()[31], 0x4);
  EXPECT_EQ(alg->PowerUpMap()[32], 0x0);
}

TEST_F(StdNandTest, MarkPagesFollowTheDeviceFlags) {
  LoadAndInit();
  EXPECT_EQ(alg->GetBBMarkPages(0), 1);  // this device: page 0 only
  EXPECT_EQ(alg->GetRealBBMarkPage(0, 0), 0);
  EXPECT_EQ(alg->GetRealBBMarkPage(0, 7), 7);
}

TEST_F(StdNandTest, ZeroFillAndCorvestaMarksProgramOnlyBadSockets) {
  chip(1).mark_bad(40);
  LoadAndInit();
  alg->PowerUp();
  alg->FillBadBlock();
  EXPECT_EQ(chip(1).raw_page(Row(40, 1))[0], 0x00);
  EXPECT_FALSE(chip(0).is_programmed(Row(40, 0)));
  alg->MarkBadBlock();
  const std::vector<uint8_t> p = chip(1).raw_page(Row(40, 63));
  EXPECT_EQ(p[2053], 0x00);
  EXPECT_EQ(p[2101], 0x00);
  EXPECT_EQ(p[2052], 0xFF);
  EXPECT_FALSE(chip(2).is_programmed(Row(40, 63)));
}
