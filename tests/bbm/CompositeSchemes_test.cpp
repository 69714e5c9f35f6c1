// The composite schemes 279 (v2.1 partitions with a FlashFX 4.1 region) and
// 236 (a Monahans front area with a FlashFX 4.1 area) on the scheme bench:
// both built through the registry with their two parts in the static pool,
// the block ranges each part serves, the bad blocks each part hears of, the
// marker on the block-map pages, the refused jobs; the part builder's own
// errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/SchemeParts.h"
#include "schemes/ftl/BBMgr_QualcommMPF_21_FlashFX_Pro_4.h"
#include "schemes/vendor/BBMgr_Monahans_FX41_MIX.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"

using bbmtest::Geometry;
using bbmtest::SchemeBench;
using testsupport::ErrorOf;
using testsupport::Logged;

namespace {

const std::vector<uint8_t> kMarker = {0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB};

// Three v2.1 partitions, the last (the FlashFX region) from block F.
void QmpJob(SchemeBench& b, uint32_t F, uint32_t offsetBytes = 0) {
  const uint32_t rows[3][3] = {{0, 99, 10}, {100, F - 1, 10}, {F, 4095, 0}};
  b.SetFeature("QMP Max Partitions", 3);
  b.SetFeature("QMP Data Offset", offsetBytes);
  for (int i = 0; i < 3; ++i) {
    const std::string p = "QMP Partition " + std::to_string(i) + " ";
    b.SetFeature(p + "Start", rows[i][0]);
    b.SetFeature(p + "End", rows[i][1]);
    b.SetFeature(p + "Length", rows[i][2]);
  }
}

}  // namespace

// F = 1000 on a 4096-block device: part 2 has 3096 blocks (72 reserve,
// 3024 data), so composite blocks 1000 .. 4023 are its data and 4024, 4025
// its block-map copies.  DUT 1's bad block 1500 goes to part 2 as its 500.
TEST(CompositeQmpFx4, RegionsPartsAndMarker) {
  SchemeBench b;
  b.PadImage(4096);
  QmpJob(b, 1000);
  b.Build(279);
  auto* c = b.as<BBMgr_QualcommMPF_21_FX4>();
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(Logged(b.host(), "Bad blocking scheme = Qualcomm Multiple Partition v2.1"));
  EXPECT_TRUE(Logged(b.host(), "Bad blocking scheme = Datalight FlashFX Pro 4.1"));
  EXPECT_TRUE(Logged(b.host(), "m_FXstartBlock= #1000 \n"));
  EXPECT_EQ(c->m_pFXScheme->m_dev_blocks, 3096u);
  EXPECT_EQ(c->m_pFXScheme->NumBlocksProgGet(), 3026u);
  EXPECT_EQ(c->NumBlocksProgGet(), 4026u);
  b.SetBadBlocks(1, {1500});
  b.SetBadBlocks(2, {50});
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_EQ(c->m_pQMPScheme->m_bad_blk_listed[1], 0u);
  ASSERT_EQ(c->m_pFXScheme->m_bad_blk_listed[1], 1u);
  EXPECT_EQ(c->m_pFXScheme->m_bad_blk_list[1][0].block, 500u);
  EXPECT_EQ(c->m_pQMPScheme->m_bad_blk_listed[2], 1u);
  EXPECT_EQ(c->m_pFXScheme->m_bad_blk_listed[2], 0u);

  uint32_t p2[4];
  c->m_pFXScheme->BlockNumTranslate(500, p2);
  EXPECT_EQ(b.Phys(1, 1500), p2[1] + 1000);
  EXPECT_GE(b.Phys(1, 1500), 4024u);  // a reserve block of the region
  EXPECT_EQ(b.Phys(0, 1000), 1000u);
  EXPECT_EQ(b.Phys(0, 4023), 4023u);
  uint32_t p1[4];
  c->m_pQMPScheme->BlockNumTranslate(50, p1);
  EXPECT_EQ(b.Phys(2, 50), p1[2]);
  c->m_pFXScheme->BlockNumTranslate(3024, p2);
  const uint32_t bmp0 = b.Phys(0, 4024);
  EXPECT_EQ(bmp0, p2[0] + 1000);
  EXPECT_EQ(ErrorOf([&] { b.Phys(0, 4096); }).msg, "BlockNumTranslate() blk over range!");

  b.Program();
  // The block-map page: part 2's with the marker over spare bytes 0-7.
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE(d);
    const uint32_t bmp = b.Phys(d, 4024);
    ASSERT_NE(b.DevicePage(d, bmp, 0), nullptr);
    b.ExpectPageBytes(d, bmp, 0, 0, {0xDB, 0xC0, 0x95, 0x77});
    b.ExpectPageBytes(d, bmp, 0, 2048, kMarker);
    b.ExpectPageBytes(d, b.Phys(d, 4025), 0, 2048, kMarker);
  }
  b.ExpectPageIsImage(0, 5, 0, 5, 0);
  b.Destroy();  // the composite and both parts leave the pool
}

