// Scheme 118 on the scheme bench: the three areas per socket, the system
// block and its page image byte for byte, the parameter errors and the
// translation of blocks without a place.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bbm/codec/TableCopyCodes.h"
#include "schemes/vendor/BBMgr_UlvarisJ4_Skip.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"

using namespace bbmtest;
using testsupport::ErrorOf;
using testsupport::FailuresOf;
using testsupport::OneFailureOn;

namespace {

// 2048 blocks of 8 pages of 2048 + 64 bytes: room for every area with an
// image of a few megabytes.
Geometry Areas() { return Geometry{"areas 2048+64 x8", 2048, 8, 2048, 64, 8, 40, 0}; }

void Sizes(SchemeBench& b, uint32_t boot, uint32_t data1, uint32_t data2) {
  b.SetFeature("Ulvaris_Skip: Boot and DMSS Size (in blocks)", boot);
  b.SetFeature("Ulvaris_Skip: Data 1 Size (in blocks)", data1);
  b.SetFeature("Ulvaris_Skip: Data 2 Size (in blocks)", data2);
}

uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The system block as the format defines it, for a socket's list.
std::vector<uint8_t> SystemBlock(const std::vector<uint32_t>& bad) {
  std::vector<uint8_t> sb(16384, 0xFF);
  const char sig[] = "OKNFS_SYS_FAT_100S";
  std::memcpy(sb.data(), sig, 19);
  std::memcpy(sb.data() + 0x3E00, sig, 19);
  auto put = [&](size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) sb[at + size_t(k)] = uint8_t(v >> (8 * k));
  };
  put(0x200, 3);
  put(0x204, 13);
  put(0x208, 11);
  const uint32_t d[3][2] = {{16, 0x17F0}, {0x1800, 0x2800}, {0x4000, 0x4000}};
  uint32_t count[3] = {};
  for (uint32_t b : bad) {
    const uint32_t p = b >= 1024 ? 2 : b >= 384 ? 1 : 0;
    put(0xA00 + 2048 * p + 12 + 4 * count[p]++, b * 16);
  }
  for (uint32_t p = 0; p < 3; ++p) {
    put(0x20C + 164 * p + 4, 0x00010001);
    put(0x20C + 164 * p + 8, d[p][0]);
    put(0x20C + 164 * p + 12, d[p][1]);
    std::memcpy(sb.data() + 0xA00 + 2048 * p, "OKNFS1S0", 8);
    put(0xA00 + 2048 * p + 8, count[p]);
    std::memcpy(sb.data() + 0xA00 + 2048 * p + 2040, "OKNFS1S0", 8);
  }
  return sb;
}

// Page p of the system block's image: per sector 520 input bytes written in
// reversed groups of four, then the parity.
std::vector<uint8_t> SystemPage(const std::vector<uint8_t>& sb, uint32_t p) {
  std::vector<uint8_t> page(2112);
  for (uint32_t j = 0; j < 4; ++j) {
    std::vector<uint8_t> in(sb.begin() + 2048 * p + 512 * j, sb.begin() + 2048 * p + 512 * j + 512);
    in.resize(520, 0xFF);
    if (p < 2 && j == 0)
      std::copy(sb.begin() + 2048 * p + 2000, sb.begin() + 2048 * p + 2004, in.begin() + 512);
    if (p < 2 && j == 3) std::fill(in.begin() + 464, in.begin() + 468, 0xFF);
    uint8_t* out = page.data() + 528 * j;
    for (uint32_t k = 0; k < 520; ++k) out[k] = in[(k & ~3u) + 3 - (k & 3u)];
    ecc::table::Rs10Sys520(out, out + 520);
  }
  return page;
}

}  // namespace

