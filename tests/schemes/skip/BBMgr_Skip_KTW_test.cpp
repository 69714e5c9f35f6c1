// Scheme 84 ("Skip with KTW") on the scheme bench: the body skipped from the
// device start, the four header blocks down from the device end, and the
// header page rewritten per socket.
#include <gtest/gtest.h>

#include "bbm/codec/Hamming256Word.h"
#include "schemes/skip/BBMgr_Skip_KTW.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"

using bbmtest::Geometry;
using bbmtest::SchemeBench;
using testsupport::ErrorOf;

namespace {

void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
std::vector<uint8_t> Le32(uint32_t v) {
  return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

TEST(SkipKtw, HeaderBlocksGoDownFromTheDeviceEnd) {
  SchemeBench b(Geometry::ThisBuild(), 2);
  b.PadImage(4100);
  b.Build(84);
  EXPECT_EQ(b.scheme()->NumBlocksProgGet(), 4016u);
  EXPECT_EQ(b.scheme()->NumBlocksReadGet(), 4012u);
  b.SetBadBlocks(0, {4094});
  b.SetBadBlocks(1, {4095, 4093});
  ASSERT_FALSE(b.PowerUp().stop);
  const uint32_t want0[4] = {4091, 4092, 4093, 4095}, want1[4] = {4090, 4091, 4092, 4094};
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(b.Phys(0, 4012 + i), want0[i]);
    EXPECT_EQ(b.Phys(1, 4012 + i), want1[i]);
    EXPECT_EQ(b.Phys(2, 4012 + i), 4092 + i);
  }
  // The special-mark table: units 0 and 53 on an 8-bit device.
  ASSERT_TRUE(b.scheme()->HasSpecialBBmark());
  std::vector<uint16_t> want(56, 0);
  want[0] = want[53] = 3;
  want[54] = 15;
  const uint16_t* t = b.scheme()->GetSpecialBBmark();
  EXPECT_EQ(std::vector<uint16_t>(t, t + 56), want);
  b.Destroy();
}

// The header page of each socket: block field, count, the rising run of V
// and V[15] translated, the chunks' codes recomputed; the other pages of the
// header blocks and the body as in the image.
TEST(SkipKtw, HeaderPageRewrittenPerSocket) {
  SchemeBench b(Geometry::ThisBuild(), 10);
  b.Build(84);
  const uint32_t V[16] = {100, 200, 300, 50, 60, 70, 80, 90, 1, 2, 3, 4, 5, 6, 7, 4095};
  for (uint32_t h = 6; h < 10; ++h) {
    uint8_t* page = b.ImagePage(h, 0);
    PutLe32(page + 52, 10 + h);
    for (uint32_t j = 0; j < 16; ++j) PutLe32(page + BBMgr_Skip_KTW::VOffset(j), V[j]);
  }
  b.SetBadBlocks(0, {3, 11, 20, 150, 4090, 4095});
  b.SetBadBlocks(2, {5});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  // DUT0: the header blocks below its bad block 4095.
  const uint32_t phys0[4] = {4091, 4092, 4093, 4094}, phys2[4] = {4092, 4093, 4094, 4095};
  b.ExpectBlocksAt({{0, 0, 0}, {0, 3, 4}, {0, 5, 6}, {2, 5, 6}, {1, 5, 5}});
  for (uint32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const uint32_t h = 6 + i;
    // DUT0: field 52 = 10 + h moved past bad blocks 3 and 11 (and 20 for 18+).
    const uint32_t f52 = 10 + h + 2 + (10 + h + 2 >= 20 ? 1 : 0);
    std::vector<uint8_t> want(b.ImagePage(h, 0), b.ImagePage(h, 0) + 2112);
    PutLe32(&want[52], f52);
    PutLe32(&want[68], 6);
    // The rising run V[0..2] (V[3] = 50 ends it): 3, 11 and 20 lie below all
    // three, 150 below V[1] and V[2] only; V[3..14] stay.
    PutLe32(&want[BBMgr_Skip_KTW::VOffset(0)], 103);
    PutLe32(&want[BBMgr_Skip_KTW::VOffset(1)], 204);
    PutLe32(&want[BBMgr_Skip_KTW::VOffset(2)], 304);
    PutLe32(&want[BBMgr_Skip_KTW::VOffset(15)], 4094);
    for (int c = 0; c < 4; ++c) {
      const uint32_t x = ecc::hamming::Ecc256Words(&want[528 * c]);
      want[528 * c + 518] = uint8_t(x);
      want[528 * c + 519] = uint8_t(x >> 8);
      want[528 * c + 520] = uint8_t(x >> 16);
    }
    b.ExpectPageBytes(0, phys0[i], 0, 0, want);
    b.ExpectPageIsImage(0, phys0[i], 1, h, 1);
    // DUT2 (bad block 5 below field 52).
    b.ExpectPageBytes(2, phys2[i], 0, 52, Le32(10 + h + 1));
    b.ExpectPageBytes(2, phys2[i], 0, 68, Le32(1));
    // DUT1 without bad blocks: the values stay, the codes are its own.
    b.ExpectPageBytes(1, 4092 + i, 0, 52, Le32(10 + h));
  }
  EXPECT_TRUE(b.Verify().empty());
  b.Destroy();
}

TEST(SkipKtw, RefusesWideAndSmallPageDevices) {
  SchemeBench wide(Geometry::Wide16());
  auto e = ErrorOf([&] { wide.Build(84); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.msg, "device data width specified niether 16 nor 8!?");
  SchemeBench small(Geometry::Small512());
  e = ErrorOf([&] { small.Build(84); });
  EXPECT_EQ(e.code, 553u);
  SchemeBench nomem;
  nomem.host().fail_alloc_at = 2;
  e = ErrorOf([&] { nomem.Build(84); });
  EXPECT_EQ(e.msg, "Allocation of KTW Failed.");
}

}  // namespace
