// The i.MX boot-layout schemes on the scheme bench: the boot area kept in
// place, the FCB check, each socket's DBBT header and table pages, the
// chip-ID page, the read-back of a DBBT and the refusals at Initialize.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "schemes/bootlayout/BBMgr_GMPF_NFC_IMX28_BBT.h"
#include "schemes/bootlayout/BBMgr_GMPF_NFC_IMX6_BBT.h"
#include "schemes/bootlayout/BBMgr_Skip_DBBT_MPF_BCH8_iMX6.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"
#include "tests/schemes/DescriptorFields.h"
#include "tests/schemes/bootlayout/ImxBootTestSupport.h"

using bbmtest::Geometry;
using bbmtest::kEveryDut;
using bbmtest::Page;
using bbmtest::PartitionRow;
using bbmtest::SchemeBench;
using imxtest::Form;
using testsupport::ErrorOf;
using testsupport::FailuresOf;
using testsupport::Logged;
using testsupport::OneFailureOn;

namespace {

// Boot partitions 0..3 and 4..7, the firmware partition from block 8.
const std::vector<PartitionRow> kBoot = {{0, 3, 4}, {4, 7, 4}, {8, 40, 20}};

Page ImagePageOf(SchemeBench& b, uint32_t blk, uint32_t page) {
  const uint8_t* p = b.ImagePage(blk, page);
  return Page(p, p + b.geo().page_bytes());
}
void SetImagePage(SchemeBench& b, uint32_t blk, uint32_t page, const Page& p) {
  std::copy(p.begin(), p.end(), b.ImagePage(blk, page));
}

// "QMP Partition n Attribute" for the 16 partitions (325 needs them all).
void Attributes(SchemeBench& b) {
  for (int n = 1; n <= 16; ++n)
    b.SetFeature("QMP Partition " + std::to_string(n) + " Attribute", uint32_t(n));
}

// A bench of 64 blocks of 8 pages with the FCB in block 0 and the DBBT
// template in block 4 of the image.
struct Boot {
  SchemeBench b;
  Page tmpl;
  explicit Boot(const Geometry& g = Geometry::Tiny(64, 8, 8), uint32_t imgBlocks = 16) : b(g, imgBlocks) {
    b.SetPartitions(kBoot);
    Attributes(b);
    SetImagePage(b, 0, 0, imxtest::FcbPage(ImagePageOf(b, 0, 0)));
    tmpl = imxtest::Template(g.page_bytes());
    SetImagePage(b, 4, 0, tmpl);
  }
  const Page& At(int dut, uint32_t blk, uint32_t page) {
    static const Page none;
    const Page* p = b.DevicePage(dut, blk, page);
    return p ? *p : none;
  }
};

// The three classes: one core, their own DBBT forms and lines.
struct Variant {
  uint32_t id;
  Form form;
  const char* banner;
  const char* name;
  uint32_t hp;  // the header's page in a DBBT block, the table 4 pages later
};
const Variant kVariants[] = {
    {281, Form::kChecksum, "BBMgr_IMX28_BBT built on ", "Imx28", 0},
    {326, Form::kChecksum, "BBMgr_IMX6/iMX28_BBT built on ", "Imx6", 2},
    {325, Form::kVersion, "BBMgr_IMX28_BBT built on ", "SkipDbbtImx6", 0},
};

void PrintTo(const Variant& v, std::ostream* os) { *os << v.name << " (" << v.id << ")"; }

class ImxBootVariants : public testing::TestWithParam<Variant> {};

TEST_P(ImxBootVariants, BootAreaInPlaceAndEachSocketsDbbtPages) {
  const Variant& v = GetParam();
  Boot t;
  t.b.SetFeature("iMX DBBT Create?", 1);
  // 326: the template at image page 2 (block 0), the header on page 2 of
  // every DBBT block; the others ignore the feature.
  t.b.SetFeature("iMX DBBT Starting Page #", 2);
  SetImagePage(t.b, 0, 2, t.tmpl);
  t.b.Build(v.id);
  // DUT 0: a DBBT block bad; DUT 1: a boot block and a firmware block; DUT 3
  // two firmware blocks; DUT 2 none.
  t.b.SetBadBlocks({{5, 0x1}, {2, 0x2}, {10, 0x2}, {9, 0x8}, {12, 0x8}});
  ASSERT_FALSE(t.b.PowerUp().stop);
  t.b.Program();
  const std::vector<uint32_t> bad[4] = {{5}, {2, 10}, {}, {9, 12}};
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE(d);
    const Page header = imxtest::HeaderPage(t.tmpl, v.form, uint32_t(bad[d].size()));
    const Page table = imxtest::TablePage(v.form, bad[d]);
    for (uint32_t blk = 4; blk < 8; ++blk) {
      if (d == 0 && blk == 5) continue;
      EXPECT_EQ(t.At(d, blk, v.hp), header) << blk;
      EXPECT_EQ(t.At(d, blk, v.hp + 4), table) << blk;
      t.b.ExpectPageIsImage(d, blk, 1, blk, 1);
    }
  }
  // Bad boot blocks keep their place and are left unprogrammed.
  t.b.ExpectBlocksBlank({{0, 5}, {1, 2}});
  t.b.ExpectBlocksAt({{kEveryDut, 0, 0}, {0, 2, 2}, {2, 3, 3}, {1, 3, 3}, {0, 8, 8}});
  // The firmware partition skips: DUT 1 10 -> 11, DUT 3 9 -> 10, 10 -> 11, 11 -> 13.
  t.b.ExpectBlocksAt({{1, 10, 11}, {1, 9, 9}, {3, 9, 10}, {3, 10, 11}, {3, 11, 13}, {0, 15, 15}});
  EXPECT_TRUE(t.b.Verify().empty());
  // The fields as bytes.
  const Page& h1 = t.At(1, 4, v.hp);
  const Page& t1 = t.At(1, 4, v.hp + 4);
  EXPECT_EQ(Page(t1.begin() + 14, t1.begin() + 26), (Page{2, 0, 0, 0, 2, 0, 0, 0, 10, 0, 0, 0}));
  if (v.form == Form::kChecksum) {
    EXPECT_EQ(Page(h1.begin() + 22, h1.begin() + 30), (Page{2, 0, 0, 0, 1, 0, 0, 0}));
  } else {
    // The template's bytes 22..25 stay; no checksum.
    EXPECT_EQ(Page(h1.begin() + 10, h1.begin() + 30),
              (Page{0, 0, 0,          0,          'D',        'B',        'B', 'T', 0, 0,
                    0, 1, t.tmpl[22], t.tmpl[23], t.tmpl[24], t.tmpl[25], 1,   0,   0, 0}));
    EXPECT_EQ(t.At(2, 4, v.hp + 4), Page(imxtest::kP, 0xFF));
    EXPECT_EQ(Page(t.At(2, 4, v.hp).begin() + 26, t.At(2, 4, v.hp).begin() + 30), (Page{0, 0, 0, 0}));
  }