TEST(UlvarisJ4, AreasPerSocketAndTheirSystemBlocks) {
  SchemeBench b(Areas(), 1030);
  Sizes(b, 10, 4, 3);
  b.Build(118);
  for (uint32_t blk : {10u, 383u, 388u, 1023u, 1027u, 1029u})
    EXPECT_FALSE(b.host().BlockEnableGet(1, blk)) << blk;
  b.SetBadBlocks(0, {3, 4, 200, 385});
  b.SetBadBlocks(1, {1024});
  b.SetBadBlocks(2, {9});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  // clang-format off
  b.ExpectBlocksAt({{0, 2, 2}, {0, 3, 5}, {0, 9, 11}, {1, 9, 9}, {2, 9, 10},
                    {0, 384, 384}, {0, 385, 386}, {0, 387, 388}, {0, 1026, 1026}, {1, 1024, 1025},
                    {1, 1026, 1027}});
  // clang-format on
  const std::vector<uint32_t> bad[4] = {{3, 4, 385}, {1024}, {9}, {}};
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE(d);
    const std::vector<uint8_t> sb = SystemBlock(bad[d]);
    EXPECT_EQ(std::vector<uint8_t>(b.as<BBMgr_UlvarisJ4_Skip>()->m_SysBlock_p[d],
                                   b.as<BBMgr_UlvarisJ4_Skip>()->m_SysBlock_p[d] + 16384),
              sb);
    for (uint32_t p = 0; p < 8; ++p) {
      ASSERT_NE(b.DevicePage(d, 0, p), nullptr);
      EXPECT_EQ(*b.DevicePage(d, 0, p), SystemPage(sb, p)) << p;
    }
  }
  // Boot 3 and 4 recorded as 48 and 64; 3 at 0x200 (sector 1 of page 0)
  // goes out as 00 00 00 03, record 0's "OKNF" (at 0xA00) as "FNKO".
  const uint8_t* sb0 = b.as<BBMgr_UlvarisJ4_Skip>()->m_SysBlock_p[0];
  EXPECT_EQ(Le32(sb0 + 0xA08), 2u);
  EXPECT_EQ(Le32(sb0 + 0xA0C), 48u);
  EXPECT_EQ(Le32(sb0 + 0xA10), 64u);
  const Page& p1 = *b.DevicePage(0, 0, 1);
  EXPECT_EQ(std::vector<uint8_t>(p1.begin() + 528, p1.begin() + 532),
            (std::vector<uint8_t>{'F', 'N', 'K', 'O'}));
  const Page& p0 = *b.DevicePage(0, 0, 0);
  EXPECT_EQ(std::vector<uint8_t>(p0.begin() + 528, p0.begin() + 532), (std::vector<uint8_t>{0, 0, 0, 3}));
  EXPECT_TRUE(b.Verify().empty());
}

TEST(UlvarisJ4, ParameterErrors) {
  struct Row {
    uint32_t boot, data1, data2;
    const char* missing;
    bool small;
    const char* msg;
  };
  const Row rows[] = {
      {385, 0, 0, nullptr, false, "Too many bytes in Boot and DMSS Code"},
      {384, 641, 0, nullptr, false, "Data 1 Size too large"},
      {384, 640, 1024, nullptr, false, "Data 2 Size too large"},
      {384, 640, 1023, nullptr, false, nullptr},
      {1, 1, 1, "Ulvaris_Skip: Data 1 Size (in blocks)", false,
       "Missing parameter: Ulvaris_Skip: Data 1 Size (in blocks)"},
      {1, 1, 1, nullptr, true, "This BBM only supports pages of 2048 + 64 bytes."},
  };
  for (const Row& r : rows) {
    SchemeBench b(r.small ? Geometry::Small512() : Areas(), 4);
    Sizes(b, r.boot, r.data1, r.data2);
    if (r.missing) b.host().features.erase(r.missing);
    const sim::HostException e = ErrorOf([&] { b.Build(118); });
    SCOPED_TRACE(std::to_string(r.boot) + " " + std::to_string(r.data1) + " " + std::to_string(r.data2));
    if (r.msg == nullptr) {
      EXPECT_EQ(e.code, 0u) << e.msg;
    } else {
      EXPECT_EQ(e.code, 553u);
      EXPECT_EQ(e.msg, r.msg);
    }
  }
}

