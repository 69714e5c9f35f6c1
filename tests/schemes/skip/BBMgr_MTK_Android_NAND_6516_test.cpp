// Schemes 238 ("MTK Android Nand Writer 6516") and 242 ("Skip With
// ReedSolomonECC") on the scheme bench: the extra logical block past the
// skip blocks, the re-mark block's pages on the device's last block, and
// the jobs the re-mark block refuses.
#include <gtest/gtest.h>

#include <cstring>

#include "schemes/skip/BBMgr_MTK_Android_NAND_6516.h"
#include "schemes/skip/BBMgr_Skip_With_ReedSolomonECC.h"
#include "sim/SimOS.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"
#include "tests/schemes/DescriptorFields.h"

using bbmtest::Geometry;
using bbmtest::SchemeBench;
using testsupport::ErrorOf;
using testsupport::FailuresOf;
using testsupport::Logged;
using testsupport::OneFailureOn;

namespace {

// 64 blocks of 8 pages, at most 8 bad blocks: 57 logical blocks, the extra
// one logical block 56; re-mark pages 0, 1, 6 and 4, the list page 7.
const Geometry kTiny = Geometry::Tiny(64, 8, 8);
const char kMark[] = "RE-MARK BAD BLOCK MECHANISM IS ENABLED!!";

std::vector<uint8_t> RemarkPage(const Geometry& g, uint32_t zeroAt) {
  std::vector<uint8_t> p(g.page_bytes(), 0xFF);
  std::memcpy(p.data(), kMark, sizeof kMark);
  p[zeroAt] = 0x00;
  return p;
}

std::vector<uint8_t> ListPage(const Geometry& g, const std::vector<uint32_t>& bad) {
  std::vector<uint8_t> p(g.page_bytes(), 0x00);
  for (size_t i = 0; i < bad.size(); ++i)
    for (int k = 0; k < 4; ++k) p[4 * i + size_t(k)] = uint8_t(bad[i] >> (24 - 8 * k));
  return p;
}

desctest::Fields List(const ExtraBlockRules& r) {
  desctest::Fields f;
  f.Enum("extra", r.format.extra, {"kRemarkBlock", "kSkippedBlock"});
  f.Num("all_ones_mark_pos", r.format.all_ones_mark_pos);
  f.Text("init_line", r.texts.init_line);
  return f;
}

// How the members differ from the template (a default-made descriptor,
// 238's re-mark block).
TEST(Mtk6516, MembersDescriptors) {
  const struct {
    const char* member;
    const ExtraBlockRules& rules;
    const char* format;
    const char* texts;
  } rows[] = {
      {"238 MTK 6516", BBMgr_MTK6516::kRules, "", ""},
      {"242 ReedSolomonECC", BBMgr_Skip_With_ReedSolomonECC::kRules,
       "extra=kSkippedBlock all_ones_mark_pos=0", "init_line"},
  };
  const desctest::Fields reference = List(ExtraBlockRules());
  for (const auto& row : rows) {
    SCOPED_TRACE(row.member);
    EXPECT_EQ(desctest::Changed(List(row.rules), reference), row.format);
    EXPECT_EQ(desctest::Changed(List(row.rules), reference, desctest::kTexts), row.texts);
  }
}

TEST(Mtk6516, ReMarkBlockOnTheDevicesLastBlock) {
  struct Case {
    uint32_t mark_position;
    uint32_t zero_at;  // the re-mark byte
  };
  const std::vector<uint32_t> bad[4] = {{5, 40}, {63}, {}, {12}};
  for (const Case& c : {Case{0, 2048}, Case{0x0FFFFFFF, 2096}, Case{31, 2110}}) {
    SCOPED_TRACE(c.mark_position);
    SchemeBench b(kTiny, 60);  // the image's block 56 gives way to the re-mark block
    b.SetFeature("BB: mark position", c.mark_position);
    b.host().disabled[1].insert(56);  // the host's list would leave the extra block out
    sim::os::clear_debug_output();
    b.Build(238);
    EXPECT_TRUE(b.host().BlockEnableGet(1, 56));
    EXPECT_EQ(b.scheme()->NumBlocksProgGet(), 57u);
    EXPECT_EQ(b.scheme()->NumBlocksReadGet(), 57u);
    EXPECT_TRUE(b.scheme()->NeedBBMStyleErase());
    EXPECT_EQ(b.as<BBMgr_MTK6516>()->m_dwBBMarkPos, c.mark_position == 0x0FFFFFFF ? 24u : c.mark_position);
    for (int d = 0; d < 4; ++d) b.SetBadBlocks(d, bad[d]);
    ASSERT_FALSE(b.PowerUp().stop);
    const std::string debug = sim::os::debug_output();
    EXPECT_NE(debug.find("BBMgr_MTK6516::Initialize\n"), std::string::npos);
    EXPECT_NE(debug.find("MARK = RE-MARK BAD BLOCK MECHANISM IS ENABLED!!\n"), std::string::npos);
    EXPECT_NE(debug.find("m_bSetBBTable = 1\n"), std::string::npos);
    const std::vector<uint8_t> before(b.ImagePage(56, 0), b.ImagePage(56, 0) + kTiny.page_bytes());
    b.Program();
    b.ExpectBlocksAt({{0, 4, 4}, {0, 5, 6}, {0, 15, 16}, {3, 12, 13}, {2, 15, 15}, {1, 15, 15}});
    const auto mark = RemarkPage(kTiny, c.zero_at);
    const std::vector<uint8_t> blank(kTiny.page_bytes(), 0xFF);
    for (int d = 0; d < 4; ++d) {
      SCOPED_TRACE(d);
      EXPECT_EQ(b.Placement(d).at(56), 63u);  // bad or not
      for (uint32_t p : {0u, 1u, 4u, 6u}) {
        std::vector<uint8_t> want = mark;
        if (d == 1 && p < 2) want[2048] = 0x00;  // DUT1's factory mark stays under the page
        b.ExpectPageBytes(d, 63, p, 0, want);
      }
      for (uint32_t p : {2u, 3u, 5u}) b.ExpectPageBytes(d, 63, p, 0, blank);
      b.ExpectPageBytes(d, 63, 7, 0, ListPage(kTiny, bad[d]));
    }
    // Only the factory-marked pages of DUT1's bad block 63 may read back otherwise.
    for (const auto& f : b.Verify())
      EXPECT_TRUE(f.dut == 1 && f.phys_blk == 63 && f.page < 2 && f.byte == 2048)
          << f.dut << " " << f.phys_blk;
    // The image window itself is left as it was.
    EXPECT_EQ(std::vector<uint8_t>(b.ImagePage(56, 0), b.ImagePage(56, 0) + kTiny.page_bytes()), before);
    b.Destroy();
  }
}

// On a 16-bit device the first 42 bytes of the re-mark pages are exchanged
// in pairs; the list page is not.
TEST(Mtk6516, SixteenBitDeviceSwapsTheReMarkText) {
  const Geometry wide{"tiny 1024+32 x16", 64, 8, 1024, 32, 16, 8, 0};
  SchemeBench b(wide, 4);
  b.PadImage(64);
  b.SetFeature("BB: mark position", 0);
  b.Build(238);
  b.SetBadBlocks(1, {700 % 64});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  std::vector<uint8_t> mark = RemarkPage(wide, 2048);
  for (size_t i = 0; i < 42; i += 2) std::swap(mark[i], mark[i + 1]);
  EXPECT_EQ(mark[40], 0xFF);
  EXPECT_EQ(mark[41], 0x00);
  b.ExpectPageBytes(0, 63, 0, 0, mark);
  b.ExpectPageBytes(1, 63, 7, 0, ListPage(wide, {700 % 64}));
  EXPECT_TRUE(b.Verify().empty());
  b.Destroy();
}

// Scheme 242: the extra logical block is skipped like every other and
// nothing is rewritten.
TEST(Mtk6516, ReedSolomonVariantIsSkipWithOneMoreBlock) {
  SchemeBench b(kTiny, 16);
  b.PadImage(64);
  sim::os::clear_debug_output();
  b.Build(242);  // "BB: mark position" not needed
  EXPECT_NE(sim::os::debug_output().find("BBMgr_Skip_With_Hamming_ECC::Initialize\n"), std::string::npos);
  EXPECT_EQ(b.scheme()->NumBlocksProgGet(), 57u);
  EXPECT_FALSE(b.scheme()->NeedBBMStyleErase());
  b.SetBadBlocks(0, {5, 40});
  b.SetBadBlocks(2, {1, 2, 3});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  b.ExpectSkipPlacement();
  EXPECT_EQ(b.Placement(0).at(56), 58u);
  EXPECT_EQ(b.Placement(2).at(56), 59u);
  b.ExpectBlocksAt({{0, 15, 16}, {2, 0, 0}, {2, 1, 4}});
  EXPECT_TRUE(b.Verify().empty());
  b.Destroy();

  // With the image filling the device, a socket at the maximum runs past
  // the device's end with its extra block.
  SchemeBench full(kTiny, 16);
  full.PadImage(64);
  full.Build(242);
  full.SetBadBlocks(1, {1, 2, 3, 4, 5, 6, 7, 8});
  ASSERT_FALSE(full.PowerUp().stop);
  EXPECT_EQ(ErrorOf([&] { full.Program(); }).code, 40u);
}

TEST(Mtk6516, Refusals) {
  struct Case {
    const char* label;
    uint32_t real_blocks, padded;
    bool position_given;
    uint32_t position;
    std::string msg;
  };
  const Case cases[] = {
      {"no mark position", 16, 64, false, 0, "Missing parameter: BB: mark position"},
      {"mark beyond the page", 16, 64, true, 32,
       "BB: mark position 32 puts the re-mark byte at 2112, beyond the page of 2112 bytes"},
      {"image short of the re-mark block", 16, 0, true, 0,
       "The re-mark block (logical block 16) lies beyond the image's 16 blocks: the image must reach it"},
      {"image one block short", 56, 0, true, 0,
       "The re-mark block (logical block 56) lies beyond the image's 56 blocks: the image must reach it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SchemeBench b(kTiny, c.real_blocks);
    if (c.padded) b.PadImage(c.padded);
    if (c.position_given) b.SetFeature("BB: mark position", c.position);
    const auto e = ErrorOf([&] { b.Build(238); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.msg, c.msg);
  }
}

// A socket whose last image block would land on the re-mark block refuses
// the job at power-up.
TEST(Mtk6516, LastImageBlockOnTheReMarkBlockRefused) {
  SchemeBench b(kTiny, 16);
  b.PadImage(64);
  b.SetFeature("BB: mark position", 0);
  b.Build(238);
  b.SetBadBlocks(2, {1, 2, 3, 4, 5, 6, 7, 8});
  const auto e = ErrorOf([&] { b.PowerUp(); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.msg, "Skt2: image block 55 would go to device block 63, where the re-mark block lies");
}

// A list longer than its page fails the socket.
TEST(Mtk6516, ListLongerThanItsPageFailsTheSocket) {
  const Geometry many{"2048+64 x8, 600 bad", 1024, 4, 2048, 64, 8, 600, 0};
  SchemeBench l(many, 2);
  l.PadImage(1024);
  l.SetFeature("BB: mark position", 0);
  l.Build(238);
  std::vector<uint32_t> bad;
  for (uint32_t blk = 1; blk <= 529; ++blk) bad.push_back(blk);
  l.SetBadBlocks(3, bad);
  EXPECT_FALSE(l.PowerUp().stop);
  EXPECT_TRUE(Logged(l.host(),
                     "The re-mark block's list page of Skt1 cannot hold its 529 bad blocks (room for 528)"));
  ASSERT_TRUE(OneFailureOn(l.host(), AlgorithmTypes::DEV_OP_ACCESS, 0x8));
}

}  // namespace