  const std::string fcb = "FCB  Blk:0 P:0 S:840 ";
  EXPECT_TRUE(t.b.LogHas(fcb + "ChkSum32: "));
  EXPECT_TRUE(t.b.LogHas("recalculated & matched image."));
  EXPECT_TRUE(Logged(t.b.host(), fcb + "ECC-SED: recalculated & Verified with image."));
  EXPECT_TRUE(Logged(t.b.host(), "BB found & ignored for Skt: 3 P: 0 i:1 LogB:    2 Map2:    2 EndP:    3"));
  EXPECT_TRUE(Logged(t.b.host(), "PageDataGet-Device bad block igored DUT 4 block: 5"));
  // The DBBT line once per power-up: the first socket's page.
  const Page& h0 = t.At(0, 4, v.hp);
  const auto e = imxtest::LastParity(h0);
  char line[120];
  std::snprintf(line, sizeof line,
                "DBBT Page:0 Added CRC: %2X %2X %2X %2X,  ECC: %2X%2X%2X%2X  %2X%2X%2X%2X  %2X%2X%2X%2X %2X ",
                h0[10], h0[11], h0[12], h0[13], e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8], e[9],
                e[10], e[11], e[12]);
  int dbbtLines = 0;
  for (const auto& l : t.b.host().event_log) dbbtLines += l.rfind("DBBT Page:", 0) == 0;
  EXPECT_EQ(dbbtLines, 1);
  EXPECT_TRUE(Logged(t.b.host(), line));
  EXPECT_TRUE(t.b.LogHas(v.banner));
  EXPECT_TRUE(t.b.LogHas(" - FW Blk:8 FCB:4 DBBT:4 1 0 4096 dbg:1"));
}

INSTANTIATE_TEST_SUITE_P(Classes, ImxBootVariants, testing::ValuesIn(kVariants),
                         [](const testing::TestParamInfo<Variant>& i) { return std::string(i.param.name); });

TEST(ImxBoot28, WithoutDbbtPagesTheDbbtBlocksAreASkipPartition) {
  Boot t;
  t.b.Build(281);
  t.b.SetBadBlocks({{4, 0x2}, {5, 0x3}, {6, 0x2}, {7, 0x2}});
  ASSERT_FALSE(t.b.PowerUp().stop);
  // DUT 1 has no good block in it: failed.  DUT 0 skips 5, so its last
  // logical block 7 lies past the partition on block 8, which logical
  // block 8 takes: failed with a line naming the block, nothing lost
  // silently.
  EXPECT_TRUE(Logged(t.b.host(), "Not enough good blocks in partition 1 on DUT3 \n"));
  EXPECT_TRUE(
      Logged(t.b.host(), "Skt4: partition 1 runs past its end: logical blocks 7 and 8 both map to block 8"));
  const auto f = FailuresOf(t.b.host(), AlgorithmTypes::DEV_OP_ACCESS);
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].mask, 0x2);
  EXPECT_EQ(f[1].mask, 0x1);
  t.b.Program();
  t.b.ExpectBlocksAt({{2, 4, 4}, {2, 7, 7}, {3, 8, 8}});
  t.b.ExpectPageIsImage(2, 4, 0, 4, 0);
  EXPECT_TRUE(t.b.Verify().empty());
}

