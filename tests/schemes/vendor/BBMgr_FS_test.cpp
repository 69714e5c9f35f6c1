// Scheme 11 "File System style" on the scheme bench: the image in place,
// each socket's bad blocks on the good blocks of the top reserve, the map
// page on block 0 page 0 byte for byte on both device widths, its messages
// and its socket failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"

using bbmtest::Geometry;
using bbmtest::SchemeBench;
using testsupport::ErrorOf;
using testsupport::FailuresOf;
using testsupport::Logged;

namespace {

struct Entry {
  uint32_t bad, replacement;
};

// The map page: the image page's first 8 bytes, the entries, 0xFF through
// the end of the spare area.
std::vector<uint8_t> MapPage(SchemeBench& b, const std::vector<Entry>& entries, bool highFirst) {
  std::vector<uint8_t> p(b.geo().page_bytes(), 0xFF);
  std::copy(b.ImagePage(0, 0), b.ImagePage(0, 0) + 8, p.begin());
  auto put = [&](size_t at, uint32_t v) {
    p[at] = uint8_t(highFirst ? v >> 8 : v);
    p[at + 1] = uint8_t(highFirst ? v : v >> 8);
  };
  for (size_t k = 0; k < entries.size(); ++k) {
    put(8 + 4 * k, entries[k].bad);
    put(10 + 4 * k, entries[k].replacement);
  }
  return p;
}

}  // namespace

// The reserve is "BB: max allowed" blocks at the top (4016 .. 4095 here).
// DUT 1: two user blocks and the reserve's first two blocks bad, so every
// replacement moves up past them; DUT 2 one bad block; DUT 0 none.
TEST(FileSystemStyle, ReplacementsAndMapPagePerSocket) {
  SchemeBench b;
  b.Build(11);
  const uint32_t r = 4016;
  b.SetBadBlocks(1, {5, 9, r, r + 1});
  b.SetBadBlocks(2, {3});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  b.ExpectBlocksAt(
      {{0, 5, 5}, {1, 5, r + 2}, {1, 9, r + 3}, {2, 3, r}, {2, 5, 5}, {bbmtest::kEveryDut, 1, 1}});
  EXPECT_EQ(b.Phys(1, r), r + 4);  // listed reserve blocks are replaced too
  EXPECT_EQ(b.Phys(1, r + 1), r + 5);
  const std::vector<Entry> maps[4] = {{}, {{5, r + 2}, {9, r + 3}, {r, r + 4}, {r + 1, r + 5}}, {{3, r}}, {}};
  for (int d = 0; d < 4; ++d) {
    ASSERT_NE(b.DevicePage(d, 0, 0), nullptr);
    EXPECT_EQ(*b.DevicePage(d, 0, 0), MapPage(b, maps[d], false)) << "DUT " << d;
    b.ExpectPageIsImage(d, 0, 1, 0, 1);
  }
  EXPECT_TRUE(b.Verify().empty());
  // Reading hands out the image's own places: block 0 page 0 gets what the
  // chip holds there, the rest the image.
  const auto rd = b.Read(1);
  EXPECT_TRUE(std::equal(rd.begin(), rd.begin() + b.geo().page_bytes(), b.DevicePage(1, 0, 0)->begin()));
  EXPECT_TRUE(
      std::equal(rd.begin() + b.geo().page_bytes(), rd.end(), b.image().begin() + b.geo().page_bytes()));
  EXPECT_EQ(b.scheme()->NumBlocksProgGet(), 16u);
  EXPECT_TRUE(Logged(b.host(), "No image page get.\n"));
  EXPECT_TRUE(Logged(b.host(), "m_usRBAStartNo=4016, m_usRBABlkAmount=80"));
  EXPECT_TRUE(Logged(b.host(), "m_usUBAStartNo=0"));
  EXPECT_TRUE(Logged(b.host(), "Max user data size = " + std::to_string(2112u * 4016u * 64u) + " bytes"));
  b.Destroy();
}

