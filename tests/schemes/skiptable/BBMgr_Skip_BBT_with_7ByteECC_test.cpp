// Scheme 305 ("Skip BBT With 7ByteECC") on the scheme bench: the boot pages
// and the bad-block list pages rewritten per socket with their BCH-4 codes,
// pages left as the image when nothing changes, the read-back through the
// boot page, and the sockets that fail at power-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bbm/codec/TableCodes.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"

using bbmtest::Geometry;
using bbmtest::kEveryDut;
using bbmtest::SchemeBench;
using testsupport::ErrorOf;
using testsupport::FailuresOf;
using testsupport::Logged;

namespace {

constexpr uint32_t kPages = 16;

std::vector<uint8_t> Code(const uint8_t* data, uint32_t len) {
  std::vector<uint8_t> c(7);
  ecc::table::Bch4Code7(data, len, c.data());
  return c;
}

// The image's boot mark and list signature, and one boot page already
// holding DUT2's values (logical 1 on block 1: page 16; blocks 2 and 3).
void MarkImage(SchemeBench& b) {
  for (uint32_t blk : {0u, 1u})
    for (uint32_t p = 0; p < kPages; ++p) b.ImagePage(blk, p)[512] = 0xC9;
  for (uint32_t blk : {2u, 3u}) {
    // The list's places erased, as the target's image leaves them.
    std::fill(b.ImagePage(blk, 0), b.ImagePage(blk, 0) + 512, 0xFF);
    std::fill(b.ImagePage(blk, 0) + 528, b.ImagePage(blk, 0) + 1040, 0xFF);
    b.ImagePage(blk, 0)[512] = 0xBB;
    b.ImagePage(blk, 0)[513] = 0xFF;
  }
  uint8_t* p = b.ImagePage(0, 0);
  p[514] = 16, p[515] = 0, p[516] = 0, p[517] = 2, p[518] = 3;
}

// Expected boot page of a socket whose logical blocks 1..3 are at p1..p3.
std::vector<uint8_t> Boot(SchemeBench& b, uint32_t blk, uint32_t page, uint32_t p1, uint32_t p2,
                          uint32_t p3) {
  const uint8_t* img = b.ImagePage(blk, page);
  std::vector<uint8_t> want(img, img + 2112);
  if (page < 8)
    for (int i = 0; i < 3; ++i) want[514 + uint32_t(i)] = uint8_t((p1 * kPages) >> (8 * i));
  want[517] = uint8_t(p2);
  want[518] = uint8_t(p3);
  if (!std::equal(want.begin() + 514, want.begin() + 519, img + 514)) {
    const auto c = Code(want.data(), 520);
    std::copy(c.begin(), c.end(), want.begin() + 520);
  }
  return want;
}

TEST(SkipBbt7ByteEcc, BootAndListPagesPerSocket) {
  SchemeBench b(Geometry::Tiny(64, kPages, 8), 8);
  MarkImage(b);
  b.Build(305);
  EXPECT_EQ(b.scheme()->NumBlocksProgGet(), 64u);
  b.SetBadBlocks(0, {1});
  b.SetBadBlocks(1, {5, 9});
  b.SetBadBlocks(3, {2, 40});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  // Where logical 0..3 went: DUT0 1 bad, DUT3 2 bad.
  const uint32_t at[4][4] = {{0, 2, 3, 4}, {0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 3, 4}};
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE(d);
    for (uint32_t blk : {0u, 1u})
      for (uint32_t p : {0u, 7u, 8u, 15u})
        b.ExpectPageBytes(d, at[d][blk], p, 0, Boot(b, blk, p, at[d][1], at[d][2], at[d][3]));
  }
  // DUT2's page 0 of block 0 was the image already, its code bytes too.
  b.ExpectPageIsImage(2, 0, 0, 0, 0);
  // The list page of DUT1: 05 00 09 00, the other copy's block, the code.
  for (uint32_t log : {2u, 3u}) {
    const uint8_t* img = b.ImagePage(log, 0);
    std::vector<uint8_t> want(img, img + 2112);
    want[0] = 5, want[1] = 0, want[2] = 9, want[3] = 0;
    want[514] = uint8_t(log == 2 ? 3 : 2);
    want[515] = 0;
    const auto c = Code(want.data(), 520);
    std::copy(c.begin(), c.end(), want.begin() + 520);
    b.ExpectPageBytes(1, log, 0, 0, want);
    b.ExpectPageIsImage(1, log, 1, log, 1);
  }
  b.ExpectBlocksAt({{1, 4, 4}, {1, 5, 6}, {1, 7, 8}, {0, 5, 6}, {3, 5, 6}}, bbmtest::Area::kMain);
  EXPECT_TRUE(b.Verify().empty());