// A data offset of one block: composite block 1000 still belongs to part 1,
// 1001 is part 2's logical block 0.
TEST(CompositeQmpFx4, DataOffsetMovesTheRegionsData) {
  SchemeBench b;
  b.PadImage(4096);
  QmpJob(b, 1000, 2112 * 64);
  b.Build(279);
  auto* c = b.as<BBMgr_QualcommMPF_21_FX4>();
  EXPECT_EQ(c->m_DataOffsetBlks, 1u);
  b.SetBadBlocks(3, {1000});
  ASSERT_FALSE(b.PowerUp().stop);
  uint32_t p1[4], p2[4];
  c->m_pQMPScheme->BlockNumTranslate(1000, p1);
  EXPECT_EQ(b.Phys(0, 1000), p1[0]);
  c->m_pFXScheme->BlockNumTranslate(0, p2);
  EXPECT_EQ(b.Phys(3, 1001), p2[3] + 1000);
  EXPECT_NE(b.Phys(3, 1001), 1000u);
  EXPECT_EQ(b.Phys(0, 1001), 1000u);
}

// The region start is checked before part 2 is built.
TEST(CompositeQmpFx4, RefusedJobs) {
  struct Case {
    uint32_t F, img, offset;
    Geometry g;
    const char* msg;
  };
  // clang-format off
  const Case cases[] = {
      {4096, 4096, 0, Geometry::ThisBuild(),
       "QMP Partition 2 Start = 4096 (with the data offset) lies beyond the device or the image"},
      {1000, 1000, 0, Geometry::ThisBuild(),
       "QMP Partition 2 Start = 1000 (with the data offset) lies beyond the device or the image"},
      {1000, 1001, 2 * 2112 * 64, Geometry::ThisBuild(),
       "QMP Partition 2 Start = 1000 (with the data offset) lies beyond the device or the image"},
      {1000, 4096, 0, Geometry::Small512(), "Only 2048 page devices supportted by this BBM now"},
  };
  // clang-format on
  for (const Case& k : cases) {
    SchemeBench b(k.g);
    b.PadImage(k.img);
    QmpJob(b, k.F, k.offset);
    const auto e = ErrorOf([&] { b.Build(279); });
    EXPECT_EQ(e.code, 553u) << k.msg;
    EXPECT_EQ(e.msg, k.msg);
  }
}

// M = 6 and R = 16: the FlashFX part has 4074 blocks; composite block 6 is
// its block 0; blocks 4080 and above are the front part's pool.
TEST(CompositeMonahansFx41, AreasPartsAndMarker) {
  SchemeBench b;
  b.SetFeature("MON: Number of Reserved blocks", 16);
  b.SetFeature("Spare area", 1);
  b.PadImage(4096);
  b.Build(236);
  auto* c = b.as<BBMgr_Monahans_FX41_MIX>();
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(Logged(b.host(), "Bad blocking scheme = Monahans BBM"));
  EXPECT_TRUE(Logged(b.host(), "Bad blocking scheme = Datalight FlashFX Pro 4.1"));
  EXPECT_TRUE(
      Logged(b.host(),
             "Monahans Managed Area takes #6 blocks(in the front of the chip) and reserved #16 blocks for "
             "BB(at the end of the chip)\n"));
  EXPECT_EQ(c->m_pFX41BBM->m_dev_blocks, 4074u);
  const uint32_t F = c->m_pFX41BBM->NumBlocksProgGet();
  EXPECT_EQ(c->NumBlocksProgGet(), 6 + F);
  b.SetBadBlocks(2, {100});
  ASSERT_FALSE(b.PowerUp().stop);
  // Both parts list the FlashFX area's bad block, the FlashFX part as its 94.
  ASSERT_EQ(c->m_pMonahansBBM->m_bad_blk_listed[2], 1u);
  EXPECT_EQ(c->m_pMonahansBBM->m_bad_blk_list[2][0].block, 100u);
  ASSERT_EQ(c->m_pFX41BBM->m_bad_blk_listed[2], 1u);
  EXPECT_EQ(c->m_pFX41BBM->m_bad_blk_list[2][0].block, 94u);
  uint32_t p[4];
  c->m_pFX41BBM->BlockNumTranslate(94, p);
  EXPECT_EQ(b.Phys(2, 100), p[2] + 6);
  EXPECT_EQ(b.Phys(0, 6), 6u);
  EXPECT_EQ(ErrorOf([&] { b.Phys(0, 4080); }).msg, "BlockNumTranslate() blk over range!");
  EXPECT_EQ(c->QueryExpOnChipECCState(5), 0u);
  EXPECT_EQ(c->QueryExpOnChipECCState(6), 15u);

  b.Program();
  const uint32_t last = 6 + F - 1;
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE(d);
    b.ExpectPageBytes(d, b.Phys(d, last - 1), 0, 2048, kMarker);
    b.ExpectPageBytes(d, b.Phys(d, last), 0, 2048, kMarker);
    b.ExpectPageBytes(d, b.Phys(d, last), 0, 0, {0xDB, 0xC0, 0x95, 0x77});
  }
  b.Destroy();
}

