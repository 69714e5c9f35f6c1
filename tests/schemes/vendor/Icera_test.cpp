// The header-copy schemes 152 and 240 on the scheme bench: the layout per
// socket, the header and bitmap pages byte for byte with their page codes,
// the read-back of the bitmaps, the parameter errors and the socket
// failures.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "bbm/codec/HammingCodes.h"
#include "bbm/codec/TableCopyCodes.h"
#include "schemes/vendor/BBMgr_ICERA.h"
#include "schemes/vendor/BBMgr_ICERA_4bitECC.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"
#include "tests/schemes/DescriptorFields.h"

using namespace bbmtest;
using testsupport::ErrorOf;
using testsupport::FailuresOf;
using testsupport::Logged;
using testsupport::OneFailureOn;

namespace {

// The member test sees a rule through this list alone, so a field added to IceraRules goes
// unchecked until it gets its own line here. Numbers and texts stay separate kinds because the
// test compares them in two passes.
desctest::Fields List(const IceraRules& r) {
  desctest::Fields f;
  f.Num("last_boot_block_field", r.format.last_boot_block_field);
  f.Text("name", r.texts.name);
  return f;
}

// How the members differ from the template (a default-made descriptor,
// 152's).
TEST(Icera, MembersDescriptors) {
  const struct {
    const char* member;
    const IceraRules& rules;
    const char* format;
    const char* texts;
  } rows[] = {
      {"152", BBMgr_ICERA::kRules, "", ""},
      {"240 4bit ECC", BBMgr_ICERA_4bitECC::kRules, "last_boot_block_field=true", "name"},
  };
  const desctest::Fields reference = List(IceraRules());
  for (const auto& row : rows) {
    SCOPED_TRACE(row.member);
    EXPECT_EQ(desctest::Changed(List(row.rules), reference), row.format);
    EXPECT_EQ(desctest::Changed(List(row.rules), reference, desctest::kTexts), row.texts);
  }
}

// 64 blocks of 4 pages, 8-bit and 16-bit, for images of a few blocks.
Geometry Small8() { return Geometry::Tiny(64, 4, 8); }
// Sizes count 16-bit words: 1024 + 32 words give the same 2112-byte page as 2048 + 64 bytes, so
// both widths share the byte offsets used below.
Geometry Small16() { return Geometry{"small 1024+32 x16", 64, 4, 1024, 32, 16, 8, 0}; }

// Little-endian read at any byte offset. The widening casts come before the shifts so that a top
// byte of 0x80 or more does not land in the sign bit of an int. The caller keeps at + 3 inside the
// page.
uint32_t Le32(const std::vector<uint8_t>& p, size_t at) {
  return uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24;
}

// A socket page as the scheme's byte stream (pairs exchanged back on a
// 16-bit device).
std::vector<uint8_t> Stream(const SchemeBench& b, int dut, uint32_t blk, uint32_t page) {
  // A null page was never written; it stands for an erased page of 0xFF, so callers can compare
  // without a null check.
  const Page* pg = b.DevicePage(dut, blk, page);
  std::vector<uint8_t> s = pg ? *pg : std::vector<uint8_t>(b.geo().page_bytes(), 0xFF);
  if (b.geo().width_bits == 16)
    for (size_t i = 0; i + 1 < s.size(); i += 2) std::swap(s[i], s[i + 1]);
  return s;
}

// The fragment fields as each code defines them, from the page as stored.
void ExpectFragmentCodes(uint32_t id, std::vector<uint8_t> s, uint32_t main) {
  // A fragment is 528 consecutive bytes of the page, not 512 data bytes with their own spare
  // bytes: 2112 / 528 = 4. With main = 2048 the code fields lie at 2056, 2072, 2088 and 2104, all
  // of them inside the last fragment (1584 .. 2111).
  const uint32_t n = uint32_t(s.size()) / 528;
  for (uint32_t f = 0; f < n; ++f) {
    const size_t at = main + 16 * f + 8;
    if (id == 152) {
      std::vector<uint8_t> t = s;
      // The code is taken with its own field zeroed. This matters for the last fragment alone,
      // which contains its field at 2104; the fields of fragments 0 .. 2 also lie in it and stay
      // filled, so those codes have to be in place before the last one is computed.
      t[at] = t[at + 1] = 0;
      const uint16_t code = ecc::hamming::HeaderFragmentCode(t.data() + 528 * f, 528);
      // The 16-bit code is stored low byte first.
      EXPECT_EQ(s[at] | s[at + 1] << 8, code) << "fragment " << f;
    } else {
      uint8_t par[8];
      // The last fragment is coded over 520 bytes, 1584 .. 2103, and so stops right before its own
      // parity at 2104 .. 2111. It still covers the parity of the three fragments before it.
      ecc::table::Bch4Lsb13(s.data() + 528 * f, f + 1 == n ? 520 : 528, par);
      EXPECT_EQ(std::vector<uint8_t>(s.begin() + long(at), s.begin() + long(at) + 8),
                std::vector<uint8_t>(par, par + 8))
          << "fragment " << f;
    }
  }
}

struct LayoutCase {
  uint32_t id;
  Geometry geo;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LayoutCase; without it a failure would show the parameter as raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << "scheme " << c.id << ", " << c.geo.label; }

class IceraLayout : public ::testing::TestWithParam<LayoutCase> {};

INSTANTIATE_TEST_SUITE_P(Schemes, IceraLayout,
                         ::testing::Values(LayoutCase{152, Small8()}, LayoutCase{240, Small8()},
                                           LayoutCase{152, Small16()}, LayoutCase{240, Small16()}),
                         [](const ::testing::TestParamInfo<LayoutCase>& i) {
                           // GoogleTest wants unique names of letters, digits and underscores. Id
                           // and width tell the present four cases apart; another geometry of the
                           // same width would need a further part in the name.
                           return "Id" + std::to_string(i.param.id) + "_x" +
                                  std::to_string(i.param.geo.width_bits);
                         });

// H = 4, B = 1, C = 4, F = 16 (the defaults), one partition from 16 to the
// end of the 24-block image.
TEST_P(IceraLayout, PlacesCopiesAndWritesHeaderAndBitmapPerSocket) {
  const LayoutCase& c = GetParam();
  SchemeBench b(c.geo, 24);
  b.Build(c.id);
  // Bad blocks 5 and 6 push three of the four boot copies up, while 20 shifts the filesystem from
  // there on. Block 40 lies past everything placed and shows up in the bitmap alone.
  b.SetBadBlocks(0, {5, 6});
  b.SetBadBlocks(1, {20, 40});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  // clang-format off
  b.ExpectBlocksAt({{kEveryDut, 4, 4}, {2, 5, 5}, {0, 5, 7}, {0, 6, 8}, {0, 7, 9},
                    {kEveryDut, 16, 16}, {0, 23, 23}, {1, 19, 19}, {1, 20, 21}, {1, 23, 24}});
  // clang-format on
  // The boot area's spare blocks 8..15 are not programmed.
  b.ExpectBlocksBlank({{kEveryDut, 12}, {0, 10}});
  const uint32_t main = c.geo.main_bytes();
  // Start block of each boot copy per socket, as the header has to record it: socket 0 passes over
  // 5 and 6, giving 4, 7, 8, 9. With B = 1 a copy is one block, so bootLast equals the fourth
  // entry.
  const uint32_t bootFirst[3][4] = {{4, 7, 8, 9}, {4, 5, 6, 7}, {4, 5, 6, 7}};
  const uint32_t bootLast[3] = {9, 7, 7};
  for (int d = 0; d < 3; ++d) {
    for (uint32_t copy = 0; copy < 4; ++copy) {
      SCOPED_TRACE("DUT " + std::to_string(d) + " copy " + std::to_string(copy));
      const std::vector<uint8_t> h = Stream(b, d, copy, 0);
      std::vector<uint8_t> img(b.ImagePage(copy, 0), b.ImagePage(copy, 0) + c.geo.page_bytes());
      // The checksum covers bytes 4 .. 59, just behind its own word. As that range holds the
      // copy's number and the boot addresses, it differs between copies and can differ between
      // sockets.
      EXPECT_EQ(Le32(h, 0), IceraHeaderLayout::CalculateChecksumI4(h.data() + 4, 56));
      EXPECT_EQ(Le32(h, 16), 64u);
      EXPECT_EQ(Le32(h, 20), copy);
      for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(Le32(h, 24 + 4 * k), bootFirst[d][k]) << k;
      // Bytes 56 .. 59 are where the two schemes part: 240 stores the last boot block there, 152
      // leaves the image's bytes. Together with the ranges below, every main byte of the header
      // page is accounted for.
      if (c.id == 240) {
        EXPECT_EQ(Le32(h, 56), bootLast[d]);
      }
      EXPECT_TRUE(std::equal(h.begin() + 4, h.begin() + 16, img.begin() + 4));
      EXPECT_TRUE(std::equal(h.begin() + 40, h.begin() + 56, img.begin() + 40));
      if (c.id == 152) {
        EXPECT_TRUE(std::equal(h.begin() + 56, h.begin() + 60, img.begin() + 56));
      }
      EXPECT_TRUE(std::equal(h.begin() + 60, h.begin() + main, img.begin() + 60));
      ExpectFragmentCodes(c.id, h, main);

      std::vector<uint8_t> m = Stream(b, d, copy, 1);
      std::vector<uint8_t> want(main, 0);
      // One bit per block, lowest bit first, set for bad, and zeros up to the end of the main
      // area. Socket 0's blocks 5 and 6 give byte 0 = 0x60; socket 1's 20 and 40 give byte 2 =
      // 0x10 and byte 5 = 0x01.
      for (uint32_t bad : b.BadBlocks(d)) want[bad / 8] = uint8_t(want[bad / 8] | 1u << (bad % 8));
      EXPECT_TRUE(std::equal(want.begin(), want.end(), m.begin()));
      ExpectFragmentCodes(c.id, m, main);
      // The spare area is 0xFF but for the code fields.
      for (uint32_t i = main; i < c.geo.page_bytes(); ++i) {
        const uint32_t rel = i - main;
        // Each 16-byte spare group holds its code from byte 8 on: two bytes for 152, eight for
        // 240.
        const bool field = rel % 16 >= 8 && rel % 16 < (c.id == 152 ? 10u : 16u) && rel / 16 < 4;
        if (!field) {
          EXPECT_EQ(m[i], 0xFF) << i;
        }
      }
      b.ExpectPageIsImage(d, copy, 2, copy, 2);
    }
  }
  EXPECT_TRUE(b.Verify().empty());

  // The next power-up reads the bitmaps back instead of the marks.
  b.SetBadBlocks(0, {});
  // With the bad blocks removed from the bench, the map expected below can come from the bitmaps
  // alone.
  b.SetBadBlocks(1, {});
  b.SetFeature("bad block detection", 1);
  const PowerUpResult r = b.PowerUp();
  EXPECT_TRUE(r.scheme_map);
  // One bitmap page for each of the four header copies.
  EXPECT_EQ(r.scan_pages, 4);
  std::vector<uint8_t> want(64, 0);
  // A map entry is a socket mask: bit 0 for socket 0, bit 1 for socket 1.
  want[5] = want[6] = 1;
  want[20] = want[40] = 2;
  EXPECT_EQ(r.map, want);
}

TEST(Icera, ChecksumAndKnownFragmentAnswers) {
  std::vector<uint8_t> d(56, 0);
  // The result is complemented, so a zero sum gives all ones.
  EXPECT_EQ(IceraHeaderLayout::CalculateChecksumI4(d.data(), 56), 0xFFFFFFFFu);
  d[0] = 1, d[1] = 2, d[2] = 3, d[3] = 4;
  EXPECT_EQ(IceraHeaderLayout::CalculateChecksumI4(d.data(), 56), 0xFFFFFEFCu);
  // The fold is an OR of the halves, not an addition.
  std::vector<uint8_t> e(56, 0);
  // The input is chosen to tell the two folds apart: adding the halves would give 0xFFF2 + 0x0DFF
  // = 0x10DF1, and its complement would not be 0xFFFF0000.
  for (int i = 0; i < 56; i += 4) e[size_t(i) + 1] = 0xFF, e[size_t(i)] = 0xFF, e[size_t(i) + 2] = 0xFF;
  // 14 * 0xFFFFFF = 0xDFFFFF2 -> 0xFFF2 | 0xDFF = 0xFFF2 | 0x0DFF = 0xFFFF.
  EXPECT_EQ(IceraHeaderLayout::CalculateChecksumI4(e.data(), 56), 0xFFFF0000u);
}

TEST(Icera, ParameterErrors) {
  struct Row {
    std::vector<std::pair<const char*, uint32_t>> features;
    const char* msg;  // nullptr: accepted
  };
  // The rows sit on both sides of each limit. Of four header copies two may be bad, three may not.
  // The filesystem can start no lower than H + B * C = 4 + 1 * 4 = 8. Six blocks from 16 end at 21
  // and run into a second partition at 20; four end at 19 and just fit.
  const Row rows[] = {
      {{{"ICERA: Max BB in Header Area", 3}}, "Too many BB allowed in header area!"},
      {{{"ICERA: Max BB in Header Area", 2}}, nullptr},
      {{{"ICERA: Header Copies", 1}}, "Too many BB allowed in header area!"},
      {{{"ICERA: Header Copies", 0}}, "Too many BB allowed in header area!"},
      {{{"ICERA: Filesystem Start Block", 7}}, "Filesystem start block error"},
      {{{"ICERA: Filesystem Start Block", 8}}, nullptr},
      {{{"ICERA: Filesystem Start Block", 65}}, "Filesystem start block error"},
      {{{"ICERA: Filesystem 1st Partition Blocks", 6}, {"ICERA: Filesystem 2nd Partition Start Block", 20}},
       "FS partition settings overlapped!"},
      {{{"ICERA: Filesystem 1st Partition Blocks", 4}, {"ICERA: Filesystem 2nd Partition Start Block", 20}},
       nullptr},
  };
  for (const Row& r : rows) {
    SchemeBench b(Small8(), 24);
    for (const auto& f : r.features) b.SetFeature(f.first, f.second);
    // ErrorOf yields code 0 when nothing is thrown, which is how an accepted row is told from a
    // refused one.
    const sim::HostException e = ErrorOf([&] { b.Build(152); });
    SCOPED_TRACE(r.features[0].first + std::string(" ") + std::to_string(r.features[0].second));
    if (r.msg == nullptr) {
      EXPECT_EQ(e.code, 0u) << e.msg;
    } else {
      EXPECT_EQ(e.code, 553u);
      EXPECT_EQ(e.msg, r.msg);
    }
  }
}

TEST(Icera, PartitionsAndTheirGaps) {
  // Partition 2 starting not above partition 1 is ignored: partition 1 runs
  // to the end of the image.
  {
    SchemeBench b(Small8(), 30);
    b.SetFeature("ICERA: Filesystem 1st Partition Blocks", 4);
    b.SetFeature("ICERA: Filesystem 2nd Partition Start Block", 16);
    b.SetFeature("ICERA: Filesystem 3rd Partition Start Block", 25);
    b.Build(152);
    auto* s = b.as<IceraHeaderLayout>();
    // The data count stays 4 although the area now reaches block 30, so image blocks from 20 on
    // belong to no partition and are disabled. The third partition is dropped along with the
    // second.
    EXPECT_EQ(s->m_dwFSPartDataBlocks[0], 4u);
    EXPECT_EQ(s->m_dwFSPartStartBlock[1], 30u);
    EXPECT_EQ(s->m_dwFSPartStartBlock[2], 30u);
    EXPECT_EQ(s->FindFSPartition(19), 0);
    EXPECT_EQ(s->FindFSPartition(20), -1);
    EXPECT_FALSE(b.host().BlockEnableGet(1, 20));
  }
  // Two partitions: 16..19 with 4 blocks of gap before 24..29; bad blocks
  // skip into the gap, and the gap's limit fails a socket.
  SchemeBench b(Small8(), 30);
  b.SetFeature("ICERA: Filesystem 1st Partition Blocks", 4);
  b.SetFeature("ICERA: Filesystem 2nd Partition Start Block", 24);
  b.Build(152);
  auto* s = b.as<IceraHeaderLayout>();
  // The limit of partition 1 is its gap: 24 - 16 - 4 = 4 blocks.
  EXPECT_EQ(s->m_dwFSPartMaxBB[0], 4);
  EXPECT_EQ(s->m_dwFSPartMaxBB[1], 8);
  for (uint32_t blk : {20u, 23u}) EXPECT_FALSE(b.host().BlockEnableGet(1, blk));
  b.SetBadBlocks(0, {17, 25});
  // Five bad blocks within 16 .. 23, one more than the gap can absorb. The log counts sockets the
  // other way round: index 1 is DUT3, index 0 is DUT4.
  b.SetBadBlocks(1, {16, 17, 18, 19, 22});
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_TRUE(Logged(
      b.host(), "There are too many bad blocks(5) within FS partition(0) on DUT3, only #4 BB allowed\n"));
  ASSERT_TRUE(OneFailureOn(b.host(), AlgorithmTypes::DEV_OP_ACCESS, 0x2));
  // 0xD leaves out socket 1, which has just failed.
  b.SetActiveDuts(0xD);
  b.Program();
  // The shift does not carry over: socket 0 is one block up from 17 on, yet partition 2 starts at
  // 24 again and shifts only from its own bad block 25.
  b.ExpectBlocksAt(
      {{0, 16, 16}, {0, 17, 18}, {0, 19, 20}, {2, 19, 19}, {0, 24, 24}, {0, 25, 26}, {2, 29, 29}});
}

TEST(Icera, AreaLimitsFailSockets) {
  // F = H + B * C: no spare in the boot area; the header area allows 1.
  SchemeBench b(Small8(), 24);
  b.SetFeature("ICERA: Filesystem Start Block", 8);
  b.SetFeature("ICERA: Max BB in Header Area", 1);
  b.Build(240);
  b.SetBadBlocks(0, {6});
  b.SetBadBlocks(2, {2, 3});
  // Within the limits: block 1 uses up the single bad header copy allowed, and 30 lies outside
  // both areas. This socket must not appear among the failures.
  b.SetBadBlocks(3, {1, 30});
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_TRUE(Logged(
      b.host(), "There are too many bad blocks(1) within boot code copy area on DUT4, only #0 BB allowed\n"));
  EXPECT_TRUE(Logged(
      b.host(), "There are too many bad blocks(2) within header copy area on DUT2, only #1 BB allowed\n"));
  const auto f = FailuresOf(b.host(), AlgorithmTypes::DEV_OP_ACCESS);
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].mask, 0x1);
  EXPECT_EQ(f[1].mask, 0x4);
}

