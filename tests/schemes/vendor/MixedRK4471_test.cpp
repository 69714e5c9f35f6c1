// Scheme 287 on the scheme bench: boot-loader copies with their header
// pages, the moving RAW window, RSC and ARM DSP extents skipping bad blocks,
// the partition-table page per socket byte for byte, the socket failures
// and the layout's errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "schemes/vendor/BBMgr_Mixed_RK4471.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"

using namespace bbmtest;
using testsupport::ErrorOf;
using testsupport::Logged;

namespace {

// One partition as the features describe it. As the rows below use it, the top digit of attr is
// the kind (2 boot loader, 3 RAW, 4 RSC, A ARM DSP, B its companion) and the next digit the index
// within that kind: 0x22000000 is the third boot loader.
struct Attr {
  uint32_t attr, start, page, size;
};

// 256 blocks of 4 pages; the attributes from partition 1 on, the rest unused.
void SetLayout(SchemeBench& b, const std::vector<Attr>& rows) {
  char name[64];
  // Partitions count from 1, and all 256 attributes are set, because Build refuses a job in which
  // even an unused one is missing. 0xFFFFFFFF marks a partition as unused, and its other three
  // features are then left out.
  for (uint32_t n = 1; n <= 256; ++n) {
    std::snprintf(name, sizeof name, "RK4471 Partition %u Attribute", unsigned(n));
    b.SetFeature(name, n <= rows.size() ? rows[n - 1].attr : 0xFFFFFFFFu);
    if (n > rows.size()) continue;
    const Attr& r = rows[n - 1];
    const char* what[3] = {"StartBlk", "StartPage", "SizeByte"};
    const uint32_t v[3] = {r.start, r.page, r.size};
    for (int k = 0; k < 3; ++k) {
      std::snprintf(name, sizeof name, "RK4471 Partition %u %s", unsigned(n), what[k]);
      b.SetFeature(name, v[k]);
    }
  }
}

// Boot loaders 1..3, RAW at 10, RSC at 20 (12 pages, ends at 23) with its
// companion record, ARM DSP instance at 60 (4 pages) and its companion at 62
// (20 pages, ends at 67).
const std::vector<Attr> kLayout = {{0x20000000, 1, 0, 3 * 2048 + 1}, {0x21000000, 2, 0, 2048},
                                   {0x22000000, 3, 0, 5000},         {0x30000000, 10, 0, 0},
                                   {0x40000123, 20, 0, 24576},       {0x70000000, 50, 1, 777},
                                   {0xA0000000, 60, 0, 8192},        {0xB0000000, 62, 0, 40960}};

// A complete, valid job. Tests that need a different value set that feature again afterwards, so
// the call has to come first.
void SetJob(SchemeBench& b, const std::vector<Attr>& rows = kLayout) {
  SetLayout(b, rows);
  b.SetFeature("MON: Number of Reserved blocks", 8);
  // The blank at the end belongs to the feature's name.
  b.SetFeature("ARMDSP Checksum 0 ", 0xDEADBEEF);
  b.SetFeature("bootHeaderVersion", 1);
  b.SetFeature("StartBootAddr", 0x1000);
}

void PutLe32(Page& p, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) p[at + k] = uint8_t(v >> (8 * k));
}

// The expected table page of the default layout. The four arguments are the addresses that bad
// blocks can move on a socket; everything else is the same on all sockets, and bytes not set here
// stay 0xFF.
Page TablePage(uint32_t rawStart, uint32_t rscAt, uint32_t dspAt, uint32_t companionAt) {
  Page t(2112, 0xFF);
  // Start, pages, bytes and checksum of the ARM DSP instance: 8192 bytes are 4 pages of 2048.
  const uint32_t dsp[] = {dspAt, 4, 8192, 0xDEADBEEF};
  for (int k = 0; k < 4; ++k) PutLe32(t, 4 * k, dsp[k]);
  const uint32_t comp[] = {companionAt, 0, 20, 40960, 1, 1};
  for (int k = 0; k < 6; ++k) PutLe32(t, 100 + 4 * k, comp[k]);
  // The window spans three blocks, so its last one is rawStart + 2; 255 is the last block of the
  // device.
  const uint32_t raw[] = {rawStart, rawStart + 2, 140, 255};
  for (int k = 0; k < 4; ++k) PutLe32(t, 400 + 4 * k, raw[k]);
  t[416] = 1;
  t[417] = t[418] = t[419] = 0;
  // The RSC entry takes in the companion record of kind 7: 0x000123 comes from the RSC attribute,
  // 50, 1 and 777 from the companion, then follow the place on this socket and 12 pages for 24576
  // bytes.
  const uint32_t rsc[] = {0x000123, 50, 1, 777, rscAt, 0, 12, 24576};
  for (int k = 0; k < 8; ++k) PutLe32(t, 420 + 4 * k, rsc[k]);
  // The mark fills the last four bytes of the 2048-byte main area; the spare area behind it stays
  // 0xFF.
  t[2044] = 0x34;
  t[2045] = 0x12;
  t[2046] = 0x55;
  t[2047] = 0xAA;
  return t;
}

