// The flash-table helpers shared by every scheme that writes or reads a
// "Bbt0"/"1tbB" table.
#include "schemes/parttable/FlashBBT.h"

#include <gtest/gtest.h>

#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"
#include "tests/schemes/parttable/GmpfTestSupport.h"

using testsupport::ErrorOf;

// Candidates are taken from top downward, both ends inclusive, and a block on the bad list is
// passed over without using up one of the wanted places. With bad {3, 5}, top 5, bottom 0 and want
// 3, the walk skips 5, takes 4, skips 3, then takes 2 and 1.
TEST(FlashBBT, HighestGoodBlocksWalksDownOverTheList) {
  struct Case {
    std::vector<uint32_t> bad;
    uint32_t top, bottom, want;
    std::vector<uint32_t> good;
  };
  const std::vector<Case> cases = {
      {{}, 4095, 4092, 2, {4095, 4094}},
      {{4095}, 4095, 4092, 2, {4094, 4093}},
      {{4093, 4094, 4095}, 4095, 4092, 2, {4092}},                  // one left: the caller fails the socket
      {{10, 4000, 4095}, 4094, 4090, 4, {4094, 4093, 4092, 4091}},  // entries above top ignored
      {{3, 5}, 5, 0, 3, {4, 2, 1}},
      {{0, 1}, 1, 0, 2, {}},  // stops at the bottom, never wraps
      {{7}, 7, 7, 1, {}},
  };
  for (const Case& c : cases) {
    uint32_t out[8] = {};
    // The return value may be smaller than want, so only the first n entries of out are compared.
    const uint32_t n =
        fbbt::HighestGoodBlocks(c.bad.data(), uint32_t(c.bad.size()), c.top, c.bottom, c.want, out);
    EXPECT_EQ(std::vector<uint32_t>(out, out + n), c.good) << "top " << c.top;
  }
}

// Each block has two bits, four blocks to a byte, and marking it bad clears its pair. Block 6 is
// pair 2 of byte 1, so 0xFF becomes 0xCF. Block 2048 would be byte 512, but the second sector
// starts at 528; block 4095 likewise moves from byte 1023 to 1039.
TEST(FlashBBT, PairsSignaturesAndTheirReading) {
  std::vector<uint8_t> page(2112, 0xFF);
  const auto sectors = fbbt::EntryLayout::Sectors528();
  EXPECT_EQ(fbbt::PairMarkBad(page.data(), sectors, 6), 1u);
  EXPECT_EQ(fbbt::PairMarkBad(page.data(), sectors, 2048), 528u);
  EXPECT_EQ(fbbt::PairMarkBad(page.data(), sectors, 4095), 1023u + 16u);
  EXPECT_EQ(page[1], 0xCF);
  EXPECT_EQ(page[528], 0xFC);
  EXPECT_EQ(page[1039], 0x3F);
  // Offset 512 lies in the 16 bytes between the two runs of pairs, so the signature overwrites no
  // block's entry.
  fbbt::SignatureWrite(page.data(), 512, true, 2);
  EXPECT_EQ(std::vector<uint8_t>(page.begin() + 512, page.begin() + 519),
            (std::vector<uint8_t>{0x31, 0x74, 0x62, 0x42, 0x01, 0xFF, 0xFF}));
  EXPECT_TRUE(fbbt::SignatureIs(page.data(), 512, fbbt::kMirrorPattern));
  EXPECT_FALSE(fbbt::SignatureIs(page.data(), 512, fbbt::kMainPattern));
  // Byte 517 is the sixth of the signature, after the four letters and the 0x01, so a match needs
  // more than the letters.
  page[517] = 0x00;
  EXPECT_FALSE(fbbt::SignatureIs(page.data(), 512, fbbt::kMirrorPattern));

  std::vector<uint32_t> seen;
  // The changed signature byte does not disturb this read, which looks at the pairs alone and
  // reports blocks in ascending order.
  fbbt::ForEachBadPair(page.data(), sectors, 2048, 4096, [&](uint32_t b, uint32_t) { seen.push_back(b); });
  EXPECT_EQ(seen, (std::vector<uint32_t>{6, 2048, 4095}));
  // Only the device's blocks are read: a 2049-block device stops at 2048.
  seen.clear();
  fbbt::ForEachBadPair(page.data(), sectors, 2048, 2049, [&](uint32_t b, uint32_t) { seen.push_back(b); });
  EXPECT_EQ(seen, (std::vector<uint32_t>{6, 2048}));
}

TEST(FlashBBT, ByteOrderHelpers) {
  uint8_t p[5] = {1, 2, 3, 4, 5};
  fbbt::SwapEndianBuff(p, 5);  // the odd last byte stays
  EXPECT_EQ(std::vector<uint8_t>(p, p + 5), (std::vector<uint8_t>{2, 1, 4, 3, 5}));
  fbbt::SwapEndianBuff(p, 0);
  EXPECT_EQ(p[0], 2);

  bbmtest::SchemeBench b(gmpftest::Tiny2048(), 4);
  b.SetPartitions({{0, 29, 20}, {60, 63, 2}});
  b.Build(289);
  // The count is in units, not bytes. At width 8 each unit gives the second byte of its source
  // pair, so three units fill three bytes; at width 16 both bytes are copied, six in all. Width 32
  // raises an error.
  uint8_t src[6] = {0x00, 0x11, 0x00, 0x22, 0x00, 0x33}, dst[6] = {};
  fbbt::Flexmemcpy(*b.scheme(), dst, src, 3, 8);
  EXPECT_EQ(std::vector<uint8_t>(dst, dst + 3), (std::vector<uint8_t>{0x11, 0x22, 0x33}));
  fbbt::Flexmemcpy(*b.scheme(), dst, src, 3, 16);
  EXPECT_EQ(std::vector<uint8_t>(dst, dst + 6), std::vector<uint8_t>(src, src + 6));
  const auto e = ErrorOf([&] { fbbt::Flexmemcpy(*b.scheme(), dst, src, 3, 32); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.msg, "Flexmemcpy Error\n");
}

TEST(FlashBBT, MixedDevicesAreRefusedSocketBySocket) {
  sim::SimHost host;
  const uint32_t found[4] = {4093, 0, 0, 4094};
  // Mask 0xB selects DUTs 0, 1 and 3. DUTs 0 and 3 have a table block in found and DUT 1 has 0, so
  // DUT 1 alone is failed.
  fbbt::MixedDevicesRefuse(&host, 0xB, found, 1);  // DUT 2 is not active
  ASSERT_TRUE(testsupport::OneFailureOn(host.failures, 0x2));
  EXPECT_EQ(host.failures[0].op, AlgorithmTypes::DEV_OP_ACCESS);
  EXPECT_EQ(host.failures[0].address, 0x4242u);
  EXPECT_EQ(host.failures[0].value, 1u);
  EXPECT_EQ(host.event_log, (std::vector<std::string>{"Fresh and Reprogram devices are mixed 1"}));
  host.failures.clear();
  // The array still holds 4093 and 4094, so it is the -1 that suppresses the refusal, even with
  // all four DUTs active.
  fbbt::MixedDevicesRefuse(&host, 0xF, found, -1);  // no table anywhere
  EXPECT_TRUE(host.failures.empty());
}