// A 16-bit device stores the numbers high byte first unless the host's
// option flag 8 is set.
TEST(FileSystemStyle, SixteenBitEntryOrderFollowsOptionFlag8) {
  for (bool flag8 : {false, true}) {
    SchemeBench b(Geometry::Wide16());
    b.host().dev_parm_strings[18] = "0";  // the host's user-data size
    b.host().option_flags[8] = flag8;
    b.Build(11);
    b.SetBadBlocks(0, {0x123});
    ASSERT_FALSE(b.PowerUp().stop);
    b.Program();
    const uint32_t r = 2048 - 40;  // 0x07D8
    EXPECT_EQ(b.Phys(0, 0x123), r);
    EXPECT_EQ(*b.DevicePage(0, 0, 0), MapPage(b, {{0x123, r}}, !flag8)) << flag8;
    b.ExpectPageBytes(
        0, 0, 0, 8,
        flag8 ? std::vector<uint8_t>{0x23, 0x01, 0xD8, 0x07} : std::vector<uint8_t>{0x01, 0x23, 0x07, 0xD8});
  }
}

// The reserve's size and the device give Initialize's checks.
TEST(FileSystemStyle, InitializeChecks) {
  struct Case {
    uint32_t blk_bad_max, img_blocks;
    const char* msg;
  };
  const Case cases[] = {
      {4096, 16, "UBA start block is in RBA area."},
      {4097, 16, "RBA area exceeds device size."},
      {80, 4097, "Image blks exceed device blks"},
  };
  for (const Case& c : cases) {
    SchemeBench b;
    b.params().blk_bad_max = c.blk_bad_max;
    b.params().img_blocks = c.img_blocks;
    const auto e = ErrorOf([&] { b.Build(11); });
    EXPECT_EQ(e.code, 553u) << c.msg;
    EXPECT_EQ(e.msg, c.msg);
  }
  // The host's user-data size against the user area.
  SchemeBench big;
  big.host().dev_parm_strings[18] = std::to_string(2112ull * 4016 * 64 + 1);
  EXPECT_EQ(ErrorOf([&] { big.Build(11); }).code, 41u);
  SchemeBench noMem;
  noMem.host().fail_alloc_at = 2;
  const auto e = ErrorOf([&] { noMem.Build(11); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.msg, "Allocation of FS map page 0 Failed.");
}

// Block 0 holds the map: a socket with block 0 bad fails twice, the second
// time with the scheme's own line and value 0; the map is still built.
TEST(FileSystemStyle, BadBlockZeroFailsTheSocket) {
  SchemeBench b;
  b.Build(11);
  b.SetBadBlocks(2, {0, 7});
  EXPECT_FALSE(b.PowerUp().stop);
  EXPECT_TRUE(Logged(b.host(), "Block 0 is bad on Skt2"));
  EXPECT_TRUE(Logged(b.host(), "Block 0 for map table is bad on DUT3."));
  const auto f = FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS);
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].value, 1u);
  EXPECT_EQ(f[1].mask, 0x4);
  EXPECT_EQ(f[1].value, 0u);
  EXPECT_EQ(b.Phys(2, 7), 4017u);
}

// A socket whose bad blocks outnumber what the map page or the reserve can
// take fails with a line of its own: nothing is written past the page and
// no replacement lies past the device.
TEST(FileSystemStyle, MapOrReserveTooSmallFailsTheSocket) {
  // Pages of 16 + 8 bytes hold four entries behind the kept bytes.
  SchemeBench small(Geometry{"16+8 x8", 64, 4, 16, 8, 8, 8, 0}, 4);
  small.host().dev_parm_strings[18] = "0";
  small.Build(11);
  small.SetBadBlocks(1, {1, 2, 3, 4, 5});
  small.SetBadBlocks(0, {1, 2, 3, 4});
  EXPECT_FALSE(small.PowerUp().stop);
  EXPECT_TRUE(Logged(small.host(), "Map table too small for 5 bad blocks on DUT2."));
  EXPECT_EQ(small.Phys(1, 1), 1u);
  EXPECT_EQ(small.Phys(0, 4), 59u);  // four entries still fit
  ASSERT_EQ(FailuresOf(small.host(), AlgorithmTypes::DEV_OP_ACCESS).size(), 1u);

  // A reserve of 8 blocks with 5 of them bad cannot replace 8 bad blocks.
  SchemeBench b(Geometry::Tiny(64, 4, 8));
  b.host().dev_parm_strings[18] = "0";
  b.host().fail_policy = [](const sim::SocketFailure&) { return false; };
  b.Build(11);
  b.SetBadBlocks(3, {1, 2, 3, 56, 57, 58, 59, 60});
  EXPECT_TRUE(b.PowerUp().stop);
  EXPECT_TRUE(Logged(b.host(), "Not enough good blocks in RBA for 8 bad blocks on DUT4."));
  for (uint32_t blk : {1u, 2u, 3u, 56u}) EXPECT_EQ(b.Phys(3, blk), blk);
}