Page HeaderPage(uint32_t pages, uint32_t start) {
  Page h(2112, 0xFF);
  const uint32_t w[20] = {0xA1ACED00, 0x1000,     pages,      start,      1,          0x40900000, 0x12345678,
                          0xA1ACEDEF, 0x0104886C, 0x00000700, 0x00800000, 0x80,       0x12923252, 0x000A0006,
                          0x1F300016, 0x03F27F13, 0x0001C621, 0x000007DF, 0x10912A0A, 0x00090005};
  // The header takes 512 bytes, 20 words and then zeros. From byte 512 on the page stays 0xFF.
  for (int k = 0; k < 128; ++k) PutLe32(h, 4 * k, k < 20 ? w[k] : 0);
  return h;
}

class RK4471Layout : public ::testing::Test {
 protected:
  RK4471Layout() : b(Geometry::Tiny(256, 4, 8), 140) {
    SetJob(b);
    b.Build(287);
    // Blocks whose physical places the moved areas take are not in the
    // program list, as the job leaves them.
    for (uint32_t blk = 13; blk < 20; ++blk) b.host().BlockEnableSet(1, blk, false);
    for (uint32_t blk = 45; blk < 60; ++blk) b.host().BlockEnableSet(1, blk, false);
    // Socket 0 hits a boot copy, the RAW window twice and the RSC start; socket 1 the ARM DSP
    // companion's extent; socket 3 two boot copies. Socket 2 has none and serves as the plain
    // case.
    b.SetBadBlocks(0, {2, 10, 12, 20});
    b.SetBadBlocks(1, {61});
    b.SetBadBlocks(3, {1, 3});
  }
  SchemeBench b;
};

TEST_F(RK4471Layout, PlacesTheAreasAndWritesTheHeadersAndTablesPerSocket) {
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  // clang-format off
  // DUT 0: RAW window 10 .. 12 moved to 11 .. 13, then 13 .. 15; RSC from 20
  // one block up.  DUT 1: ARM DSP from 61 one block up.
  b.ExpectBlocksAt({{0, 11, 14}, {0, 12, 15}, {0, 20, 21}, {0, 44, 45}, {kEveryDut, 60, 60},
                    {1, 61, 62}, {1, 139, 140}, {0, 61, 61}, {2, 11, 11}, {2, 20, 20}, {3, 139, 139}});
  // clang-format on
  b.ExpectBlocksBlank({{0, 2}, {3, 1}, {3, 3}, {0, 10}, {0, 12}});
  // Socket 0's window cannot start at the bad 10, and 11 .. 13 would contain the bad 12, so it
  // ends up at 13; RSC moves from 20 to 21. On socket 1 the instance fits in block 60, and its
  // companion moves from 62 to 63 because of bad block 61.
  const Page tables[4] = {TablePage(13, 21, 60, 62), TablePage(10, 20, 60, 63), TablePage(10, 20, 60, 62),
                          TablePage(10, 20, 60, 62)};
  const uint32_t rawAt[4] = {13, 10, 10, 10};
  // Sizes are rounded up to whole pages: 3 * 2048 + 1 bytes need 4, 2048 need 1 and 5000 need 3.
  const Page headers[3] = {HeaderPage(4, 1), HeaderPage(1, 2), HeaderPage(3, 3)};
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d));
    // The table goes to the last page of block 0 and, identically, to the first page of the RAW
    // window. The other pages of both blocks stay unwritten.
    for (uint32_t p = 0; p < 3; ++p) EXPECT_FALSE(b.Programmed(d, 0, p)) << p;
    ASSERT_NE(b.DevicePage(d, 0, 3), nullptr);
    EXPECT_EQ(*b.DevicePage(d, 0, 3), tables[d]);
    ASSERT_NE(b.DevicePage(d, rawAt[d], 0), nullptr);
    EXPECT_EQ(*b.DevicePage(d, rawAt[d], 0), tables[d]);
    for (uint32_t p = 1; p < 4; ++p) EXPECT_FALSE(b.Programmed(d, rawAt[d], p)) << p;
    for (uint32_t blk = 1; blk <= 3; ++blk) {
      // A bad boot copy is left out, not moved, so there is no header to look for; that its block
      // stays blank is checked above.
      if (b.BadBlocks(d).count(blk)) continue;
      SCOPED_TRACE("boot block " + std::to_string(blk));
      ASSERT_NE(b.DevicePage(d, blk, 0), nullptr);
      EXPECT_EQ(*b.DevicePage(d, blk, 0), headers[blk - 1]);
      // The copy's own pages one page down; its last page is not written.
      for (uint32_t p = 1; p < 4; ++p) b.ExpectPageIsImage(d, blk, p, blk, p - 1);
    }
  }
  EXPECT_TRUE(b.Verify().empty());
  // A bad copy keeps its own number and is not read.
  EXPECT_EQ(b.Phys(0, 2), 2u);
  const std::vector<uint8_t> read = b.Read(0);
  const size_t blockBytes = b.geo().block_bytes();
  EXPECT_EQ(std::vector<uint8_t>(read.begin() + blockBytes * 2, read.begin() + blockBytes * 3),
            std::vector<uint8_t>(blockBytes, 0xFF));
}

