// The QOFB block-head scheme (75): each socket's table on its two highest
// good blocks with the signature at spare byte 8, the block heads KFS0 and
// KFS1 with their CRC, the spare chunks of the generated pages (Hamming
// code, "AFM", half parities) against codes worked out from their
// definitions, the read-back with the mixed-device refusal, the pre-program
// blocks and the refusals.
#include <gtest/gtest.h>

#include "schemes/parttable/BBMgr_BBM_QOFB.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"
#include "tests/schemes/parttable/GmpfTestSupport.h"

using bbmtest::Geometry;
using bbmtest::Page;
using bbmtest::PartitionRow;
using bbmtest::SchemeBench;
using testsupport::ErrorOf;
using testsupport::FailuresOf;
using testsupport::Logged;

namespace {

// Heads in partitions 2 (blocks 10 ..) and 3 (blocks 30 ..).
const std::vector<PartitionRow> kParts = {{0, 9, 4}, {10, 29, 8}, {30, 49, 8}};

// The 3-byte code of 512 bytes by its table (n the byte index), from the
// parities of its definition, and the parities of the two halves.
std::array<uint8_t, 3> StmEcc(const uint8_t* d) {
  const gmpftest::Parities p = gmpftest::ParitiesOf(d, 512);
  return {gmpftest::Bits8({p.lp[3], p.lpn[3], p.lp[2], p.lpn[2], p.lpn[1], p.lp[1], p.lpn[0], p.lp[0]}),
          gmpftest::Bits8({p.lp[7], p.lpn[7], p.lp[6], p.lpn[6], p.lp[5], p.lpn[5], p.lp[4], p.lpn[4]}),
          gmpftest::Bits8({p.cp4, p.cp4n, p.cp2, p.cp2n, p.cp1, p.cp1n, p.lp[8], p.lpn[8]})};
}
uint8_t Halves(const uint8_t* d) {
  int lo = 0, hi = 0;
  for (int i = 0; i < 256; ++i) lo ^= __builtin_parity(d[i]), hi ^= __builtin_parity(d[256 + i]);
  return uint8_t(lo | hi << 1);
}
// The spare chunks of a page whose main area is `main`; the code over each
// sector as `reversed` says (4-byte groups reversed first).
void Chunks(Page& p, bool reversed) {
  for (uint32_t i = 0; i < 4; ++i) {
    uint8_t s[512];
    std::copy(p.begin() + 512 * i, p.begin() + 512 * i + 512, s);
    if (reversed)
      for (int k = 0; k < 512; k += 4) std::swap(s[k], s[k + 3]), std::swap(s[k + 1], s[k + 2]);
    const auto e = StmEcc(s);
    uint8_t* c = &p[2048 + 16 * i];
    c[0] = e[0], c[1] = e[1], c[2] = e[2], c[3] = 0x41, c[4] = 0x46, c[5] = 0x4D, c[6] = Halves(s);
  }
}
Page TablePage(const std::set<uint32_t>& bad, bool mirror) {
  Page p(2112, 0xFF);
  for (uint32_t b : bad) p[b / 4] = uint8_t(p[b / 4] & ~(3u << (2 * (b % 4))));
  Chunks(p, false);
  const char* pat = mirror ? "1tbB" : "Bbt0";
  std::copy(pat, pat + 4, p.begin() + 2056);
  p[2060] = 0x01;
  return p;
}
// The head's CRC by its definition: the table by eight MSB-first steps of
// 0x04C11DB7, the words little-endian.
uint32_t RefCrc(const std::vector<uint8_t>& h) {
  uint32_t T[256];
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t r = i << 24;
    for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
    T[i] = r;
  }
  auto W = [&](uint32_t k) {
    return uint32_t(h[4 * k]) | uint32_t(h[4 * k + 1]) << 8 | uint32_t(h[4 * k + 2]) << 16 |
           uint32_t(h[4 * k + 3]) << 24;
  };
  uint32_t c = ~W(0);
  for (uint32_t k = 1; k <= 32766; ++k) {
    for (int r = 0; r < 4; ++r) c = T[c & 0xFF] ^ (c >> 8);
    c ^= W(k);
  }
  return ~c;
}
std::vector<uint8_t> Head(uint32_t version, const std::vector<uint32_t>& entries) {
  std::vector<uint8_t> h(131072, 0);
  auto put = [&](uint32_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) h[at + uint32_t(k)] = uint8_t(v >> (8 * k));
  };
  put(0, version);
  for (size_t j = 0; j < entries.size(); ++j) put(4 + 4 * uint32_t(j), entries[j]);
  put(131068, RefCrc(h));
  return h;
}