// The front part's pool moved under the FlashFX area's image data (blocks
// 16..19 of a 24-block image): a bad front block fails its socket, a bad
// block of the FlashFX area, which the front part does not translate, fails
// none.
TEST(CompositeMonahansFx41, MovedFrontPoolFailsOnlyForFrontBlocks) {
  SchemeBench b;
  b.SetImageBlocks(24);
  b.SetFeature("MON: Number of Reserved blocks", 4);
  b.SetFeature("MON: Next Block of Reserved Area", 20);
  b.Build(236);
  b.SetBadBlocks(1, {3});
  b.SetBadBlocks(2, {8});
  ASSERT_FALSE(b.PowerUp().stop);
  ASSERT_TRUE(testsupport::OneFailureOn(b.host(), AlgorithmTypes::DEV_OP_ACCESS, 1u << 1));
  EXPECT_TRUE(
      Logged(b.host(), "Bad block 3 on Skt3 would be replaced by block 19, which holds image data \n"));
}

TEST(CompositeMonahansFx41, DefaultsAndRefusedJobs) {
  // Without the composite's features M = 6, R = 5; the front part still
  // needs its own reserve size.
  SchemeBench d;
  d.PadImage(4096);
  const auto e = ErrorOf([&] { d.Build(236); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_TRUE(
      Logged(d.host(),
             "Monahans Managed Area takes #6 blocks(in the front of the chip) and reserved #5 blocks for "
             "BB(at the end of the chip)\n"));
  struct Case {
    uint32_t M, R, img;
    Geometry g;
    const char* msg;
  };
  const char* const noArea =
      "'MONFX41_MIX: Monahans blocks' and the reserved blocks leave no FlashFX area on the device or in the "
      "image";
  const Case cases[] = {
      {4000, 96, 4096, Geometry::ThisBuild(), noArea},
      {6, 16, 22, Geometry::ThisBuild(), noArea},
      {6, 16, 4096, Geometry::Small512(), "Only 2048 page devices supportted by this BBM now"},
  };
  for (const Case& k : cases) {
    SchemeBench b(k.g);
    b.PadImage(k.img);
    b.SetFeature("MONFX41_MIX: Monahans blocks", k.M);
    b.SetFeature("MON: Number of Reserved blocks", k.R);
    const auto x = ErrorOf([&] { b.Build(236); });
    EXPECT_EQ(x.code, 553u) << k.msg;
    EXPECT_EQ(x.msg, k.msg);
  }
}

// The part builder: an id not registered, named with two blanks before ID,
// an error of the composite that asked (here scheme 1).
TEST(SchemeParts, UnknownIdAndMarkerIntoACopy) {
  SchemeBench b;
  BadBlockMgr::BB_SCHEME_PARAMS p = b.params();
  p.flashapi_p = &b.host();
  const BadBlockMgr& whole = *b.Build(1);
  const auto e = ErrorOf([&] { parts::Construct(whole, &p, 0xAB); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.msg, "Unsupported  ID=0xAB");
  EXPECT_EQ(e.file, "BBMgr_Skip");

  // A page handed out from the image window is marked in a copy.
  std::vector<uint8_t> window(2 * 2112, 0x11), own0(2112), own1(2112), own2(2112), own3(2112);
  ImagePageInfo info{};
  info.beg_data_p = window.data();
  info.end_data_p = window.data() + window.size() - 1;
  uint8_t* own[4] = {own0.data(), own1.data(), own2.data(), own3.data()};
  uint8_t* bufs[4] = {window.data() + 2112, nullptr, nullptr, nullptr};
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DM_IMAGE_PAGE;
  parts::PutBmpMarker(mode, bufs, info, own, 2048, 2112);
  EXPECT_EQ(mode, BadBlockMgr::DM_SOCKET_BUFFERS);
  EXPECT_EQ(window, std::vector<uint8_t>(2 * 2112, 0x11));
  for (int s = 0; s < 4; ++s) {
    ASSERT_EQ(bufs[s], own[s]);
    EXPECT_EQ(std::vector<uint8_t>(own[s] + 2048, own[s] + 2056), kMarker);
    EXPECT_EQ(own[s][0], 0x11);
  }
}