TEST(RK4471, SocketFailures) {
  SchemeBench b(Geometry::Tiny(256, 4, 8), 140);
  SetJob(b);
  b.SetFeature("MON: Number of Reserved blocks", 4);
  b.Build(287);
  // Five bad blocks against a limit of 4 fail socket 0 on the count alone, wherever they lie.
  b.SetBadBlocks(0, {30, 31, 32, 33, 34});
  b.SetBadBlocks(1, {1, 2, 3});
  // Two bad boot copies out of three and a total of 3 are still accepted, so this socket must not
  // fail.
  b.SetBadBlocks(2, {2, 3, 30});
  b.PowerUp();
  EXPECT_TRUE(Logged(b.host(), "Found too many bad blocks: 5, on DUT4, max allowed is 4 \n"));
  EXPECT_TRUE(Logged(b.host(), "All three bootloader block are bad. Bad device \n"));
  const auto f = testsupport::FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS);
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].mask, 0x1);
  EXPECT_EQ(f[1].mask, 0x2);
}

TEST(RK4471, Errors) {
  struct Row {
    const char* label;
    std::vector<Attr> rows;
    // Bad block to socket mask: {30, 2} makes block 30 bad on socket 1.
    std::map<uint32_t, uint8_t> bad;
    uint32_t version;
    bool atPowerUp;
    const char* msg;
  };
  // The helpers take the rows by value, so kLayout stays as it is. An appended row becomes
  // partition 9, the number the messages name.
  auto with = [](std::vector<Attr> rows, const Attr& extra) {
    rows.push_back(extra);
    return rows;
  };
  // Erasing moves later rows down, so when two are removed the higher index has to go first.
  auto without = [](std::vector<Attr> rows, size_t i) {
    rows.erase(rows.begin() + std::ptrdiff_t(i));
    return rows;
  };
  auto withRsc = [](uint32_t size) {
    std::vector<Attr> rows = kLayout;
    rows[4].size = size;
    return rows;
  };
  // clang-format off
  const Row rows[] = {
      {"header version 3", kLayout, {}, 3, true, "Not valid bootloader header version \n"},
      {"RAW window reaches the RSC partition", kLayout, {{10, 1}, {12, 1}, {15, 1}, {17, 1}}, 1, true,
       "Too many bad blocks in RAW Persitence Partition\n"},
      // 96 pages end at block 44: the data and one more block take all 25.
      {"RSC full", withRsc(196608), {}, 1, true, ""},
      {"RSC full with a bad block", withRsc(196608), {{30, 2}}, 1, true,
       "Too many bad blocks in RSC Partition\n"},
      {"fourth boot loader", with(kLayout, {0x23000000, 4, 0, 1}), {}, 1, false,
       "RK4471 Partition 9 Attribute: more than three boot loaders"},
      {"third ARM DSP instance", with(kLayout, {0xA2000000, 150, 0, 1}), {}, 1, false,
       "RK4471 Partition 9 Attribute: more than two ARM DSP instances"},
      {"RSC index twice", with(kLayout, {0x40000001, 30, 0, 1}), {}, 1, false,
       "RK4471 Partition 9 Attribute: index given twice"},
      {"RSC indices not dense", with(kLayout, {0x42000000, 30, 0, 1}), {}, 1, false,
       "Partition indices of a kind are not dense"},
      {"second RAW", with(kLayout, {0x30000000, 8, 0, 0}), {}, 1, false,
       "RK4471 Partition 9 Attribute: more than one RAW partition"},
      {"no RAW", without(kLayout, 3), {}, 1, false, "Exactly one RAW partition is needed"},
      {"no RSC", without(kLayout, 4), {}, 1, false, "At least one RSC partition is needed"},
      {"no ARM DSP", without(without(kLayout, 7), 6), {}, 1, false,
       "At least one ARM DSP instance is needed"},
      {"ARM DSP without companion", without(kLayout, 7), {}, 1, false,
       "An ARM DSP instance has no companion partition"},
      {"start past the device", with(kLayout, {0xB1000000, 257, 0, 1}), {}, 1, false,
       "Partition start block over the device size\n"},
  };
  // clang-format on
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    // With 10, 12, 15 and 17 bad, the window tries 11 .. 13, 13 .. 15 and 16 .. 18 and then 18 ..
    // 20, which reaches the RSC start at 20. In the full RSC case 24 data blocks and one more fill
    // 20 .. 44; bad block 30 would need a 26th.
    SchemeBench b(Geometry::Tiny(256, 4, 8), 140);
    SetJob(b, r.rows);
    b.SetFeature("bootHeaderVersion", r.version);
    // Both steps run under one catch: a layout refused by Build never reaches power-up, while the
    // bad-block rows pass Build and fail afterwards.
    const sim::HostException e = ErrorOf([&] {
      b.Build(287);
      b.SetBadBlocks(r.bad);
      b.PowerUp();
    });
    // An empty message stands for a row that must pass, with code 0.
    EXPECT_EQ(e.code, *r.msg ? 553u : 0u) << e.msg;
    EXPECT_EQ(e.msg, r.msg);
  }
}