TEST(Qofb, TablesHeadsAndSpareChunksPerSocket) {
  SchemeBench b(Geometry::Tiny(64, 64, 8), 64);
  b.SetPartitions(kParts);
  b.SetFeature("QOFB: SwVersion", 0x01020304);
  b.SetFeature("QOFB: TotalBlocks", 5);
  b.PadImage(64);
  b.Build(75);
  const std::set<uint32_t> bad[4] = {{}, {12}, {63}, {33, 61}};
  gmpftest::SetBadPerDut(b, bad);
  ASSERT_FALSE(b.PowerUp().stop);
  const auto st = b.Program();
  EXPECT_EQ(st.preprog_blocks, 2u);
  const uint32_t mainAt[4] = {63, 63, 62, 63}, mirrorAt[4] = {62, 62, 61, 62};
  gmpftest::ExpectTableCopies(b, mainAt, mirrorAt,
                              [&](int d, bool mirror) { return TablePage(bad[d], mirror); });
  // Without bad blocks: the page's sectors are erased, their code 00 00 00
  // and their half parities 0.
  const Page& clean = *b.DevicePage(0, 63, 0);
  EXPECT_EQ(std::vector<uint8_t>(clean.begin() + 2048, clean.begin() + 2061),
            (std::vector<uint8_t>{0, 0, 0, 0x41, 0x46, 0x4D, 0, 0xFF, 0x42, 0x62, 0x74, 0x30, 0x01}));
  // The heads: entries = distance of block S + 3 + j from block S.
  struct HeadAt {
    int dut;
    uint32_t first;  // the partition's first logical block
    std::vector<uint32_t> entries;
  };
  for (const HeadAt& h : {HeadAt{0, 10, {3, 4, 5, 6, 7}}, HeadAt{1, 10, {4, 5, 6, 7, 8}},
                          HeadAt{3, 30, {4, 5, 6, 7, 8}}, HeadAt{0, 30, {3, 4, 5, 6, 7}}}) {
    SCOPED_TRACE(testing::Message() << "DUT " << h.dut << " head at " << h.first);
    const std::vector<uint8_t> want = Head(0x01020304, h.entries);
    for (uint32_t k = 0; k < 3; ++k) {
      const uint32_t phys = b.Phys(h.dut, h.first + k);
      for (uint32_t pg : {0u, 1u, 63u}) {
        Page p(2112, 0xFF);
        std::copy(want.begin() + 2048 * pg, want.begin() + 2048 * pg + 2048, p.begin());
        Chunks(p, true);
        ASSERT_NE(b.DevicePage(h.dut, phys, pg), nullptr);
        EXPECT_EQ(*b.DevicePage(h.dut, phys, pg), p) << "block " << phys << " page " << pg;
      }
    }
  }
  EXPECT_EQ(b.Phys(1, 12), 13u);
  // Other pages are the image's, spare bytes included.
  b.ExpectPageIsImage(0, 3, 0, 3, 0);
  b.ExpectPageIsImage(1, 14, 2, 13, 2);
  EXPECT_TRUE(Logged(b.host(), "BBMgr_BBM_QOFB- PreProgram (BB-table) Block # 63 "));
  EXPECT_TRUE(Logged(b.host(), "BBMgr_BBM_QOFB- PreProgram (BB-table) Block # 62 "));
  EXPECT_TRUE(b.Verify().empty());
}