// A skip partition's last logical blocks go past its end, as far as its
// bad blocks push them; where a block past the end is the next partition's,
// or one a logical block outside every partition takes when it is
// programmed, the socket fails with a line naming the block.
TEST(ImxBoot28, SkipPartitionRunsPastItsEnd) {
  struct Case {
    const char* what;
    std::vector<PartitionRow> parts;
    uint32_t imgBlocks;
    const char* line;  // nullptr: the socket passes
  };
  const Case cases[] = {
      {"blocks after it unused", {{0, 3, 4}, {4, 7, 4}, {8, 15, 6}}, 16, nullptr},
      {"the next partition's block",
       {{0, 3, 4}, {4, 7, 4}, {8, 15, 6}, {16, 30, 10}},
       16,
       "Skt2: partition 2 runs past its end: logical blocks 15 and 16 both map to block 16"},
      {"a programmed block outside the partitions",
       {{0, 3, 4}, {4, 7, 4}, {8, 15, 6}},
       24,
       "Skt2: partition 2 runs past its end: logical blocks 15 and 16 both map to block 16"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Boot t(Geometry::Tiny(64, 8, 8), c.imgBlocks);
    t.b.SetPartitions(c.parts);
    t.b.Build(281);
    t.b.SetBadBlocks(2, {10});
    ASSERT_FALSE(t.b.PowerUp().stop);
    EXPECT_EQ(t.b.Phys(2, 15), 16u);
    t.b.host().current_op = AlgorithmTypes::DEV_OP_PROGRAM;
    t.b.Program();
    const auto f = FailuresOf(t.b.host(), AlgorithmTypes::DEV_OP_ACCESS);
    if (c.line == nullptr) {
      EXPECT_TRUE(f.empty());
      t.b.ExpectBlocksAt({{2, 9, 9}, {2, 10, 11}, {2, 15, 16}, {1, 15, 15}});
      EXPECT_TRUE(t.b.Verify().empty());
      continue;
    }
    EXPECT_TRUE(Logged(t.b.host(), c.line));
    ASSERT_TRUE(OneFailureOn(f, 0x4));
    // Block 16 holds one logical block, never two: a partition's block fails
    // the socket at the mapping, before anything is programmed; a block
    // outside the partitions when it comes to be programmed.
    if (c.parts.size() == 4)
      EXPECT_TRUE(t.b.WrittenBlocks(2).empty());
    else
      t.b.ExpectBlocksAt({{1, 16, 16}, {2, 15, 16}});
  }
}

TEST(ImxBoot28, MapOfThePartitions) {
  struct Case {
    const char* what;
    std::vector<PartitionRow> parts;
    std::vector<uint32_t> bad;
    std::map<uint32_t, uint32_t> map;
    const char* failure;  // nullptr: none
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"boot partition with a bad block", {{0, 3, 4}, {4, 7, 4}, {8, 99, 90}}, {2}, {{2, 2}, {3, 3}},
       nullptr},
      {"boot partition all bad", {{1, 3, 3}, {4, 7, 4}, {8, 99, 90}}, {1, 2, 3}, {{1, 1}, {3, 3}},
       "Not enough good blocks in partition 0 on DUT4 \n"},
      {"skip partition", {{0, 3, 4}, {4, 7, 4}, {8, 99, 90}}, {10, 11},
       {{10, 12}, {97, 99}, {98, 100}, {99, 101}},
       nullptr},
      {"skip partition short", {{0, 3, 4}, {4, 7, 4}, {8, 11, 3}}, {9, 10}, {{8, 8}, {9, 11}},
       "Not enough blocks in partition 2 on DUT4 \n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SchemeBench b(Geometry::Tiny(128, 8, 8), 8);
    b.SetPartitions(c.parts);
    b.SetFeature("iMX DBBT Create?", 1);
    SetImagePage(b, 4, 0, imxtest::Template());
    b.Build(281);
    b.SetBadBlocks(0, c.bad);
    ASSERT_FALSE(b.PowerUp().stop);
    for (const auto& m : c.map) EXPECT_EQ(b.Phys(0, m.first), m.second) << m.first;
    const auto f = FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS);
    EXPECT_EQ(f.size(), c.failure ? 1u : 0u);
    if (c.failure) {
      EXPECT_TRUE(Logged(b.host(), c.failure));
    }
  }
}

TEST(ImxBoot28, TableOfTheLastPartitionOnlyAndOfManyBlocks) {
  {
    SchemeBench b(Geometry::Tiny(512, 8, 8), 8);
    b.SetPartitions({{0, 7, 8}, {8, 511, 400}});
    b.SetFeature("iMX DBBT Create?", 1);
    b.SetFeature("iMX DBBT last partition included in DBBT", 1);
    const Page tmpl = imxtest::Template();
    SetImagePage(b, 4, 0, tmpl);
    b.Build(281);
    // Block 7, the last partition's last block, is listed; 9 lies past it.
    b.SetBadBlocks(0, {5, 7, 9, 300});
    ASSERT_FALSE(b.PowerUp().stop);
    b.Program();
    const Page* table = b.DevicePage(0, 4, 4);
    ASSERT_TRUE(table);
    EXPECT_EQ(*table, imxtest::TablePage(Form::kChecksum, {5, 7}));
    EXPECT_EQ(*b.DevicePage(0, 4, 0), imxtest::HeaderPage(tmpl, Form::kChecksum, 2));
  }
  // 130 entries: the list goes on in chunk 1's data, past chunk 0's parity.
  SchemeBench b(Geometry::Tiny(1024, 8, 200), 8);
  b.SetPartitions({{0, 7, 8}, {8, 1023, 800}});
  b.SetFeature("iMX DBBT Create?", 1);
  SetImagePage(b, 4, 0, imxtest::Template());
  b.Build(281);
  std::vector<uint32_t> bad;
  for (uint32_t k = 0; k < 130; ++k) bad.push_back(600 + 2 * k);
  b.SetBadBlocks(2, bad);
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  const Page* table = b.DevicePage(2, 6, 4);
  ASSERT_TRUE(table);
  EXPECT_EQ(*table, imxtest::TablePage(Form::kChecksum, bad));
  // Entry 126 is the first in chunk 1 (page byte 535).
  EXPECT_EQ((*table)[535], uint8_t(600 + 2 * 126 - 256 * 3));
  EXPECT_EQ((*table)[536], 3);
}

TEST(ImxBoot28, FcbCheckOfBlock0) {
  enum Change { kNone, kParity, kChecksum };
  for (Change c : {kNone, kParity, kChecksum}) {
    SCOPED_TRACE(int(c));
    Boot t;
    Page fcb = ImagePageOf(t.b, 0, 0);
    if (c == kParity) fcb[524 + 100] ^= 0x01;
    if (c == kChecksum) fcb[12] ^= 0x01;
    SetImagePage(t.b, 0, 0, fcb);
    t.b.Build(281);
    ASSERT_FALSE(t.b.PowerUp().stop);
    auto* s = t.b.as<BBMgr_GMPF_NFC_IMX28_BBT>();
    const auto e = ErrorOf([&] { t.b.Program(); });
    const std::string at = "FCB  Blk:0 P:0 S:840 ";
    if (c == kParity) {
      EXPECT_EQ(e.code, 552u);
      EXPECT_EQ(e.msg, "FCB ECC error in Image!");
      char line[100];
      std::snprintf(line, sizeof line, "ECC: %X <-> %X does not match image!", fcb[624],
                    imxtest::Hamming13(fcb[112]));
      EXPECT_TRUE(Logged(t.b.host(), at + line));
      continue;
    }
    EXPECT_EQ(e.code, 0u) << e.msg;
    for (int d = 0; d < 4; ++d) t.b.ExpectPageIsImage(d, 0, 0, 0, 0);
    EXPECT_EQ(s->FcbSeen(), c == kNone ? 1 : 0);
    EXPECT_EQ(t.b.LogHas("ECC-SED: recalculated & Verified with image."), c == kNone);
    // A wrong checksum: no line at all.
    EXPECT_EQ(t.b.LogHas("FCB  Blk"), c == kNone);
  }
}

