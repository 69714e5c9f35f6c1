// Scheme 261: the boot loader's first page carries the socket's block
// numbers and the SmartMedia ECC of its 256-byte chunks.
#include "schemes/partition/BBMgr_Skip_ECC_BL.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"

using bbmtest::Geometry;
using bbmtest::SchemeBench;
using testsupport::ErrorOf;

namespace {

// The SmartMedia code as the format defines it: a byte table of the
// parity (bit 6) and six column parities, line parities from the indices of
// the bytes of odd parity.
void ReferenceEcc(const uint8_t* d, uint8_t out[3]) {
  uint8_t t[256];
  for (int x = 0; x < 256; ++x) {
    uint8_t v = 0;
    // Every set bit flips the parity flag 0x40 and one half of each column pair: 0x01 or 0x02,
    // 0x04 or 0x08, 0x10 or 0x20. For x = 0x01 that gives 0x55.
    for (int b = 0; b < 8; ++b)
      if (x & (1 << b))
        v ^= uint8_t(0x40 | (b % 2 == 0 ? 0x01 : 0x02) | (b & 2 ? 0x08 : 0x04) | (b & 4 ? 0x20 : 0x10));
    t[x] = v;
  }
  uint8_t c = 0, l1 = 0, l0 = 0;
  for (int i = 0; i < 256; ++i) {
    const uint8_t v = t[d[i]];
    c ^= v & 0x3F;
    // Only bytes of odd parity count towards the line parities, one collecting their indices and
    // the other the complements.
    if (v & 0x40) {
      l1 ^= uint8_t(i);
      l0 ^= uint8_t(~i);
    }
  }
  uint8_t o1 = 0, o2 = 0;
  // The line parities are interleaved bit by bit, l1 before l0, with index bits 7..4 in the first
  // byte and 3..0 in the second.
  for (int k = 7; k >= 4; --k) o1 = uint8_t(o1 << 2 | ((l1 >> k) & 1) << 1 | ((l0 >> k) & 1));
  for (int k = 3; k >= 0; --k) o2 = uint8_t(o2 << 2 | ((l1 >> k) & 1) << 1 | ((l0 >> k) & 1));
  // The inversion makes an erased chunk's code FF FF FF, the same as erased spare bytes.
  out[0] = uint8_t(~o1);
  out[1] = uint8_t(~o2);
  out[2] = uint8_t(((~unsigned(c)) << 2) | 3u);
}

std::vector<uint8_t> Ecc(const std::vector<uint8_t>& d) {
  std::vector<uint8_t> o(3);
  BBMgr_Skip_ECC_BL::SmartMediaEcc21(d.data(), &o[0], &o[1], &o[2]);
  return o;
}

TEST(SmartMediaEcc21, KnownAnswersAndTheFormatsModel) {
  EXPECT_EQ(Ecc(std::vector<uint8_t>(256, 0xFF)), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF}));
  // Bytes 0x00 and 0xFF both have even parity and no column parity, so both chunks give the same
  // code.
  EXPECT_EQ(Ecc(std::vector<uint8_t>(256, 0x00)), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF}));
  std::vector<uint8_t> one(256, 0);
  one[0] = 0x01;
  // The odd byte is at index 0: l1 is 0 and l0 is 0xFF, which interleave to 0x55 and invert to
  // 0xAA. The column value 0x15 inverts, shifts left by two and gains the two fixed low bits to
  // give 0xAB.
  EXPECT_EQ(Ecc(one), (std::vector<uint8_t>{0xAA, 0xAA, 0xAB}));
  // A fixed seed keeps the random chunks the same on each run.
  std::mt19937 rng(261);
  for (int n = 0; n < 20; ++n) {
    std::vector<uint8_t> d(256);
    for (auto& x : d) x = uint8_t(rng());
    uint8_t want[3];
    ReferenceEcc(d.data(), want);
    ASSERT_EQ(Ecc(d), (std::vector<uint8_t>{want[0], want[1], want[2]})) << n;
  }
}

TEST(SkipEccBl, BootPageCarriesTheSocketsBlocksAndChunkCodes) {
  SchemeBench b(Geometry::ThisBuild(), 40);
  b.SetPartitions({{0, 4095, 4000}});
  b.Build(261);
  b.SetBadBlocks({{3, 0x2}});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  for (int dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE(dut);
    const bbmtest::Page* p = b.DevicePage(dut, 0, 0);
    ASSERT_NE(p, nullptr);
    std::vector<uint8_t> header;
    // The header lists where logical blocks 1 to 32 lie on this socket. With block 3 bad on socket
    // 1, its entries run 1, 2, 4 up to 33.
    for (uint32_t l = 1; l <= 32; ++l) header.push_back(uint8_t(dut == 1 && l >= 3 ? l + 1 : l));
    EXPECT_EQ(std::vector<uint8_t>(p->begin() + 8, p->begin() + 40), header);
    // The rest of the main area is the image's.
    const uint8_t* img = b.ImagePage(0, 0);
    EXPECT_TRUE(std::equal(img, img + 8, p->begin()));
    EXPECT_TRUE(std::equal(img + 40, img + 2048, p->begin() + 40));
    for (uint32_t j = 0; j < 8; ++j) {
      uint8_t want[3];
      // The reference runs over the page read back, header included, so chunk 0's code must be
      // computed after the socket's block numbers are put in; a code taken from the image alone
      // would differ.
      ReferenceEcc(p->data() + 256 * j, want);
      // In the spare area the first two code bytes are swapped, and a 0xFF fills each group of
      // four.
      EXPECT_EQ((*p)[2048 + 4 * j], want[1]) << j;
      EXPECT_EQ((*p)[2048 + 4 * j + 1], want[0]) << j;
      EXPECT_EQ((*p)[2048 + 4 * j + 2], want[2]) << j;
      EXPECT_EQ((*p)[2048 + 4 * j + 3], 0xFF) << j;
    }
    for (uint32_t k = 32; k < 64; ++k) EXPECT_EQ((*p)[2048 + k], 0xFF) << k;
    b.ExpectPageIsImage(dut, 0, 1, 0, 1);
  }
  EXPECT_TRUE(b.Verify().empty());
}

TEST(SkipEccBl, BeforeTheFirstScanTheHeaderIsErased) {
  SchemeBench b(Geometry::ThisBuild(), 2);
  b.SetPartitions({{0, 4095, 4000}});
  b.Build(261);
  ImagePageInfo info{};
  info.beg_data_p = b.image().data();
  // The end pointer is inclusive, hence the - 1.
  info.end_data_p = b.image().data() + b.image().size() - 1;
  info.num_sectors = 2;
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DM_IMAGE_PAGE;
  uint8_t* bufs[4] = {};
  // No power-up has run, so no block numbers exist yet. The mode goes in as an image page and
  // comes back as socket buffers, because the scheme supplies its own data for this page.
  b.scheme()->PageDataGet(0, 0, mode, bufs, info);
  EXPECT_EQ(mode, BadBlockMgr::DM_SOCKET_BUFFERS);
  for (int i = 8; i < 40; ++i) EXPECT_EQ(bufs[2][i], 0xFF) << i;
}

TEST(SkipEccBl, OtherGeometriesAreRefused) {
  for (const Geometry& g : {Geometry::Wide16(), Geometry::Small512()}) {
    SCOPED_TRACE(g.label);
    SchemeBench b(g);
    b.SetPartitions({{0, 99, 90}});
    const sim::HostException e = ErrorOf([&] { b.Build(261); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.msg, "Skip ECC BL needs an 8-bit device with at least 2048 main and 32 spare bytes a page.");
  }
}

}  // namespace
