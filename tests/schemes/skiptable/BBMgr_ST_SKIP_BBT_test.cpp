// Scheme 285 ("ST Skip Bad Blocks") on the scheme bench: the table and
// signature pages of every socket's main and mirror block byte for byte,
// their places on the highest good blocks, the read-back through the main
// signature, the refusals and the socket failures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "schemes/skiptable/BBMgr_ST_SKIP_BBT.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"
#include "tests/schemes/skiptable/TablePages.h"

using bbmtest::Geometry;
using bbmtest::kEveryDut;
using bbmtest::SchemeBench;
using testsupport::ErrorOf;
using testsupport::FailuresOf;
using testsupport::Logged;
using testsupport::OneFailureOn;
using namespace tablepages;

namespace {

std::vector<uint8_t> Bytes(const char* hex) {
  std::vector<uint8_t> v;
  for (const char* p = hex; *p; ++p) {
    if (*p == ' ') continue;
    v.push_back(uint8_t(std::stoul(std::string(p, 2), nullptr, 16)));
    ++p;
  }
  return v;
}

const char* const kMainEcc =
    "00 72 DB 19 57 C4 5A EA 2C 4A 2D 64 F0 28 FA B5 1E 24 90 B6 57 51 F8 DF 42 90 1A BB 5D 55 AB 59";
const char* const kMirrorEcc =
    "71 DF 01 22 B0 E5 80 95 65 7B 4A 5A A8 9D 02 53 DD 5A AF 70 C3 A5 35 3D 76 12 17 07 28 04 CD 05";
const char* const kErasedEcc =
    "4E 58 0C 7D 69 8F 04 46 3C 7C C2 8E 2A 3E E1 BA EF 92 DD EC E5 65 8C C8 8E F1 65 C0 03 33 D9 30";

// The signature page as the format lists it.
std::vector<uint8_t> Signature(bool mirror) {
  std::vector<uint8_t> p(kPageBytes, 0xFF);
  const auto head = Bytes(mirror ? "31 74 62 42 01 FF FF FF" : "42 62 74 30 01 FF FF FF");
  std::copy(head.begin(), head.end(), p.begin());
  std::fill(p.begin() + 8, p.begin() + 16, 0x10);
  std::fill(p.begin() + 16, p.begin() + 20, 0x20);
  const char author[] = "STMicroelectronics U-Boot (stm24_0120)";
  std::copy(author, author + sizeof author, p.begin() + 20);  // with its 00
  const auto e0 = Bytes(mirror ? kMirrorEcc : kMainEcc), e1 = Bytes(kErasedEcc);
  std::copy(e0.begin(), e0.end(), p.begin() + 1024);
  std::copy(e1.begin(), e1.end(), p.begin() + 2080);
  return p;
}

// Bad blocks per DUT of a 4096-block device and where the tables go.
const std::vector<uint32_t> kBad[4] = {{4095}, {4093, 4095}, {}, {5, 4094}};
const uint32_t kMain[4] = {4094, 4094, 4095, 4095};
const uint32_t kMirror[4] = {4093, 4092, 4094, 4093};

void SetBad(SchemeBench& b) {
  for (int d = 0; d < 4; ++d) b.SetBadBlocks(d, kBad[d]);
}

// The stored ECC is the encoder's but for the top four bits of its last
// byte.
TEST(StSkipBbt, StoredSignatureEccIsTheEncoders) {
  for (bool mirror : {false, true}) {
    const auto sig = Signature(mirror);
    uint8_t e[32];
    ecc::table::Bch18Sector(sig.data(), e);
    EXPECT_EQ(std::memcmp(e, sig.data() + 1024, 31), 0) << mirror;
    EXPECT_EQ(e[31], sig[1055] & 0x0F);
    ecc::table::Bch18Sector(sig.data() + 1056, e);
    EXPECT_EQ(std::memcmp(e, sig.data() + 2080, 31), 0);
    EXPECT_EQ(e[31], sig[2111] & 0x0F);
  }
}

TEST(StSkipBbt, TablesOnTheHighestGoodBlocksWhateverTheImagesLength) {
  SchemeBench b(Geometry::ThisBuild(), 16);
  b.Build(285);
  EXPECT_EQ(b.scheme()->NumBlocksProgGet(), 4018u);
  EXPECT_EQ(b.scheme()->GetNumBlocksPreProg(), 2u);
  SetBad(b);
  ASSERT_FALSE(b.PowerUp().stop);
  const auto st = b.Program();
  EXPECT_EQ(st.preprog_blocks, 2u);
  EXPECT_TRUE(Logged(b.host(), "PreProgram (BB-table) Block # 4095 "));
  EXPECT_TRUE(Logged(b.host(), "PreProgram (BB-table) Block # 4094 "));
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE(d);
    EXPECT_EQ(b.Phys(d, 4017), kMain[d]);
    EXPECT_EQ(b.Phys(d, 4016), kMirror[d]);
    const auto table = Sectors(TableBits(kBad[d]));
    ExpectPage(b, d, kMain[d], 0, table);
    ExpectPage(b, d, kMirror[d], 0, table);
    ExpectPage(b, d, kMain[d], 63, Signature(false));
    ExpectPage(b, d, kMirror[d], 63, Signature(true));
    for (uint32_t p : {1u, 30u, 62u}) {
      b.ExpectPageBlank(d, kMain[d], p);
      b.ExpectPageBlank(d, kMirror[d], p);
    }
  }
  // A socket without bad blocks: the erased sectors' ECC, ending 00.
  std::vector<uint8_t> erasedEcc = Bytes(kErasedEcc);
  erasedEcc[31] = 0x00;
  b.ExpectPageBytes(2, 4095, 0, 1024, erasedEcc);
  b.ExpectPageBytes(2, 4095, 0, 2080, erasedEcc);
  b.ExpectBlocksAt({{kEveryDut, 0, 0}, {3, 5, 6}, {3, 15, 16}, {0, 15, 15}});
  EXPECT_TRUE(b.Verify().empty());
  // Logical blocks between the image's end and the tables get no page.
  BadBlockMgr::DATA_MODE_E mode;
  uint8_t* bufs[4] = {nullptr, nullptr, nullptr, nullptr};
  ImagePageInfo info{};
  b.scheme()->PageDataGet(100, 0, mode, bufs, info);
  EXPECT_EQ(mode, BadBlockMgr::DM_IMAGE_PAGE);
  EXPECT_EQ(bufs[0], nullptr);
  b.Destroy();
}