// The chip-ID page: page 0 of "ChipID-Sector", in a window of its own.
struct ChipId : Boot {
  Page window = Page(imxtest::kP, 0xFF);
  ImagePageInfo info{};
  ChipId() {
    b.SetFeature("ChipID-Programming", 1);
    b.SetFeature("ChipID-Sector", 20);
    for (uint32_t i = 0; i < imxtest::kP; ++i) window[i] = uint8_t(i * 7 + 5);
    info.beg_data_p = window.data();
    info.end_data_p = window.data() + window.size() - 1;
    info.start_sector = 20;
    info.num_sectors = 1;
    info.ms_offset_hi = info.ms_offset_lo = 0xFFFFFFFFu;
  }
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DM_IMAGE_PAGE;
  uint8_t* bufs[4] = {nullptr, nullptr, nullptr, nullptr};
  void Get(uint32_t page) { b.scheme()->PageDataGet(20, page, mode, bufs, info); }
};

TEST(ImxBoot28, ChipIdPageAfterAMatchingFcb) {
  ChipId t;
  const std::string rec = std::string("\x12\x34", 2) + "serial-0001";
  t.b.host().string_features["SIGNATURE"] = rec;
  t.b.Build(281);
  EXPECT_TRUE(Logged(t.b.host(), "iMX28 - Enabled CHIP_ID Block: 20"));
  EXPECT_TRUE(t.b.LogHas(" - FW Blk:8 FCB:4 DBBT:4 0 2 20 dbg:1"));
  EXPECT_TRUE(Logged(t.b.host(), "BBMgr_CHIP_ID Signature found blk#: 20  12 34 73...ff"));
  t.b.SetActiveDuts(0xB);
  ASSERT_FALSE(t.b.PowerUp().stop);
  // Before the FCB page: the window's page.
  t.Get(0);
  EXPECT_EQ(t.mode, BadBlockMgr::DM_IMAGE_PAGE);
  EXPECT_EQ(t.bufs[0], t.window.data());
  t.b.Program();
  t.Get(0);
  ASSERT_EQ(t.mode, BadBlockMgr::DM_SOCKET_BUFFERS);
  std::vector<uint8_t> record(32, 0xFF);
  std::copy(rec.begin(), rec.end(), record.begin());
  record[rec.size()] = 0x00;  // the text's end
  const Page want = imxtest::ChipIdPage(t.window, record);
  for (int d : {0, 1, 3}) EXPECT_EQ(imxtest::Bytes(t.bufs[d], imxtest::kP), want) << d;
  EXPECT_EQ(t.bufs[2], t.window.data());  // DUT 2 is out of the job
  EXPECT_TRUE(Logged(t.b.host(), "CHIP-ID - blk: 20 2 12 34 73"));
  EXPECT_TRUE(Logged(t.b.host(), "CHIP-ID - Blk:20 P:0 - Relocated to offset 10  12 34 73 65"));
  EXPECT_TRUE(t.b.LogHas("CID B:20 P:0 d: 12347365 7269616C  2D303030  crc: "));
  // Every other page of the block: the window's page.
  t.Get(3);
  EXPECT_EQ(t.mode, BadBlockMgr::DM_IMAGE_PAGE);
  EXPECT_EQ(t.bufs[0], t.window.data());
}

TEST(ImxBoot28, ChipIdPageOfTheImageAndWithoutFcb) {
  {
    // No record, an image page erased in its first 32 bytes: the page as it is.
    ChipId t;
    std::fill(t.window.begin(), t.window.begin() + 32, 0xFF);
    t.b.Build(281);
    EXPECT_TRUE(t.b.LogHas(" - FW Blk:8 FCB:4 DBBT:4 0 1 20 dbg:1"));
    ASSERT_FALSE(t.b.PowerUp().stop);
    t.b.Program();
    t.Get(0);
    ASSERT_EQ(t.mode, BadBlockMgr::DM_SOCKET_BUFFERS);
    EXPECT_EQ(imxtest::Bytes(t.bufs[0], imxtest::kP), t.window);
    EXPECT_FALSE(t.b.LogHas("Relocated"));
  }
  {
    // An image page with data in front and no record: its own bytes move.
    ChipId t;
    t.b.Build(281);
    ASSERT_FALSE(t.b.PowerUp().stop);
    t.b.Program();
    t.Get(0);
    EXPECT_EQ(imxtest::Bytes(t.bufs[3], imxtest::kP), imxtest::ChipIdPage(t.window, {}));
  }
  {
    // An FCB whose checksum does not match: no chip-ID page.
    ChipId t;
    t.b.ImagePage(0, 0)[12] ^= 0xFF;
    t.b.Build(281);
    ASSERT_FALSE(t.b.PowerUp().stop);
    t.b.Program();
    t.Get(0);
    EXPECT_EQ(t.mode, BadBlockMgr::DM_IMAGE_PAGE);
    EXPECT_EQ(t.bufs[0], t.window.data());
  }
}

