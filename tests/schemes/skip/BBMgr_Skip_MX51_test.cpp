// Scheme 177 ("Skip_MX51") on the scheme bench, on a small device of
// 4096 + 224-byte pages: the header blocks, the header rewritten per socket
// with its 14-byte codes, the bad-block page.
#include <gtest/gtest.h>

#include "bbm/codec/ImxBch.h"
#include "schemes/skip/BBMgr_Skip_MX51.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"

using bbmtest::Geometry;
using bbmtest::SchemeBench;
using testsupport::ErrorOf;
using testsupport::FailuresOf;
using testsupport::Logged;
using testsupport::Range;

namespace {

constexpr uint32_t kPageBytes = 4320;

// Eight pages per block leave pages 4..7 outside the four header pages, which the page 4
// comparison below needs.
Geometry Mx51Device(uint32_t blocks = 64, uint32_t blk_bad_max = 8) {
  return Geometry{"4096+224 x8", blocks, 8, 4096, 224, 8, blk_bad_max, 0};
}

void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
std::vector<uint8_t> Le32(uint32_t v) {
  return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}
// Records are 48 bytes apart from byte 96. Those starting past byte 512 move up by 26 to clear the
// first code: record 8 is at 480, record 9 at 528 + 26 = 554.
uint32_t RecordAt(uint32_t q) { return 96 + 48 * q + (96 + 48 * q <= 512 ? 0 : 26); }

// A bench whose image holds the header in block blocks - 4 (records q ->
// block) and "BADT" in page 0 of `bbt`.
struct Mx51Bench : SchemeBench {
  Mx51Bench(const std::vector<std::pair<uint32_t, uint32_t>>& records, uint32_t bbt, uint32_t blocks = 64,
            uint32_t blk_bad_max = 8)
      : SchemeBench(Mx51Device(blocks, blk_bad_max), blocks) {
    uint8_t* h = ImagePage(blocks - 4, 0);
    const uint8_t sig[4] = {0xB1, 0xB1, 0x0D, 0x40};
    for (int i = 0; i < 4; ++i) h[i] = sig[i];
    // All 16 records start as unused (id 255), so only those passed in name blocks.
    for (uint32_t q = 0; q < 16; ++q) {
      PutLe32(h + RecordAt(q) + 4, 255);
      PutLe32(h + RecordAt(q) + 8, 0);
    }
    for (const auto& r : records) {
      PutLe32(h + RecordAt(r.first) + 4, r.first);
      PutLe32(h + RecordAt(r.first) + 8, r.second);
    }
    const uint8_t badt[4] = {0x42, 0x41, 0x44, 0x54};
    for (int i = 0; i < 4; ++i) ImagePage(bbt, 0)[i] = badt[i];
  }
};

// The code of the unit starting at byte `unit`; callers store it 524 bytes after that start.
std::vector<uint8_t> Code14(const std::vector<uint8_t>& page, uint32_t unit) {
  std::vector<uint8_t> c(14);
  ecc::ImxBch14().Encode(&page[unit], c.data());
  return c;
}

TEST(SkipMx51, HeaderAndBadBlockPagePerSocket) {
  Mx51Bench b({{0, 10}, {1, 20}, {2, 30}}, 30);
  b.Build(177);
  // Records name blocks 10, 20 and 30; the table block is the one the last record names.
  EXPECT_EQ(b.as<BBMgr_Skip_MX51>()->m_dwBbtBlock, 30u);
  EXPECT_EQ(b.host().disabled[1], Range(53, 59));
  b.SetBadBlocks(0, {62, 15});
  b.SetBadBlocks(2, {25});
  ASSERT_FALSE(b.PowerUp().stop);
  // Header blocks count down from the device end past bad ones: with 62 bad, logical 63, 62, 61,
  // 60 land on 63, 61, 60, 59.
  EXPECT_EQ(b.Phys(0, 63), 63u);
  EXPECT_EQ(b.Phys(0, 62), 61u);
  EXPECT_EQ(b.Phys(0, 60), 59u);
  b.Program();
  for (int d : {0, 1, 2}) {
    SCOPED_TRACE(d);
    // Ascending, although DUT0's blocks were set as 62, 15: the table page lists them in this
    // order.
    const std::vector<uint32_t> bad = d == 0   ? std::vector<uint32_t>{15, 62}
                                      : d == 2 ? std::vector<uint32_t>{25}
                                               : std::vector<uint32_t>{};
    // Header page 0 as the socket must hold it.
    std::vector<uint8_t> h(b.ImagePage(60, 0), b.ImagePage(60, 0) + kPageBytes);
    const uint8_t version[4] = {0x02, 0x00, 0x00, 0xCB};
    std::copy(version, version + 4, h.begin() + 40);
    // Header fields hold physical blocks. On DUT0 bad block 15 moves logical 52 to 53, and records
    // 10, 20, 30 become 10, 21, 31.
    PutLe32(&h[52], b.Phys(d, 52));
    PutLe32(&h[56], 1);
    PutLe32(&h[60], 1);
    PutLe32(&h[68], uint32_t(bad.size()));
    for (uint32_t q : {0u, 1u, 2u}) PutLe32(&h[RecordAt(q) + 8], b.Phys(d, 10 * (q + 1)));
    // Codes come last because they cover the fields written above. The first fills bytes 524..537,
    // so the second unit starts at 538 and its code at 538 + 524 = 1062.
    const auto c0 = Code14(h, 0);
    std::copy(c0.begin(), c0.end(), h.begin() + 524);
    const auto c1 = Code14(h, 538);
    std::copy(c1.begin(), c1.end(), h.begin() + 1062);
    b.ExpectPageBytes(d, b.Phys(d, 63), 0, 0, h);
    b.ExpectPageBytes(d, b.Phys(d, 60), 0, 0, h);
    b.ExpectPageIsImage(d, b.Phys(d, 61), 3, 60, 3);  // pages 0..3 from the header
    b.ExpectPageIsImage(d, b.Phys(d, 61), 4, 61, 4);
    // The bad-block page in page 0 of logical block 30.
    std::vector<uint8_t> t(b.ImagePage(30, 0), b.ImagePage(30, 0) + kPageBytes);
    // A socket without bad blocks (DUT1) gets the image's page unchanged, with neither count nor
    // code written.
    if (!bad.empty()) {
      PutLe32(&t[4], uint32_t(bad.size()));
      for (size_t i = 0; i < bad.size(); ++i) PutLe32(&t[8 + 4 * i], bad[i]);
      const auto c = Code14(t, 0);
      std::copy(c.begin(), c.end(), t.begin() + 524);
    }
    b.ExpectPageBytes(d, b.Phys(d, 30), 0, 0, t);
  }
  EXPECT_TRUE(b.Verify().empty());
  b.Destroy();
}

TEST(SkipMx51, BadBlockPageChecksItsSignatureAndHoldsWhatFits) {
  // "BADT" goes into block 20, which no record names; the scheme takes block 10 from record 0 and
  // checks the signature there.
  Mx51Bench wrong({{0, 10}}, 20);
  wrong.ImagePage(10, 0)[0] = 0x41;  // "AADT"
  wrong.ImagePage(10, 0)[2] = 0x45;  // "AAET"
  wrong.Build(177);
  wrong.SetBadBlocks(1, {3});
  wrong.host().fail_policy = [](const sim::SocketFailure&) { return true; };
  ASSERT_FALSE(wrong.PowerUp().stop);
  wrong.Program();
  EXPECT_TRUE(Logged(wrong.host(), "BBT Signature is not correct in SKT3"));
  // One report per differing byte, each time the page is handed out.
  const auto f = FailuresOf(wrong.host(), AlgorithmTypes::DEV_OP_ACCESS);
  ASSERT_FALSE(f.empty());
  EXPECT_EQ(f.size() % 2, 0u);
  // Only DUT1 has bad blocks, so only its bit fails; the log text calls that socket SKT3.
  for (const auto& x : f) EXPECT_EQ(x.mask, 0x2);

  // 200 bad blocks: the count and the first 129 of them.
  Mx51Bench many({{0, 10}}, 10, 256, 210);
  many.Build(177);
  std::vector<uint32_t> bad;
  // Blocks 40..239 are bad, all above logical block 10, which therefore stays at physical 10.
  for (uint32_t i = 0; i < 200; ++i) bad.push_back(40 + i);
  many.SetBadBlocks(3, bad);
  ASSERT_FALSE(many.PowerUp().stop);
  many.Program();
  const uint32_t phys = many.Phys(3, 10);
  many.ExpectPageBytes(3, phys, 0, 4, Le32(200));
  many.ExpectPageBytes(3, phys, 0, 8 + 4 * 128, Le32(40 + 128));
  many.ExpectPageIsImage(3, phys, 1, 10, 1);
  std::vector<uint8_t> t(many.ImagePage(10, 0), many.ImagePage(10, 0) + kPageBytes);
  // The count stays 200 although the list is cut: entries start at byte 8, and 8 + 4 * 129 = 524
  // is where the code begins.
  PutLe32(&t[4], 200);
  for (uint32_t i = 0; i < 129; ++i) PutLe32(&t[8 + 4 * i], 40 + i);
  many.ExpectPageBytes(3, phys, 0, 524, Code14(t, 0));
}

TEST(SkipMx51, ChecksAndOptions) {
  {
    SchemeBench b;  // 2048 + 64-byte pages
    EXPECT_EQ(ErrorOf([&] { b.Build(177); }).code, 40u);
  }
  {
    Mx51Bench b({{0, 10}}, 10);
    b.ImagePage(60, 0)[1] = 0xB2;
    EXPECT_EQ(ErrorOf([&] { b.Build(177); }).code, 40u);
    EXPECT_TRUE(Logged(b.host(), "Wrong KTW Signature in data file"));
  }
  {
    // Block 64 is the first one past a 64-block device.
    Mx51Bench b({{0, 10}, {4, 64}}, 10);
    EXPECT_EQ(ErrorOf([&] { b.Build(177); }).code, 553u);
  }
  {
    Mx51Bench b({{0, 10}}, 10);
    // 0x4380 is 17280 bytes, one header area of four 4320-byte pages; one byte short of five such
    // areas is refused.
    b.host().workspace_size = 5 * 0x4380 - 1;
    EXPECT_EQ(ErrorOf([&] { b.Build(177); }).code, 545u);
  }
  {
    Mx51Bench b({{0, 10}}, 10);
    b.SetFeature("Special BB Mark Valid", 1);
    b.SetFeature("Bad Block Marker Offset", 199);
    EXPECT_EQ(ErrorOf([&] { b.Build(177); }).code, 553u);
  }
  // The feature value selects an offset and is not the offset itself: 1, 2 and 3 give bytes 0, 96
  // and 183.
  for (uint32_t v : {1u, 2u, 3u}) {
    Mx51Bench b({{0, 10}}, 10);
    b.SetFeature("Bad Block Marker Offset", v);
    b.SetFeature("Special BB Mark Valid", 1);
    b.Build(177);
    EXPECT_EQ(b.scheme()->GetBadBlockMarkOffset(), v == 1 ? 0u : v == 2 ? 96u : 183u);
    const uint16_t* t = b.scheme()->GetSpecialBBmark();
    EXPECT_EQ(t[0], 3);
    EXPECT_EQ(t[v], 3);
    EXPECT_EQ(t[199], 15);
  }
  SchemeBench small;
  small.SetFeature("Bad Block Marker Offset", 2);
  // With the marker option set, 2048 + 64-byte pages are already refused by Construct, with a
  // message of its own.
  EXPECT_EQ(ErrorOf([&] { small.Construct(177); }).msg, "Invalid setting for \"BB Marker Offset\"");
}

}  // namespace
