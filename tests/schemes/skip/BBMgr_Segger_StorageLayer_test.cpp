// Scheme 310 ("Skip with Segger StorageLayer") on the scheme bench: logical
// block 0 with the storage layer's codes in the spare area, every other
// block from the image with the on-chip ECC on.
#include <gtest/gtest.h>

#include "bbm/codec/SkipListCodes.h"
#include "schemes/skip/BBMgr_Segger_StorageLayer.h"
#include "sim/SimOS.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"

using bbmtest::Geometry;
using bbmtest::SchemeBench;
using testsupport::ErrorOf;

namespace {

// Spare bytes 8..15 of sector k as the placement table gives them: E0, E1
// the codes of the sector's first and second 256 bytes, img the image's
// spare area.
std::vector<uint8_t> SectorSpare(const uint8_t* main, const uint8_t* img, uint32_t k) {
  const uint32_t e0 = ecc::hamming::StorageLayerEcc256(main + 512 * k);
  const uint32_t e1 = ecc::hamming::StorageLayerEcc256(main + 512 * k + 256);
  const uint32_t o = 16 * k;
  return {uint8_t(e1), uint8_t(e1 >> 8),        img[o + 11], uint8_t((e1 >> 16) | 3), uint8_t(e0 >> 8),
          img[o + 12], uint8_t((e0 >> 16) | 3), uint8_t(e0)};
}

TEST(SeggerStorageLayer, Block0CarriesTheLayersCodes) {
  SchemeBench b(Geometry::ThisBuild(), 4);
  // Page 0: main zero, spare 0xFF but byte 11; page 1: the pattern with a
  // spare area of its own; page 2: all 0xFF.
  uint8_t* p0 = b.ImagePage(0, 0);
  std::fill(p0, p0 + 2048, 0x00);
  p0[2048 + 11] = 0x5A;
  uint8_t* p1 = b.ImagePage(0, 1);
  for (uint32_t i = 0; i < 64; ++i) p1[2048 + i] = uint8_t(0x40 + i);
  std::fill(b.ImagePage(0, 2), b.ImagePage(0, 2) + 2112, 0xFF);
  sim::os::clear_debug_output();
  b.Build(310);
  EXPECT_NE(sim::os::debug_output().find("BBMgr_Segger_StorageLayer: Ctor\n"), std::string::npos);
  b.SetBadBlocks(0, {1});
  b.SetBadBlocks(3, {2, 3});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  b.ExpectSkipPlacement();
  EXPECT_EQ(b.scheme()->QueryExpOnChipECCState(0), 0u);
  EXPECT_EQ(b.scheme()->QueryExpOnChipECCState(1), 15u);
  EXPECT_EQ(b.scheme()->QueryExpOnChipECCState(3), 15u);

  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE(d);
    b.ExpectPageBytes(d, 0, 0, 2048 + 8, {0xFF, 0xFF, 0x5A, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    for (uint32_t p : {0u, 1u}) {
      const uint8_t* img = b.ImagePage(0, p);
      std::vector<uint8_t> want(img, img + 2112);  // main and untouched spare bytes as the image
      for (uint32_t k = 0; k < 4; ++k) {
        const auto s = SectorSpare(img, img + 2048, k);
        std::copy(s.begin(), s.end(), want.begin() + 2048 + 16 * k + 8);
      }
      b.ExpectPageBytes(d, 0, p, 0, want);
    }
    b.ExpectPageBytes(d, 0, 2, 0, std::vector<uint8_t>(2112, 0xFF));  // codes of 0xFF data are 0xFF bytes
    b.ExpectPageIsImage(d, b.Phys(d, 1), 0, 1, 0);
    b.ExpectPageIsImage(d, b.Phys(d, 3), 63, 3, 63);
  }
  EXPECT_TRUE(b.Verify().empty());
  b.Destroy();
}

TEST(SeggerStorageLayer, Refusals) {
  const Geometry big{"4096+224 x8", 1024, 64, 4096, 224, 8, 20, 0};
  SchemeBench b4k(big);
  auto e = ErrorOf([&] { b4k.Build(310); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.msg, "Current only support 2048 bytes devices.");
  SchemeBench nomem;
  nomem.host().fail_alloc_at = 1;
  e = ErrorOf([&] { nomem.Build(310); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.msg, "Malloc is not successful.\n");
  const Geometry narrow{"2048+32 x8", 1024, 64, 2048, 32, 8, 20, 0};
  SchemeBench b32(narrow);
  EXPECT_EQ(ErrorOf([&] { b32.Build(310); }).msg,
            "Skip with Segger StorageLayer: the codes need 64 spare bytes.");
}

}  // namespace