TEST(ImxBoot28, ChipIdWindowAssertions) {
  struct Case {
    const char* what;
    uint32_t bytes, sectors;
    const char* msg;  // nullptr: accepted
    int op;
  };
  const std::vector<Case> cases = {
      {"two pages", 2 * imxtest::kP, 1, "assert failed: img_page_sz <= m_page_sz_bytes", 3},
      {"two blocks", imxtest::kP, 2, "assert failed: img_page_info.num_sectors == 1", 3},
      {"a short window", 100, 1, "assert failed: img_page_sz >= m_page_sz_bytes", 3},
      {"the blank check's two pages", 2 * imxtest::kP, 1, nullptr, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChipId t;
    t.b.Build(281);
    ASSERT_FALSE(t.b.PowerUp().stop);
    Page w(c.bytes, 0xFF);
    t.info.beg_data_p = w.data();
    t.info.end_data_p = w.data() + w.size() - 1;
    t.info.num_sectors = c.sectors;
    // The blank check's window sits at the block's image offset.
    t.info.img_offset_lo = 20 * 8 * imxtest::kP;
    t.b.host().current_op = c.op;
    const auto e = ErrorOf([&] { t.Get(0); });
    if (c.msg == nullptr) {
      EXPECT_EQ(e.code, 0u) << e.msg;
      EXPECT_EQ(t.bufs[0], w.data());
      continue;
    }
    EXPECT_EQ(e.code, 32u);
    EXPECT_EQ(e.msg, c.msg);
  }
}

TEST(ImxBoot28, RefusalsAtInitialize) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, uint32_t>> features;
    std::vector<PartitionRow> parts;
    Geometry geo;
    uint32_t code;
    const char* msg;
    const char* line;  // nullptr: none expected
  };
  const Geometry tiny = Geometry::Tiny(64, 8, 8);
  const std::vector<Case> cases = {
      {"chip-ID block outside the device",
       {{"ChipID-Programming", 1}, {"ChipID-Sector", 64}},
       kBoot,
       tiny,
       553,
       "ChipID-Sector 64 is outside the device (64 blocks).",
       nullptr},
      {"last partition 17",
       {{"iMX DBBT last partition included in DBBT", 17}},
       kBoot,
       tiny,
       553,
       "iMX DBBT last partition included in DBBT 17 names no partition (1 to 16).",
       nullptr},
      {"512-byte pages",
       {},
       kBoot,
       Geometry::Small512(),
       553,
       "Pages of 528 bytes are not supported: the BCH page layout needs 10 + 525 x 1 bytes and the FCB 1036 "
       "bytes.",
       nullptr},
      {"template without DBBT",
       {{"iMX DBBT Create?", 1}, {"iMX FCB Copies", 3}},
       kBoot,
       tiny,
       553,
       "Image: DBBT signature incorrect",
       nullptr},
      {"template beyond the image",
       {{"iMX DBBT Create?", 1}, {"iMX FCB Copies", 30}},
       kBoot,
       tiny,
       553,
       "ImageBufGet failed",
       nullptr},
      {"end beyond the device",
       {},
       {{0, 3, 4}, {4, 70, 4}},
       tiny,
       553,
       "Partition End Address exceeds device size.",
       "Partition Table Error: Partition End Address exceeds device size 1  64 70 "},
      {"start after end",
       {},
       {{0, 3, 4}, {9, 7, 4}},
       tiny,
       553,
       "Partition Start address exceeds end address.",
       "Partition Table Error: Partition Start address exceeds end address 1  64 9 7"},
      {"length beyond size",
       {},
       {{0, 3, 5}},
       tiny,
       553,
       "Partition length exceeds partition size.",
       "Partition Table Error: Partition length exceeds partition size 0  64 0 3"},
      {"overlap", {}, {{0, 3, 4}, {3, 7, 4}}, tiny, 553, "Partition overlap.", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SchemeBench b(c.geo, 16);
    b.SetPartitions(c.parts);
    SetImagePage(b, 4, 0, imxtest::Template(c.geo.page_bytes()));
    for (const auto& f : c.features) b.SetFeature(f.first, f.second);
    const auto e = ErrorOf([&] { b.Build(281); });
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.msg, c.msg);
    if (c.line) {
      EXPECT_TRUE(Logged(b.host(), c.line));
    }
    EXPECT_FALSE(b.LogHas("Partition Table Error: Partition overlap"));
  }
  // A missing partition parameter.
  SchemeBench b(tiny, 16);
  b.SetPartitions(kBoot);
  b.host().features.erase("QMP Partition 7 End");
  const auto e = ErrorOf([&] { b.Build(281); });
  EXPECT_EQ(e.msg, "Missing parameter: QMP Partition 7 End");
}

// A first job programs the devices; the second power-up reads the DBBT back.
struct ReadBack : Boot {
  ReadBack() {
    b.SetFeature("iMX DBBT Create?", 1);
    b.Build(281);
    b.SetBadBlocks({{9, 0x1}, {13, 0x3}, {20, 0x4}});
    EXPECT_FALSE(b.PowerUp().stop);
    b.Program();
    b.SetFeature("bad block detection", 2);
    b.host().event_log.clear();
  }
};