TEST(Icera, BadHeaderCopyIsLeftOutOnItsSocketOnly) {
  SchemeBench b(Small8(), 24);
  b.SetFeature("ICERA: Max BB in Header Area", 1);
  b.Build(152);
  // Once a header copy may be bad, it keeps its place and is skipped, so the blank check has to be
  // restricted per socket; without the allowance, as at the end of this test, it is not.
  EXPECT_TRUE(b.scheme()->BBMDisturbBlankCheck());
  b.SetBadBlocks(0, {2});
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  for (uint32_t p = 0; p < 4; ++p) EXPECT_FALSE(b.Programmed(0, 2, p)) << p;
  for (int d = 1; d < 4; ++d) EXPECT_TRUE(b.Programmed(d, 2, 0));
  // Copy 3 stays in block 3: header copies do not move up to fill the hole.
  EXPECT_TRUE(b.Programmed(0, 3, 0));
  b.ExpectPageIsImage(1, 2, 3, 2, 3);
  EXPECT_TRUE(b.Verify().empty());

  SchemeBench plain(Small8(), 24);
  plain.Build(152);
  EXPECT_FALSE(plain.scheme()->BBMDisturbBlankCheck());
}

TEST(Icera, ReadBackRefusesACopyWithABadCode) {
  for (uint32_t id : {152u, 240u}) {
    SCOPED_TRACE(id);
    SchemeBench b(Small8(), 24);
    b.Build(id);
    b.SetBadBlocks(1, {9});
    ASSERT_FALSE(b.PowerUp().stop);
    b.Program();
    // One bit of copy 2's bitmap on DUT 3 flipped.
    Page pg = *b.DevicePage(3, 2, 1);
    // Byte 100 stands for blocks 800 .. 807, far past this 64-block device, so no block's state
    // changes and the code alone can reveal the flip.
    pg[100] ^= 0x10;
    b.SetDevicePage(3, 2, 1, pg);
    b.SetFeature("bad block detection", 2);
    const PowerUpResult r = b.PowerUp();
    EXPECT_FALSE(r.scheme_map);
    // Reading stops at the damaged copy: copies 0 and 1 pass, copy 2 is the third page read.
    EXPECT_EQ(r.scan_pages, 3);
    EXPECT_TRUE(Logged(b.host(), "BB_TableAnalyzeResult ECC mismatch!\n"));
    // The same copy on an inactive socket is not read.
    b.host().event_log.clear();
    b.SetActiveDuts(0x7);
    EXPECT_TRUE(b.PowerUp().scheme_map);
    EXPECT_FALSE(Logged(b.host(), "BB_TableAnalyzeResult ECC mismatch!\n"));
  }
}

}  // namespace