TEST(Qofb, InactiveSocketsGetNoTablePage) {
  SchemeBench b(Geometry::Tiny(64, 4, 8), 64);
  b.SetPartitions(kParts);
  b.PadImage(64);
  b.Build(75);
  ASSERT_FALSE(b.PowerUp().stop);
  b.SetActiveDuts(0x5);
  b.Program();
  EXPECT_TRUE(b.Programmed(0, 63, 0));
  EXPECT_FALSE(b.Programmed(1, 63, 0));
  // A head with no entries: the version and the CRC.
  const std::vector<uint8_t> want = Head(0, {});
  EXPECT_TRUE(std::equal(want.begin(), want.begin() + 2048, b.DevicePage(0, 10, 0)->begin()));
}

TEST(Qofb, TableBlocksBelowTheTopFour) {
  SchemeBench b(Geometry::Tiny(64, 4, 8), 64);
  b.SetPartitions(kParts);
  b.Build(75);
  b.SetBadBlocks(2, {60, 62, 63});
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_EQ(b.Phys(2, 63), 61u);
  EXPECT_EQ(b.Phys(2, 62), 59u);
  // The selection runs for each table block: the line comes twice.
  int lines = 0;
  for (const auto& l : b.host().event_log)
    lines += l == "Dut 2 BB in the BBT area exceed 2, cause BBT to block 59\n";
  EXPECT_EQ(lines, 2);
  const auto f = FailuresOf(b.host(), AlgorithmTypes::DEV_OP_PROGRAM);
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].mask, 0x4);
  EXPECT_EQ(f[0].address, 63u);
  EXPECT_EQ(f[0].value, 59u);
}

TEST(Qofb, ADataBlockOnATableBlockFailsTheSocket) {
  SchemeBench b(Geometry::Tiny(64, 4, 8), 64);
  b.SetPartitions({{0, 9, 4}, {10, 19, 4}, {20, 63, 40}});
  b.Build(75);
  b.SetBadBlocks(1, {21, 22, 23});
  ASSERT_FALSE(b.PowerUp().stop);
  // Logical 59 lands on 62, DUT 1's mirror table.
  EXPECT_TRUE(Logged(b.host(), "BB-Table block 62 holds data of partition 2 on SKT 3 \n"));
  EXPECT_EQ(FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS).size(), 1u);
}

TEST(Qofb, ReadBack) {
  for (uint32_t level : {0u, 1u, 2u}) {
    SCOPED_TRACE(level);
    SchemeBench b(Geometry::Tiny(64, 4, 8), 64);
    b.SetPartitions(kParts);
    b.SetFeature("bad block detection", 2);
    b.SetFeature("Debug Messages in Eventlog", level);
    b.Build(75);
    // DUT 0: a main table marking 5 and its own block; DUT 1: only a
    // mirror marking 7; DUT 2: fresh.
    b.SetDevicePage(0, 63, 0, TablePage({5, 63}, false));
    b.SetDevicePage(1, 62, 0, TablePage({7}, true));
    const auto r = b.PowerUp();
    ASSERT_TRUE(r.scheme_map);
    std::vector<uint8_t> want(64, 0);
    want[5] = 0x1;
    want[7] = 0x2;
    EXPECT_EQ(r.map, want);
    EXPECT_EQ(r.scan_pages, 2);
    EXPECT_TRUE(Logged(b.host(), "Fresh and Reprogram devices are mixed 1"));
    const auto f = FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS);
    ASSERT_GE(f.size(), 2u);
    EXPECT_EQ(f[0].mask, 0x4);
    EXPECT_EQ(f[0].address, 0x4242u);
    EXPECT_EQ(Logged(b.host(), "BBmark found: s:4 b:63 i:0, Disabling Erase & Program for BBTABLE block."),
              level == 1);
    EXPECT_EQ(Logged(b.host(), "BBmark found: s:4 b:63 i:0, Enabling Erase & Program for BBTABLE block."),
              level == 2);
    EXPECT_EQ(b.host().BlockEnableGet(1, 63), level != 1);
    EXPECT_EQ(Logged(b.host(), "BB-Signature found in device: 4  block: 63  index: 0"), level == 2);
  }
  // Every device fresh: no table, the factory marks are scanned.
  SchemeBench b(Geometry::Tiny(64, 4, 8), 64);
  b.SetPartitions(kParts);
  b.SetFeature("bad block detection", 2);
  b.Build(75);
  b.SetBadBlocks(3, {6});
  const auto r = b.PowerUp();
  EXPECT_FALSE(r.scheme_map);
  EXPECT_EQ(b.Phys(3, 6), 7u);
  // Every device programmed: the mirror is not read.
  SchemeBench c(Geometry::Tiny(64, 4, 8), 64);
  c.SetPartitions(kParts);
  c.SetFeature("bad block detection", 2);
  c.Build(75);
  for (int d = 0; d < 4; ++d) c.SetDevicePage(d, 63, 0, TablePage({}, false));
  EXPECT_EQ(c.PowerUp().scan_pages, 1);
}