TEST(ImxBoot28, ReadBackOfProgrammedDevices) {
  ReadBack t;
  t.b.SetFeature("Debug Messages in Eventlog", 3);
  t.b.Build(281);
  // The factory marks no longer count: the tables do.
  t.b.SetBadBlocks({});
  const auto r = t.b.PowerUp();
  ASSERT_TRUE(r.scheme_map);
  EXPECT_EQ(r.scan_pages, 25);
  EXPECT_EQ(r.map[9], 0x1);
  EXPECT_EQ(r.map[13], 0x3);
  EXPECT_EQ(r.map[20], 0x4);
  EXPECT_EQ(r.map[10], 0);
  // DUT 3 has no bad block and is no fresh device.
  EXPECT_TRUE(FailuresOf(t.b.host(), AlgorithmTypes::DEV_OP_ACCESS).empty());
  EXPECT_TRUE(Logged(t.b.host(), "DBBT-Signature found-      Dut:1  indx:0  Adr: 16 BB Countt: 0"));
  EXPECT_TRUE(Logged(t.b.host(), "DBBT-Signature found-      Dut:4  indx:0  Adr: 16 BB Countt: 2"));
  EXPECT_TRUE(Logged(t.b.host(), "DBBT-Table found in Dut: 4  indx: 4  BB Count: 2"));
  EXPECT_TRUE(Logged(t.b.host(), "  Tables here: DUT:  4 1 BB-cnt 2   BB-Blk#: 13 13"));
  EXPECT_TRUE(Logged(t.b.host(), "TableQuery  pI, bchkI, pchkI  6 5 1"));
  EXPECT_TRUE(Logged(t.b.host(), "TableQuery  pI, bchkI, pchkI  24 10 4"));
  EXPECT_TRUE(Logged(t.b.host(), "Searching DBBT pageindex:#0 MaxBlk#:25 Psize:800"));
}

TEST(ImxBoot28, ReadBackRefusesAFreshDeviceAmongProgrammedOnes) {
  ReadBack t;
  t.b.Build(281);
  // DUT 2's device is replaced by a fresh one.
  t.b.SetBadBlocks({{9, 0x1}, {13, 0x3}});
  for (uint32_t blk = 0; blk < 16; ++blk)
    for (uint32_t p = 0; p < 8; ++p) t.b.SetDevicePage(2, blk, p, Page(imxtest::kP, 0xFF));
  const auto r = t.b.PowerUp();
  ASSERT_TRUE(r.scheme_map);
  EXPECT_TRUE(Logged(t.b.host(), "Fresh and Reprogram devices are mixed  skt:2 badDUT:4 2"));
  const auto f = FailuresOf(t.b.host(), AlgorithmTypes::DEV_OP_ACCESS);
  ASSERT_TRUE(OneFailureOn(f, 0x4));
  EXPECT_EQ(f[0].address, 0x4242u);
  // Fresh devices only: the factory marks decide.
  for (int d = 0; d < 4; ++d)
    for (uint32_t blk = 0; blk < 16; ++blk)
      for (uint32_t p = 0; p < 8; ++p) t.b.SetDevicePage(d, blk, p, Page(imxtest::kP, 0xFF));
  EXPECT_FALSE(t.b.PowerUp().scheme_map);
}

// A table page whose count is not its header's is not taken: DUT 2's
// block 20 stays out of the map.
TEST(ImxBoot28, ReadBackSkipsATablePageWhoseCountIsNotItsHeaders) {
  ReadBack t;
  t.b.Build(281);
  t.b.SetBadBlocks({});
  int changed = 0;
  for (uint32_t blk = 4; blk < 8; ++blk) {
    const Page* p = t.b.DevicePage(2, blk, 4);
    if (p == nullptr || (*p)[14] != 1) continue;
    Page q = *p;
    q[14] = 2;  // the header says 1
    t.b.SetDevicePage(2, blk, 4, q);
    ++changed;
  }
  ASSERT_GT(changed, 0);
  const auto r = t.b.PowerUp();
  ASSERT_TRUE(r.scheme_map);
  EXPECT_EQ(r.map[20], 0);
  EXPECT_EQ(r.map[13], 0x3);
}

TEST(ImxBoot28, SixteenBitDevicesGetTheirPagesSwapped) {
  const Geometry g{"tiny 1024+32 x16", 64, 8, 1024, 32, 16, 8, 0};
  Boot t(g);
  t.b.SetFeature("iMX DBBT Create?", 1);
  t.b.Build(281);
  t.b.SetBadBlocks(1, {9});
  ASSERT_FALSE(t.b.PowerUp().stop);
  t.b.Program();
  EXPECT_EQ(t.At(1, 6, 0), imxtest::HeaderPage(t.tmpl, Form::kChecksum, 1, 2048, true));
  EXPECT_EQ(t.At(1, 6, 4), imxtest::TablePage(Form::kChecksum, {9}, imxtest::kP, 1024, true));
  EXPECT_TRUE(t.b.Verify().empty());
  // And read back through the swap.
  t.b.SetFeature("bad block detection", 2);
  t.b.Build(281);
  t.b.SetBadBlocks({});
  const auto r = t.b.PowerUp();
  ASSERT_TRUE(r.scheme_map);
  EXPECT_EQ(r.map[9], 0x2);
}

TEST(ImxBoot28, DestructorLine) {
  Boot t;
  t.b.Build(281);
  t.b.Destroy();
  EXPECT_TRUE(Logged(t.b.host(), "IMX28 dtor 40"));
}

// ---- 326: the DBBT pages placed by "iMX DBBT Starting Page #", every FCB
// block checked, its own class-wide flags and lines.

TEST(ImxBoot6, StartPagePlacesTheTemplateAndThePagesAndTheReadBack) {
  Boot t;
  // Image page 2 (block 0, page 2): the header on page 2 of every DBBT
  // block, the table on page 6.
  SetImagePage(t.b, 4, 0, ImagePageOf(t.b, 5, 0));
  SetImagePage(t.b, 0, 2, t.tmpl);
  t.b.SetFeature("iMX DBBT Create?", 1);
  t.b.SetFeature("iMX DBBT Starting Page #", 2);
  t.b.Build(326);
  t.b.SetBadBlocks({{11, 0x2}, {6, 0x4}});
  ASSERT_FALSE(t.b.PowerUp().stop);
  t.b.Program();
  for (uint32_t blk = 4; blk < 8; ++blk) {
    EXPECT_EQ(t.At(1, blk, 2), imxtest::HeaderPage(t.tmpl, Form::kChecksum, 1)) << blk;
    EXPECT_EQ(t.At(1, blk, 6), imxtest::TablePage(Form::kChecksum, {11})) << blk;
    for (uint32_t p : {0u, 4u}) t.b.ExpectPageIsImage(1, blk, p, blk, p);
  }
  t.b.ExpectBlocksBlank({{2, 6}});
  // The pages of its placement are the ones read back.
  t.b.SetFeature("bad block detection", 2);
  t.b.Build(326);
  t.b.SetBadBlocks({});
  const auto r = t.b.PowerUp();
  ASSERT_TRUE(r.scheme_map);
  EXPECT_EQ(r.scan_pages, 8);
  EXPECT_EQ(r.map[11], 0x2);
  EXPECT_EQ(r.map[6], 0x4);
  EXPECT_TRUE(FailuresOf(t.b.host(), AlgorithmTypes::DEV_OP_ACCESS).empty());
}