TEST(RK4471, MissingFeaturesAndPageRange) {
  {
    SchemeBench b(Geometry::Tiny(256, 4, 8), 140);
    SetJob(b);
    // Partition 200 is unused in this layout, yet its attribute must be present.
    b.host().features.erase("RK4471 Partition 200 Attribute");
    const sim::HostException e = ErrorOf([&] { b.Build(287); });
    EXPECT_EQ(e.msg, "Missing parameter: RK4471 Partition 200 Attribute");
  }
  {
    SchemeBench b(Geometry::Tiny(256, 4, 8), 140);
    SetJob(b);
    b.host().features.erase("ARMDSP Checksum 0 ");
    const sim::HostException e = ErrorOf([&] { b.Build(287); });
    EXPECT_EQ(e.msg, "Missing parameter: ARMDSP Checksum 0 ");
  }
  {
    SchemeBench b(Geometry::Tiny(256, 4, 8), 140);
    SetJob(b);
    b.host().features.erase("MON: Number of Reserved blocks");
    const sim::HostException e = ErrorOf([&] { b.Build(287); });
    EXPECT_EQ(e.msg, "Missed Special Feature 'MON: Number of Reserved blocks'");
  }
  // An image as large as the device brings out the reserve: 256 - 8 = 248 blocks are programmed,
  // and the last eight are disabled.
  SchemeBench b(Geometry::Tiny(256, 4, 8), 256);
  SetJob(b);
  b.Build(287);
  EXPECT_TRUE(b.scheme()->BBMDisturbBlankCheck());
  EXPECT_EQ(b.scheme()->NumBlocksProgGet(), 248u);
  for (uint32_t blk = 248; blk < 256; ++blk) EXPECT_FALSE(b.host().BlockEnableGet(1, blk)) << blk;
  ASSERT_FALSE(b.PowerUp().stop);
  BadBlockMgr::DATA_MODE_E mode;
  uint8_t* bufs[4] = {};
  ImagePageInfo info{};
  // Block 248 is the first one past the programmable range, and page 4 the first past pages 0 ..
  // 3. The buffer pointers are null, as both calls are expected to end in error 40.
  EXPECT_EQ(ErrorOf([&] { b.scheme()->PageDataGet(248, 0, mode, bufs, info); }).code, 40u);
  EXPECT_EQ(ErrorOf([&] { b.scheme()->PageDataGet(5, 4, mode, bufs, info); }).code, 40u);
}

}  // namespace
