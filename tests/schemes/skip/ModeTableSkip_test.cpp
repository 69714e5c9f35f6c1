// The Brelvanic table skip schemes (53 "Brelvanic Mode4 style", 72
// "Brelvanic Mode5 style") on the scheme bench: the table block on each
// socket's first good block, image block b on good block b + offset + 1,
// the table page per socket, and the sockets and jobs they refuse.
#include <gtest/gtest.h>

#include "schemes/skip/BBMgr_MODE4.h"
#include "schemes/skip/BBMgr_MODE5.h"
#include "schemes/skip/ModeTableSkip.h"
#include "sim/SimOS.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"
#include "tests/schemes/DescriptorFields.h"

using bbmtest::Geometry;
using bbmtest::Page;
using bbmtest::SchemeBench;
using testsupport::ErrorOf;
using testsupport::FailuresOf;
using testsupport::OneFailureOn;

namespace {

const Geometry kTiny = Geometry::Tiny(64, 4, 8);

// The table page worked out by hand: name, 00, FF FF, count, then the
// entries low byte first from byte 19 (Mode4) or 20 (Mode5).
Page TablePage(bool mode5, const std::vector<uint32_t>& bad, uint32_t bytes = kTiny.page_bytes()) {
  Page p(bytes, 0xFF);
  const char* name = mode5 ? "NAND002GMODE5" : "NAND128MMODE4";
  std::copy(name, name + 13, p.begin());
  p[13] = 0x00;
  const uint32_t count = uint32_t(bad.size()) + 1;
  p[16] = uint8_t(count);
  p[17] = mode5 ? uint8_t(count >> 8) : 0x00;
  p[18] = 0x00;
  uint32_t at = 19;
  if (mode5) p[at++] = 0x00;
  for (uint32_t b : bad) {
    p[at++] = uint8_t(b);
    p[at++] = uint8_t(b >> 8);
  }
  return p;
}

desctest::Fields List(const ModeTableRules& r) {
  desctest::Fields f;
  f.Value("name", r.name);
  f.Enum("count", r.count, {"kOneByte", "kTwoBytes"});
  f.Num("entries_at", r.entries_at);
  f.Num("enable_table_block", r.enable_table_block);
  return f;
}

// How the members differ from the template (a default-made descriptor,
// Mode4's table); the family has no texts.
TEST(ModeTableSkip, MembersDescriptors) {
  const struct {
    const char* member;
    const ModeTableRules& rules;
    const char* format;
  } rows[] = {
      {"53 Mode4", BBMgr_MODE4::kRules, ""},
      {"72 Mode5", BBMgr_MODE5::kRules,
       "name=NAND002GMODE5 count=kTwoBytes entries_at=20 enable_table_block=true"},
  };
  const desctest::Fields reference = List(ModeTableRules());
  for (const auto& row : rows) {
    SCOPED_TRACE(row.member);
    EXPECT_EQ(desctest::Changed(List(row.rules), reference), row.format);
  }
}

TEST(ModeTableSkip, TableBlockAndLayoutPerSocket) {
  for (const bool mode5 : {false, true}) {
    SCOPED_TRACE(mode5 ? "Mode5" : "Mode4");
    SchemeBench b(kTiny, 5);
    b.PadImage(64);  // the table block, logical 56, within the image
    b.Build(mode5 ? 72 : 53);
    EXPECT_EQ(b.scheme()->NumBlocksProgGet(), 57u);
    EXPECT_EQ(b.scheme()->NumBlocksReadGet(), 56u);
    b.SetBadBlocks(1, {2, 5});
    b.SetBadBlocks(2, {1});
    b.SetBadBlocks(3, {0});  // block 0 bad: the socket fails, as with every skip scheme
    ASSERT_FALSE(b.PowerUp().stop);
    EXPECT_TRUE(testsupport::Logged(b.host(), "Block 0 is bad on Skt1"));
    b.Program();
    const Page none = TablePage(mode5, {}), dut1 = TablePage(mode5, {2, 5}), dut2 = TablePage(mode5, {1});
    EXPECT_EQ(std::vector<uint8_t>(dut1.begin() + 16, dut1.begin() + 25),
              mode5 ? (std::vector<uint8_t>{0x03, 0x00, 0x00, 0x00, 0x02, 0x00, 0x05, 0x00, 0xFF})
                    : (std::vector<uint8_t>{0x03, 0x00, 0x00, 0x02, 0x00, 0x05, 0x00, 0xFF, 0xFF}));
    for (uint32_t p = 0; p < 4; ++p) {
      b.ExpectPageBytes(0, 0, p, 0, none);
      b.ExpectPageBytes(1, 0, p, 0, dut1);
      b.ExpectPageBytes(2, 0, p, 0, dut2);
    }
    b.ExpectBlocksAt({{0, 0, 1},
                      {0, 4, 5},  // no bad blocks
                      {1, 0, 1},
                      {1, 1, 3},
                      {1, 2, 4},
                      {1, 3, 6},  // bad 2 and 5
                      {2, 0, 2},
                      {2, 1, 3}});  // bad 1
    EXPECT_TRUE(b.WrittenBlocks(3).empty());
    EXPECT_TRUE(b.Verify().empty());
    sim::os::clear_debug_output();
    b.Destroy();
    EXPECT_NE(sim::os::debug_output().find(mode5 ? "BBMgr_MODE5: dtor\n" : "BBMgr_MODE4: dtor\n"),
              std::string::npos);
  }
}

TEST(ModeTableSkip, CountFieldOf300BadBlocks) {
  for (const bool mode5 : {false, true}) {
    SchemeBench b(Geometry::Tiny(1024, 2, 301), 1);
    b.PadImage(1024);
    b.Build(mode5 ? 72 : 53);
    std::vector<uint32_t> bad;
    for (uint32_t i = 0; i < 300; ++i) bad.push_back(100 + 2 * i);
    b.SetBadBlocks(0, bad);
    ASSERT_FALSE(b.PowerUp().stop);
    EXPECT_TRUE(b.host().failures.empty());
    const uint8_t* t = b.as<ModeTableSkip>()->m_pTablePage[0];
    EXPECT_EQ(t[16], 0x2D);  // 301
    EXPECT_EQ(t[17], mode5 ? 0x01 : 0x00);
    const uint32_t last = (mode5 ? 20 : 19) + 2 * 299;
    EXPECT_EQ(t[last], uint8_t(698));
    EXPECT_EQ(t[last + 1], 698 >> 8);
    EXPECT_EQ(t[last + 2], 0xFF);
  }
}

// With an offset the first offset + 1 good blocks stay unprogrammed, no
// table is written and the image needs no padding.
TEST(ModeTableSkip, OffsetShiftsTheImageAndDropsTheTable) {
  SchemeBench b(kTiny, 5);
  b.SetFeature("device blocks offset", 2);
  b.Build(53);
  EXPECT_EQ(b.scheme()->NumBlocksProgGet(), 5u);
  b.SetBadBlocks(1, {1});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  b.ExpectBlocksAt({{0, 0, 3}, {0, 4, 7}, {1, 0, 4}, {1, 4, 8}});
  b.ExpectBlocksBlank({{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 2}, {1, 3}});
  EXPECT_TRUE(b.Verify().empty());
}

// Mode5 enables the table block in the host's program and erase lists.
TEST(ModeTableSkip, Mode5EnablesTheTableBlock) {
  for (const bool mode5 : {false, true}) {
    SchemeBench b(kTiny, 5);
    b.PadImage(64);
    b.host().disabled[0] = {56};
    b.host().disabled[1] = {56};
    b.Build(mode5 ? 72 : 53);
    EXPECT_EQ(b.host().disabled[0].count(56), mode5 ? 0u : 1u);
    EXPECT_EQ(b.host().disabled[1].count(56), mode5 ? 0u : 1u);
  }
}

// A socket whose bad blocks leave no good block for the last image block
// fails at power-up; the others go on.
TEST(ModeTableSkip, SocketAtTheMaximumBadBlocksFails) {
  for (const bool mode5 : {false, true}) {
    SCOPED_TRACE(mode5 ? "Mode5" : "Mode4");
    SchemeBench b(kTiny, 5);
    b.PadImage(64);
    b.Build(mode5 ? 72 : 53);
    b.SetBadBlocks(
        2, {1, 2, 3, 4, 5, 6, 7, 8});  // the maximum: 56 good blocks for the table and 56 image blocks
    b.SetBadBlocks(0, {1, 2, 3, 4, 5, 6, 7});
    EXPECT_FALSE(b.PowerUp().stop);
    EXPECT_TRUE(
        testsupport::Logged(b.host(), "Skt2 has 8 bad blocks: no good block is left for image block 55"));
    ASSERT_TRUE(OneFailureOn(b.host(), AlgorithmTypes::DEV_OP_ACCESS, 0x04));
    b.Program();
    EXPECT_TRUE(b.WrittenBlocks(2).empty());
    b.ExpectBlocksAt({{0, 0, 8}, {0, 4, 12}, {1, 4, 5}});
    b.ExpectPageBytes(0, 0, 0, 0, TablePage(mode5, {1, 2, 3, 4, 5, 6, 7}));
  }
}

// 512 + 16-byte pages hold 254 entries after the 19 or 20 head bytes.
TEST(ModeTableSkip, ListLongerThanTheTablePageFailsItsSocket) {
  for (const bool mode5 : {false, true}) {
    SCOPED_TRACE(mode5 ? "Mode5" : "Mode4");
    SchemeBench s(Geometry{"512+16 x8, 1024 blocks", 1024, 2, 512, 16, 8, 300, 5}, 1);
    s.PadImage(1024);
    s.Build(mode5 ? 72 : 53);
    std::vector<uint32_t> bad;
    for (uint32_t i = 0; i < 255; ++i) bad.push_back(10 + i);
    s.SetBadBlocks(3, bad);
    s.SetBadBlocks(1, std::vector<uint32_t>(bad.begin(), bad.begin() + 254));
    EXPECT_FALSE(s.PowerUp().stop);
    EXPECT_TRUE(testsupport::Logged(
        s.host(), "The bad-block table page of Skt1 cannot hold its 255 bad blocks (room for 254)"));
    ASSERT_TRUE(OneFailureOn(s.host(), AlgorithmTypes::DEV_OP_ACCESS, 0x08));
    // DUT1's 254 entries fill its page to the last byte but for the one left over.
    const uint8_t* t = s.as<ModeTableSkip>()->m_pTablePage[1];
    const uint32_t end = (mode5 ? 20 : 19) + 2 * 254;
    EXPECT_EQ(t[end - 2], 263 & 0xFF);
    EXPECT_EQ(t[end - 1], 263 >> 8);
  }
}

TEST(ModeTableSkip, RefusedJobs) {
  struct Case {
    const char* label;
    uint32_t pad;     // image blocks (0: the 5 real ones)
    uint32_t offset;  // 0xFFFFFFFF: not given
    const char* msg;
  };
  const Case cases[] = {
      {"image short of the table block", 0, 0xFFFFFFFFu,
       "The table block (logical block 5) lies beyond the image's 5 blocks: the image must reach it"},
      {"offset 0 given", 56, 0,
       "The table block (logical block 56) lies beyond the image's 56 blocks: the image must reach it"},
      {"offset past the device", 0, 56,
       "device blocks offset 56 and 8 bad blocks allowed leave no block of the 64 for the image"},
      {"offset near 2^32", 0, 0xFFFFFFF9u,
       "device blocks offset 4294967289 and 8 bad blocks allowed leave no block of the 64 for the image"},
  };
  for (const Case& c : cases)
    for (uint32_t id : {53u, 72u}) {
      SCOPED_TRACE(std::string(c.label) + " " + std::to_string(id));
      SchemeBench b(kTiny, 5);
      if (c.pad) b.PadImage(c.pad);
      if (c.offset != 0xFFFFFFFFu) b.SetFeature("device blocks offset", c.offset);
      const auto e = ErrorOf([&] { b.Build(id); });
      EXPECT_EQ(e.code, 553u);
      EXPECT_EQ(e.msg, c.msg);
    }
}

// Page delivery past the scheme's blocks or pages is error 40.
TEST(ModeTableSkip, PageDeliveryOutOfRange) {
  SchemeBench b(kTiny, 5);
  b.PadImage(64);
  b.Build(72);
  ASSERT_FALSE(b.PowerUp().stop);
  BadBlockMgr::DATA_MODE_E mode;
  uint8_t* bufs[4];
  ImagePageInfo info{};
  EXPECT_EQ(ErrorOf([&] { b.scheme()->PageDataGet(57, 0, mode, bufs, info); }).code, 40u);
  EXPECT_EQ(ErrorOf([&] { b.scheme()->PageDataGet(56, 4, mode, bufs, info); }).code, 40u);
  b.scheme()->PageDataGet(56, 3, mode, bufs, info);
  EXPECT_EQ(mode, BadBlockMgr::DM_SOCKET_BUFFERS);
}

}  // namespace