TEST(Qofb, Refusals) {
  struct Case {
    const char* what;
    std::vector<PartitionRow> parts;
    std::vector<std::pair<std::string, uint32_t>> features;
    std::string msg;
  };
  // clang-format off
  const Case cases[] = {
      {"head partition not used", {{0, 9, 4}, {10, 29, 8}}, {},
       "QOFB: BlockHeadStartPartition 2 does not name"},
      {"head partition 16", kParts, {{"QOFB: BlockHeadStartPartition", 16}},
       "QOFB: BlockHeadStartPartition 16"},
      {"head partition 0", kParts, {{"QOFB: BlockHeadStartPartition", 0}}, "QOFB: BlockHeadStartPartition 0"},
      {"too many entries", kParts, {{"QOFB: TotalBlocks", 32767}}, "QOFB: TotalBlocks 32767 exceeds"},
      {"entries beyond the device", kParts, {{"QOFB: TotalBlocks", 32}},
       "QOFB: TotalBlocks 32 puts the block head of partition 3"},
      {"partitions out of order", {{0, 9, 4}, {5, 29, 8}, {30, 49, 8}}, {}, "Partition 2 overlaps"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SchemeBench b(Geometry::Tiny(64, 4, 8), 4);
    b.SetPartitions(c.parts);
    for (const auto& f : c.features) b.SetFeature(f.first, f.second);
    const auto e = ErrorOf([&] { b.Build(75); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_NE(e.msg.find(c.msg), std::string::npos) << e.msg;
    EXPECT_TRUE(b.host().disabled[1].empty() && b.host().pending[1].empty());
  }
  SchemeBench b(Geometry::Tiny(64, 4, 8), 4);
  b.SetPartitions(kParts);
  b.Build(75);
  uint32_t phys[4];
  EXPECT_EQ(ErrorOf([&] { b.scheme()->GetPreProgBlock(2, phys); }).msg,
            "GetPreProgBlock =>Paremeter Out of range");
}

TEST(Qofb, CodeAndCrcPieces) {
  EXPECT_EQ(BBMgr_BBM_QOFB::crctab4QOFB()[1], 0x04C11DB7u);
  std::vector<uint8_t> h(131072, 0);
  for (size_t i = 0; i < h.size(); i += 7) h[i] = uint8_t(i * 13 + 1);
  EXPECT_EQ(BBMgr_BBM_QOFB::HeadCrc(h.data()), RefCrc(h));
  uint8_t d[512];
  for (int i = 0; i < 512; ++i) d[i] = uint8_t(i * 37 + 11);
  uint8_t e[3];
  BBMgr_BBM_QOFB::stm_ecc_gen(d, e, 512);
  const auto want = StmEcc(d);
  EXPECT_EQ(std::vector<uint8_t>(e, e + 3), std::vector<uint8_t>(want.begin(), want.end()));
  EXPECT_EQ(BBMgr_BBM_QOFB::stm_afm_lp1617(d), Halves(d));
}

}  // namespace