// A 16-bit device gets every generated page with the bytes of each word
// exchanged; the signature pages are swapped once, however often the
// scheme is initialised.
TEST(StSkipBbt, WideDevicePagesSwappedOnce) {
  SchemeBench b(Geometry::Wide16(), 16);
  b.Build(285);
  b.scheme()->Initialize();
  b.SetBadBlocks(1, {2047});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  b.ExpectPageBytes(0, 2047, 63, 0, Bytes("62 42 30 74 FF 01"));
  b.ExpectPageBytes(0, 2046, 63, 0, Bytes("74 31 42 62 FF 01"));
  // DUT1's table: block 2047 bad in table byte 511, bits 6-7 (swapped with byte 510).
  b.ExpectPageBytes(1, 2046, 0, 510, {0x3F, 0xFF});
  b.Destroy();
}

// Programmed devices: each socket's marks from the first block from the top
// whose last page carries the main signature; a fresh device among them
// fails the programmed ones.
TEST(StSkipBbt, ReadBackTakesTheMainSignatureOnly) {
  SchemeBench b(Geometry::ThisBuild(), 16);
  b.Build(285);
  SetBad(b);
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  b.SetFeature("bad block detection", 2);
  for (int d = 0; d < 4; ++d) b.SetBadBlocks(d, {});
  auto r = b.PowerUp();
  ASSERT_TRUE(r.scheme_map);
  EXPECT_EQ(r.scan_pages, 8);
  std::vector<uint8_t> want(4096, 0);
  want[5] = 0x8;
  want[4093] = 0x2;
  want[4094] = 0x8;
  want[4095] = 0x3;
  EXPECT_EQ(r.map, want);

  // DUT2's main signature erased: its mirror does not count.
  b.SetDevicePage(2, 4095, 63, bbmtest::Page(kPageBytes, 0xFF));
  r = b.PowerUp();
  EXPECT_FALSE(r.scheme_map);
  EXPECT_TRUE(Logged(b.host(), "BYTE 11 will to disable re-program ones\n"));
  ASSERT_TRUE(OneFailureOn(b.host(), AlgorithmTypes::DEV_OP_PROGRAM, 0xB));
  b.Destroy();
}