  // Read back: the list block from byte 517 of the boot page; every socket
  // programmed.
  b.SetFeature("bad block detection", 2);
  for (int d = 0; d < 4; ++d) b.SetBadBlocks(d, {});
  auto r = b.PowerUp();
  ASSERT_TRUE(r.scheme_map);
  std::vector<uint8_t> want(64, 0);
  want[1] = 0x1, want[5] = 0x2, want[9] = 0x2, want[2] = 0x8, want[40] = 0x8;
  EXPECT_EQ(r.map, want);
  // A fresh device among programmed ones stops the job.
  b.SetDevicePage(2, 2, 0, bbmtest::Page(2112, 0xFF));
  const auto e = ErrorOf([&] { b.PowerUp(); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.msg, "Can not put new device and programmed device together!\n");
  EXPECT_TRUE(Logged(b.host(), "Can not put new device and programmed device together!\n"));
}

// Up to 512 entries (256 from byte 0, 256 from byte 528, each half with its
// code), read back the same way; more fail the socket, as does a list block
// the boot page cannot name.
TEST(SkipBbt7ByteEcc, LongListsAndHighListBlocks) {
  SchemeBench b(Geometry{"1k blocks", 1024, 4, 2048, 64, 8, 600, 0}, 8);
  MarkImage(b);
  b.Build(305);
  std::vector<uint32_t> three(300), many(520), low(254);
  for (uint32_t i = 0; i < 300; ++i) three[i] = 10 + i;
  for (uint32_t i = 0; i < 520; ++i) many[i] = 400 + i;
  for (uint32_t i = 0; i < 254; ++i) low[i] = 1 + i;
  b.SetBadBlocks(0, three);
  b.SetBadBlocks(1, many);
  b.SetBadBlocks(2, low);
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_TRUE(Logged(b.host(), "More than 512 bad blocks for the bad block list on DUT3 \n"));
  EXPECT_TRUE(Logged(b.host(), "Bad block list on block 256, beyond the boot page's 255, on DUT2 \n"));
  const auto f = FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS);
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].mask | f[1].mask, 0x6);
  b.Program();
  const bbmtest::Page* list = b.DevicePage(0, 2, 0);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ((*list)[510], uint8_t(265 & 0xFF));  // entry 255: block 265
  EXPECT_EQ((*list)[528], uint8_t(266 & 0xFF));  // entry 256: block 266
  EXPECT_EQ((*list)[528 + 2 * 43], uint8_t(309 & 0xFF));
  EXPECT_EQ((*list)[528 + 2 * 44], b.ImagePage(2, 0)[528 + 2 * 44]);  // behind the last entry: the image's
  EXPECT_EQ(std::vector<uint8_t>(list->begin() + 520, list->begin() + 527), Code(list->data(), 520));
  EXPECT_EQ(std::vector<uint8_t>(list->begin() + 1041, list->begin() + 1048), Code(list->data() + 528, 512));

  b.SetFeature("bad block detection", 2);
  b.SetActiveDuts(0x1);
  b.SetBadBlocks(0, {});
  const auto r = b.PowerUp();
  ASSERT_TRUE(r.scheme_map);
  uint32_t marked = 0;
  for (uint32_t blk = 0; blk < 1024; ++blk) marked += r.map[blk] & 1;
  EXPECT_EQ(marked, 300u);
  EXPECT_EQ(r.map[309], 0x1);
}

TEST(SkipBbt7ByteEcc, RefusesOtherDevices) {
  SchemeBench wide(Geometry::Wide16());
  EXPECT_EQ(ErrorOf([&] { wide.Build(305); }).msg, "Current only support 8 bit device.");
  SchemeBench big(Geometry{"2k+128", 64, 4, 2048, 128, 8, 8, 0});
  EXPECT_EQ(ErrorOf([&] { big.Build(305); }).msg, "Current only support 2048+64 8bit.");
}

}  // namespace