TEST(ImxBoot6, ReadBackStaysOnTheDevice) {
  // DBBT blocks 62 .. 99 of a 64-block device: pages of blocks 62 and 63.
  Boot t;
  t.b.SetFeature("iMX FCB Copies", 62);
  t.b.SetFeature("iMX FW Starting Block #", 100);
  t.b.SetFeature("iMX DBBT Starting Page #", 0);
  t.b.SetFeature("bad block detection", 2);
  t.b.Build(326);
  EXPECT_EQ(t.b.PowerUp().scan_pages, 4);
}

TEST(ImxBoot6, DefaultStartPageReplacesNoPageAndALateTablePageIsRefused) {
  {
    // 256 on blocks of 64 pages: the template from image page 256 (block 4,
    // page 0), and no page of a DBBT block has that index: the DBBT blocks
    // get the image's pages, and the read-back looks for none.
    Boot t(Geometry::Tiny(64, 64, 8), 8);
    t.b.SetFeature("iMX DBBT Create?", 1);
    t.b.Build(326);
    t.b.SetBadBlocks(3, {9});
    ASSERT_FALSE(t.b.PowerUp().stop);
    t.b.Program();
    for (uint32_t blk = 4; blk < 8; ++blk)
      for (uint32_t p : {0u, 4u}) t.b.ExpectPageIsImage(3, blk, p, blk, p);
    EXPECT_EQ(t.b.scheme()->BB_TableGetNumPages(), 0);
  }
  Boot t;
  t.b.SetFeature("iMX DBBT Create?", 1);
  SetImagePage(t.b, 0, 4, t.tmpl);
  t.b.SetFeature("iMX DBBT Starting Page #", 4);
  const auto e = ErrorOf([&] { t.b.Build(326); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.msg, "iMX DBBT Starting Page # 4 places the DBBT table page at page 8 of blocks of 8 pages.");
}

TEST(ImxBoot6, EveryFcbBlockIsChecked) {
  // Block 1 carries an FCB with a matching checksum and one wrong parity
  // byte: 326 stops there, 281 programs it as it is.
  for (uint32_t id : {326u, 281u}) {
    SCOPED_TRACE(id);
    Boot t;
    Page fcb = imxtest::FcbPage(ImagePageOf(t.b, 1, 0), 3);
    fcb[524 + 7] ^= 0x10;
    SetImagePage(t.b, 1, 0, fcb);
    t.b.Build(id);
    ASSERT_FALSE(t.b.PowerUp().stop);
    const auto e = ErrorOf([&] { t.b.Program(); });
    if (id == 326) {
      EXPECT_EQ(e.code, 552u);
      EXPECT_EQ(e.msg, "FCB ECC error in Image!");
      EXPECT_TRUE(t.b.LogHas("FCB  Blk:1 P:0 S:840 ChkSum32: "));
    } else {
      EXPECT_EQ(e.code, 0u);
      t.b.ExpectPageIsImage(0, 1, 0, 1, 0);
      EXPECT_FALSE(t.b.LogHas("FCB  Blk:1"));
    }
  }
}

TEST(ImxBoot6, ItsOwnLinesAndClassWideFlags) {
  Boot t;
  t.b.Build(326);
  // The constructor's line comes before every other line of the scheme.
  const auto& log = t.b.host().event_log;
  const auto ctor = std::find(log.begin(), log.end(), "GMPF_NFC_IMX6_BBT: ctor\n");
  ASSERT_NE(ctor, log.end());
  for (auto l = log.begin(); l != ctor; ++l) EXPECT_EQ(l->rfind("Bad blocking scheme = ", 0), 0u) << *l;
  ASSERT_FALSE(t.b.PowerUp().stop);
  t.b.Program();
  EXPECT_EQ(imxboot::Imx6State::programming_imx6, 1);
  // The i.MX28 scheme's flag is another one.
  imxboot::Imx28State::programming = 0;
  EXPECT_EQ(imxboot::Imx6State::programming_imx6, 1);
  t.b.Destroy();
  EXPECT_TRUE(Logged(t.b.host(), "IMX6 dtor 40"));
}

// ---- 325: the version form, an attribute per partition, flags per object.

TEST(ImxBoot6Skip, EveryPartitionNeedsItsAttribute) {
  Boot t;
  t.b.host().features.erase("QMP Partition 5 Attribute");
  const auto e = ErrorOf([&] { t.b.Build(325); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.msg, "Missing parameter: QMP Partition 5 Attribute");
  Boot ok;
  ok.b.Build(325);
  auto* s = ok.b.as<BBMgr_Skip_DBBT_MPF_BCH8_iMX6>();
  EXPECT_EQ(s->m_part_attribute[15], 16u);
  EXPECT_STREQ(s->m_pszPartitionAttributeName[4], "QMP Partition 5 Attribute");
}

TEST(ImxBoot6Skip, VersionFormPagesOfTheEdgeCase) {
  SchemeBench b(Geometry::ThisBuild(), 8);
  b.SetPartitions({{0, 3, 4}, {4, 7, 4}, {8, 4095, 3000}});
  Attributes(b);
  const Page tmpl = imxtest::Template();
  SetImagePage(b, 4, 0, tmpl);
  b.SetFeature("iMX DBBT Create?", 1);
  b.Build(325);
  b.SetBadBlocks(1, {100, 2000});
  b.SetActiveDuts(0x3);
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  EXPECT_EQ(*b.DevicePage(0, 4, 4), Page(imxtest::kP, 0xFF));
  EXPECT_EQ(*b.DevicePage(0, 4, 0), imxtest::HeaderPage(tmpl, Form::kVersion, 0));
  const Page& table = *b.DevicePage(1, 4, 4);
  EXPECT_EQ(table, imxtest::TablePage(Form::kVersion, {100, 2000}));
  EXPECT_EQ(Page(table.begin() + 14, table.begin() + 26),
            (Page{2, 0, 0, 0, 0x64, 0, 0, 0, 0xD0, 0x07, 0, 0}));
  const Page& header = *b.DevicePage(1, 4, 0);
  EXPECT_EQ(Page(header.begin() + 26, header.begin() + 30), (Page{1, 0, 0, 0}));
}

TEST(ImxBoot6Skip, ReadBackTakesTheCountFromTheTablePage) {
  Boot t;
  t.b.SetFeature("iMX DBBT Create?", 1);
  t.b.Build(325);
  // DUT 2's first DBBT block is bad (left unprogrammed); DUT 3 has none.
  t.b.SetBadBlocks({{9, 0x1}, {13, 0x3}, {4, 0x4}});
  ASSERT_FALSE(t.b.PowerUp().stop);
  t.b.Program();
  t.b.SetFeature("bad block detection", 2);
  t.b.host().event_log.clear();
  t.b.Build(325);
  t.b.SetBadBlocks({});
  const auto r = t.b.PowerUp();
  ASSERT_TRUE(r.scheme_map);
  // Pages 0 and 4 of the DBBT blocks 4..7.
  EXPECT_EQ(r.scan_pages, 8);
  EXPECT_EQ(r.map[9], 0x1);
  EXPECT_EQ(r.map[13], 0x3);
  EXPECT_EQ(r.map[4], 0x4);
  // DUT 3's table page is erased: no bad block, and no fresh device.
  EXPECT_TRUE(FailuresOf(t.b.host(), AlgorithmTypes::DEV_OP_ACCESS).empty());
  EXPECT_TRUE(Logged(t.b.host(), "DBBT-Table found in Dut: 1  indx: 1  BB Count: 0"));
  // DUT 2: the header and the table of block 5.
  EXPECT_TRUE(Logged(t.b.host(), "DBBT-Table found in Dut: 2  indx: 3  BB Count: 1"));
  EXPECT_FALSE(Logged(t.b.host(), "DBBT-Table found in Dut: 2  indx: 1  BB Count: 0"));
  // Its read-back lines come at debug level 1.
  EXPECT_TRUE(Logged(t.b.host(), "TableQuery  pI, bchkI, pchkI  6 7 0"));
  EXPECT_TRUE(Logged(t.b.host(), "  Tables here: DUT:  3 0 BB-cnt 1   BB-Blk#: 13 13"));
}

TEST(ImxBoot6Skip, FlagsBelongToTheObject) {
  Boot t;
  t.b.Build(325);
  ASSERT_FALSE(t.b.PowerUp().stop);
  t.b.Program();
  auto* s = t.b.as<BBMgr_Skip_DBBT_MPF_BCH8_iMX6>();
  EXPECT_EQ(s->programming, 1);
  EXPECT_EQ(imxboot::Imx28State::programming, 0);
  t.b.Destroy();
  EXPECT_TRUE(Logged(t.b.host(), "IMX28 dtor 40"));
}

desctest::Fields List(const imxboot::BootRules& r) {
  desctest::Fields f;
  const imxboot::BootFormat& o = r.format;
  f.Enum("form", o.form, {"kChecksum", "kVersion"});
  f.Enum("fcb", o.fcb, {"kBlock0", "kEveryFcbBlock"});
  f.Enum("placement", o.placement, {"kFirstPages", "kStartPage"});
  f.Enum("readback", o.readback, {"kPartSequence", "kPlacedPages"});
  f.Text("class_name", r.texts.class_name);
  f.Text("banner", r.texts.banner);
  f.TextNum("query_level", r.texts.query_level);
  f.TextNum("entry_level", r.texts.entry_level);
  return f;
}

// How the members differ: what each one's boot descriptor changes from the
// default-made one (281's format).
TEST(ImxBoot, MembersDescriptors) {
  struct Member {
    const char* name;
    const imxboot::BootRules& rules;
    const char* format;  // the fields it changes, with their values
    const char* texts;   // the texts it changes
  };
  const Member members[] = {
      {"281 i.MX28", BBMgr_GMPF_NFC_IMX28_BBT::kBoot, "", "class_name banner"},
      {"326 i.MX6", BBMgr_GMPF_NFC_IMX6_BBT::kBoot,
       "fcb=kEveryFcbBlock placement=kStartPage readback=kPlacedPages", "class_name banner"},
      {"325 Skip DBBT i.MX6", BBMgr_Skip_DBBT_MPF_BCH8_iMX6::kBoot, "form=kVersion readback=kPlacedPages",
       "class_name banner query_level=1 entry_level=1"},
  };
  const desctest::Fields reference = List(imxboot::BootRules());
  EXPECT_EQ(desctest::All(reference),
            "form=kChecksum\nfcb=kBlock0\nplacement=kFirstPages\nreadback=kPartSequence\nclass_name=null\n"
            "banner=null\nquery_level=3\nentry_level=2\n");
  for (const Member& m : members) {
    SCOPED_TRACE(m.name);
    EXPECT_EQ(desctest::Changed(List(m.rules), reference), m.format);
    EXPECT_EQ(desctest::Changed(List(m.rules), reference, desctest::kTexts), m.texts);
  }
}

}  // namespace