// Every device fresh: no map from the scheme.
TEST(StSkipBbt, FreshDevicesGiveNoMap) {
  SchemeBench fresh(Geometry::ThisBuild(), 16);
  fresh.SetFeature("bad block detection", 2);
  fresh.Build(285);
  EXPECT_FALSE(fresh.PowerUp().scheme_map);
  fresh.Destroy();
}

TEST(StSkipBbt, SocketFailuresAtPowerUp) {
  {
    // Three bad blocks among the last four: failed; two: accepted.
    SchemeBench b(Geometry::ThisBuild(), 16);
    b.Build(285);
    b.SetBadBlocks(0, {4092, 4093, 4094});
    b.SetBadBlocks(1, {4092, 4094});
    ASSERT_FALSE(b.PowerUp().stop);
    EXPECT_TRUE(
        Logged(b.host(), "Can't find the block for bad block table in the last 4 blocks on SKT 4. \n"));
    ASSERT_TRUE(OneFailureOn(b.host(), AlgorithmTypes::DEV_OP_ACCESS, 0x1));
    EXPECT_EQ(b.Phys(1, 4017), 4095u);
    EXPECT_EQ(b.Phys(1, 4016), 4093u);
    b.Destroy();
  }
  {
    // The host stops on that failure: no map is built.
    SchemeBench b(Geometry::ThisBuild(), 16);
    b.Build(285);
    b.host().fail_policy = [](const sim::SocketFailure&) { return false; };
    b.SetBadBlocks(2, {4093, 4094, 4095});
    EXPECT_TRUE(b.PowerUp().stop);
    b.Destroy();
  }
  {
    // Seven bad blocks under a reserve of eight: the image's last block
    // would take the mirror's block.
    SchemeBench b(Geometry::Tiny(64, 4, 8), 56);
    b.Build(285);
    b.SetBadBlocks(3, {10, 11, 12, 13, 14, 15, 16});
    ASSERT_FALSE(b.PowerUp().stop);
    EXPECT_TRUE(Logged(b.host(), "Data block 55 falls on the bad block table on DUT1 \n"));
    ASSERT_EQ(FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS).size(), 1u);
    b.Destroy();
  }
}

TEST(StSkipBbt, RefusedJobs) {
  struct Case {
    Geometry geo;
    uint32_t bad_max;
    const char* msg;
  };
  const Case cases[] = {
      {Geometry{"4k", 64, 4, 4096, 224, 8, 8, 0}, 8,
       "Pages of 4096 + 224 bytes are not supported, only 2048 + 64."},
      {Geometry::Small512(), 80, "Pages of 512 + 16 bytes are not supported, only 2048 + 64."},
      {Geometry{"16k", 16384, 4, 2048, 64, 8, 8, 0}, 8,
       "Current only support BBT 1 page,Device block is 16384, page main area size is 2048\n"},
      {Geometry::Tiny(64, 4, 1), 1, "BB: max allowed 1 leaves no blocks for the BB table."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msg);
    SchemeBench b(c.geo);
    b.params().blk_bad_max = c.bad_max;
    const auto e = ErrorOf([&] { b.Build(285); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.msg, c.msg);
  }
  SchemeBench nomem;
  nomem.host().fail_alloc_at = 1;
  const auto e = ErrorOf([&] { nomem.Build(285); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.msg, "Malloc is not successful.");
}

}  // namespace