// An area walks as far as its data: a bad block past the data costs
// nothing, one that pushes the data past the area's end fails its socket
// with a line naming the area, and the other sockets go on.
TEST(UlvarisJ4, AreaOverrunsFailTheirSocket) {
  struct Case {
    uint32_t boot, data1, data2;
    uint32_t bad;       // on DUT 1
    const char* area;   // the overrun area (nullptr: none)
    uint32_t last = 0;  // its last data block
  };
  const Case cases[] = {
      {384, 0, 0, 100, "Boot and DMSS", 383},
      {1, 640, 0, 500, "Data 1", 1023},
      {1, 0, 1023, 1500, "Data 2", 2046},
      {1, 0, 0, 1500, nullptr},
      {1, 0, 476, 1500, nullptr},  // data 1024..1499, the bad block after it
      {1, 0, 477, 1500, nullptr},  // data up to 1500: it moves to 1501
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.boot) + " " + std::to_string(c.data1) + " " + std::to_string(c.data2));
    SchemeBench b(Geometry{"areas 4096", 4096, 8, 2048, 64, 8, 40, 0}, 4);
    b.PadImage(2100);
    Sizes(b, c.boot, c.data1, c.data2);
    b.Build(118);
    b.SetBadBlocks(1, {c.bad});
    ASSERT_FALSE(b.PowerUp().stop);
    const auto f = FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS);
    if (c.area == nullptr) {
      EXPECT_TRUE(f.empty());
      continue;
    }
    ASSERT_TRUE(OneFailureOn(f, 0x2));
    EXPECT_TRUE(b.LogHas(std::string("Device Block in block map exceeds the ") + c.area +
                         " area on Skt3: its data blocks have no place"));
    // The failed socket sits the job out, the others keep their places.
    b.host().current_op = 3;
    EXPECT_EQ(b.Phys(0, c.last), c.last);
    EXPECT_EQ(b.Phys(1, c.last), c.last);
  }
}

TEST(UlvarisJ4, BlocksWithoutAPlace) {
  SchemeBench b(Areas(), 500);
  Sizes(b, 4, 10, 0);
  b.Build(118);
  ASSERT_FALSE(b.PowerUp().stop);
  uint32_t phys[4];
  b.host().current_op = 3;
  const sim::HostException e = ErrorOf([&] { b.scheme()->BlockNumTranslate(400, phys); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.msg, "A bad block (unused) padding sector is being translated.");
  // A read of the whole image passes over them.
  b.host().current_op = 13;
  b.scheme()->BlockNumTranslate(400, phys);
  EXPECT_EQ(phys[0], 400u);
  uint8_t* buf = reinterpret_cast<uint8_t*>(1);
  ImagePageInfo info{};
  b.scheme()->PageDataGetRead(400, 0, buf, info);
  EXPECT_EQ(buf, nullptr);
  b.host().current_op = 3;
  b.Program();
  b.host().current_op = 13;
  const std::vector<uint8_t> got = b.Read(0);
  const size_t bb = b.geo().block_bytes();
  EXPECT_TRUE(std::equal(b.image().begin() + long(390 * bb), b.image().begin() + long(391 * bb),
                         got.begin() + long(390 * bb)));
  EXPECT_EQ(got[400 * bb], 0xFF);
}

TEST(UlvarisJ4, FullRecordFailsItsSocket) {
  for (uint32_t n : {507u, 508u}) {
    SCOPED_TRACE(n);
    SchemeBench b(Geometry{"areas 4096", 4096, 8, 2048, 64, 8, 600, 0}, 4);
    b.PadImage(1030);
    Sizes(b, 1, 0, 6);
    b.Build(118);
    std::vector<uint32_t> bad;
    for (uint32_t k = 0; k < n; ++k) bad.push_back(1024 + k);
    b.SetBadBlocks(3, bad);
    b.PowerUp();
    const uint8_t* sb = b.as<BBMgr_UlvarisJ4_Skip>()->m_SysBlock_p[3];
    EXPECT_EQ(Le32(sb + 0xA00 + 4096 + 8), 507u);
    EXPECT_EQ(std::string(sb + 0xA00 + 4096 + 2040, sb + 0xA00 + 4096 + 2048), "OKNFS1S0");
    const auto f = FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS);
    EXPECT_EQ(f.size(), n == 508 ? 1u : 0u);
    if (n == 508) {
      EXPECT_EQ(f[0].mask, 0x8);
      EXPECT_TRUE(b.LogHas("Too many bad blocks in partition 2 on Skt1, only 507 can be recorded"));
    }
  }
}
