// The GBBM2 schemes of the three-block layout (33, 28, 262), the six-block
// GBBM v2.2 layout (95, 112, 77) and the XSR layout behind a boot loader
// (172) on the scheme bench: per geometry the special
// blocks and replacements per socket, every page of the special blocks byte
// for byte against pages worked out here from the formats (control pages,
// map pages, XSRPARTI and information pages, spare bytes, sector codes, the
// 16-bit byte order), the area checks, the map limits and the messages.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bbm/BBMgr_ECC.h"
#include "bbm/codec/HammingCodes.h"
#include "schemes/ftl/BBMgr_ADI_XSR.h"
#include "schemes/ftl/BBMgr_GBBM2.h"
#include "schemes/ftl/BBMgr_GBBM22_OVRA.h"
#include "schemes/ftl/BBMgr_GBBM22_TLQImageFormat.h"
#include "schemes/ftl/BBMgr_GBBM2_OLW_RFS121.h"
#include "schemes/ftl/BBMgr_GBBM2_UPCB.h"
#include "schemes/ftl/BBMgr_Samsung_GBBM2_XSR.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"
#include "tests/schemes/DescriptorFields.h"

using bbmtest::Geometry;
using bbmtest::SchemeBench;
using testsupport::ErrorOf;
using testsupport::FailuresOf;
using testsupport::Logged;
using testsupport::OneFailureOn;
using Bytes = std::vector<uint8_t>;

namespace {

// 64 blocks of 8 pages: UBA start 2, unlocked area from 20, RBA 48 .. 63,
// so D = 64 - 2 - 16 = 46.
const Geometry k512x8{"512+16 x8", 64, 8, 512, 16, 8, 16, 5};
// Page and spare sizes are counted in device words, so a 16-bit geometry holds twice the bytes its
// label suggests. This one has 1024 main bytes, two 512-byte sectors, and 1024+32 x16 has four
// sectors just like 2048+64 x8.
const Geometry k512x16{"512+16 x16", 64, 8, 512, 16, 16, 16, 0};
const Geometry k1024x16{"1024+32 x16", 64, 8, 1024, 32, 16, 16, 0};
const Geometry k2048x8{"2048+64 x8", 64, 8, 2048, 64, 8, 16, 0};
// Logical block kD is the first special block. With no bad blocks it lands on kRba, because the
// UBA start is added: 46 + 2 = 48.
constexpr uint32_t kD = 46, kRba = 48;

// Bad blocks per DUT: none; below the UBA area, locked, unlocked, RBA start,
// in the RBA, the last block.
const std::vector<uint32_t> kBad[4] = {{}, {5, 30, 48, 63}, {1, 25, 50}, {10, 11}};

// Special blocks per DUT and the replacements, worked out by hand.
struct Walk {
  // Physical block of each special block, indexed by its position k behind the data blocks. The
  // three-block tables fill three entries and leave the rest zero, so a reader must stop at the
  // scheme's own count.
  uint32_t special[6];
  // Bad block to the block that takes its data. Locked blocks are replaced from the top of the RBA
  // downwards, unlocked ones upwards behind the special blocks, and both walks skip bad blocks. On
  // DUT 1 of kThree, 63 is bad, so the LPCB takes 62 and block 5 gets 61; 48 is bad, so the UPCBs
  // take 49 and 50 and block 30 gets 51. A block mapped to itself has no replacement.
  std::map<uint32_t, uint32_t> repl;
};
// UPCB, second UPCB, LPCB.
const Walk kThree[4] = {
    {{48, 49, 63}, {}},
    {{49, 50, 62}, {{5, 61}, {30, 51}, {48, 48}, {63, 63}}},
    {{48, 49, 63}, {{1, 62}, {25, 51}, {50, 50}}},
    {{48, 49, 63}, {{10, 62}, {11, 61}}},
};
// 172: bad blocks below block 8 take no replacement.
const Walk kAdi[4] = {
    {{48, 49, 50, 51, 63, 62}, {}},
    {{49, 50, 51, 52, 62, 61}, {{5, 5}, {30, 53}, {48, 48}, {63, 63}}},
    {{48, 49, 51, 52, 63, 62}, {{1, 1}, {25, 53}, {50, 50}}},
    {{48, 49, 50, 51, 63, 62}, {{10, 61}, {11, 60}}},
};
// rsv0, rsv1, UPCB, second UPCB, LPCB, second LPCB.
const Walk kSix[4] = {
    {{48, 49, 50, 51, 63, 62}, {}},
    {{49, 50, 51, 52, 62, 61}, {{5, 60}, {30, 53}, {48, 48}, {63, 63}}},
    {{48, 49, 51, 52, 63, 62}, {{1, 61}, {25, 53}, {50, 50}}},
    {{48, 49, 50, 51, 63, 62}, {{10, 61}, {11, 60}}},
};

// Stores the low n bytes of v at offset at, lowest byte first: value 0x1001 with n = 2 gives 01
// 10. Higher bits are dropped and nothing checks the bounds, so at + n must lie within the page.
void Le(Bytes& p, size_t at, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) p[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Sets the parameters the tests share. It has to run before Build, which reads and checks them; a
// test that needs another value overwrites it between the two calls.
void Features(SchemeBench& b, uint32_t id) {
  // Splits the data blocks into a locked area, 2 to 19, and an unlocked one, 20 to 47. Kind 3 maps
  // the bad blocks of the unlocked area and kind 4 those of the locked one.
  b.SetFeature("Unlocked area: Start block", 20);
  b.SetFeature("RBA area: Start block", kRba);
  b.SetFeature("RBA area: Number of blocks", 16);
  b.SetFeature("UBA area: Start block", 2);
  b.SetFeature("OS: Start block", 0);
  b.SetFeature("OS: Number of blocks", 0);
  b.SetFeature("LPCB location in image file", 0);
  b.SetFeature("NumOfPartEntry", 2);
  // ID, Attribute, Start and Length of two adjoining partitions, 0 to 19 and 20 to 47. One of them
  // must start at block 0, otherwise scheme 77 adds a cleared entry and the page no longer matches
  // Xsr().
  const uint32_t part[2][4] = {{0x11, 0x1001, 0, 20}, {0x22, 0x2002, 20, 28}};
  static const char* const kField[4] = {"ID", "Attribute", "Start", "Length"};
  for (int p = 0; p < 2; ++p)
    for (int f = 0; f < 4; ++f)
      b.SetFeature("Partition " + std::to_string(p + 1) + " " + kField[f], part[p][f]);
  // With 0 the partition starts and lengths are taken as blocks; with 1 they are bytes and get
  // divided by the block size.
  b.SetFeature("Partition Table Format start size", 0);
  b.SetFeature("BootCode SizeBlock", 3);
  // Four different bytes, so a wrong byte order in the information page would show: it must be
  // stored as 78 56 34 12.
  b.SetFeature("EOLWID", 0x12345678);
  b.SetFeature("EOLWSize", 0x200);
  b.host().string_features["EOLWInf1"] = "first text";
  // Longer than the 252 bytes the second text has on the page (260 to 511), so the expected page
  // holds 252 times 'z' and nothing beyond.
  b.host().string_features["EOLWInf2"] = std::string(300, 'z');
  (void)id;
}

// ---- the formats, as the pages are to hold them ----

struct Model {
  // Scheme id, geometry and DUT together settle every expected byte. The pages are built from
  // these and the hand-made tables, never from the scheme's own buffers, so the comparison stays
  // independent of the code under test.
  uint32_t id;
  Geometry g;
  int dut;
  // 172 has to be asked for first, because six() is true for it as well. With kSix its bad block 5
  // would be expected at 60 instead of staying where it is.
  const Walk& w() const { return id == 172 ? kAdi[dut] : six() ? kSix[dut] : kThree[dut]; }
  bool six() const { return id == 95 || id == 112 || id == 77 || id == 172; }
  // The two schemes with an information page (kind 6) and with maps that may run over two sectors.
  bool tlq() const { return id == 95 || id == 112; }
  // Size of the main area in bytes, which is also the offset of the first spare byte in a page
  // buffer.
  uint32_t main() const { return g.main_bytes(); }

  Bytes Blank() const { return Bytes(g.page_bytes(), 0xFF); }
  // Builds a control page: the 8-byte signature, a 16-bit 1, the 16-bit number of a special block,
  // eight zero bytes, then erased bytes. For 33 on DUT 0 the UPCB page names the second UPCB, 49,
  // so bytes 8 to 11 are 01 00 31 00.
  Bytes Control(const char* sig, uint32_t field) const {
    Bytes p = Blank();
    std::memcpy(p.data(), sig, 8);
    Le(p, 8, 1, 2);
    Le(p, 10, field, 2);
    std::fill(p.begin() + 12, p.begin() + 20, 0);
    return p;
  }
  // Builds the map of one area from the DUT's bad blocks: a 4-byte header, then 4 bytes per entry.
  // An area without bad blocks still gets its header, followed by erased bytes.
  Bytes Map(bool unlocked) const {
    Bytes p = Blank();
    // The second map sector needs a page of at least two sectors. Where it exists it carries its
    // own header at byte 512 even if no entry reaches it.
    const bool two = tlq() && main() >= 1024;
    for (uint32_t at : two ? std::vector<uint32_t>{0, 512} : std::vector<uint32_t>{0}) {
      // The header of 262's locked map differs from the others in its third byte, 00 instead of
      // 01.
      p[at] = 0xFE, p[at + 1] = 0xFC, p[at + 2] = id == 262 && !unlocked ? 0x00 : 0x01, p[at + 3] = 0x00;
    }
    size_t at = 4;
    for (uint32_t b : kBad[dut]) {
      // Bad blocks inside the RBA belong to neither map, as they are skipped and not replaced. For
      // 172 the locked map starts at block 8, since bad blocks in the boot area are stepped over.
      const bool mine = unlocked ? (b >= 20 && b < kRba) : b < 20 && b >= (id == 172 ? 8u : 0u);
      if (!mine) continue;
      Le(p, at, b, 2);
      // The replacement is stored relative to the RBA start. On DUT 1 of a three-block scheme,
      // block 30 moved to 51 gives 1E 00 03 00. A bad block missing from the hand-made table makes
      // at() throw instead of yielding a silent zero.
      Le(p, at + 2, w().repl.at(b) - kRba, 2);
      at += 4;
    }
    return p;
  }
  Bytes Xsr() const {
    Bytes p = Blank();
    // Byte 12 is the number of entries, two here to match the partitions set by Features. The
    // entries start at byte 16.
    uint8_t head[16] = {'X', 'S', 'R', 'P', 'A', 'R', 'T', 'I', 0x00, 0x10, 0x01, 0x00, 2, 0, 0, 0};
    if (id == 172) head[9] = 0x00;
    if (id == 262) {
      // On 262 the unused main bytes are 00 instead of erased. The fill has to come before the
      // header and entries are copied in, or it would wipe them; the spare bytes stay 0xFF.
      std::fill(p.begin(), p.begin() + main(), 0x00);
      // Replaces just the first eight bytes of the header. The zero bytes are part of the
      // signature, so they are spelled out in the literal and copied by length.
      std::memcpy(head, "PARTI\0\0\0", 8);
    }
    std::memcpy(p.data(), head, 16);
    // The same numbers as in Features, 16 bytes per entry, so the second entry starts at byte 32.
    // If one list changes, the other must change with it.
    const uint32_t v[8] = {0x11, 0x1001, 0, 20, 0x22, 0x2002, 20, 28};
    for (int i = 0; i < 8; ++i) Le(p, 16 + 4 * size_t(i), v[i], 4);
    return p;
  }
  // Expected information page: two 32-bit values, then two text fields of 252 bytes each at 8 and
  // 260. The rest of a short text's field stays erased, without a terminating zero.
  Bytes Info() const {
    Bytes p = Blank();
    Le(p, 0, 0x12345678, 4);
    Le(p, 4, 0x200, 4);
    std::memcpy(&p[8], "first text", 10);
    std::fill(p.begin() + 260, p.begin() + 512, uint8_t('z'));
    return p;
  }
  // Kind k of the scheme's numbering, spare bytes written, bytes in device
  // order.
  Bytes Kind(int k) const {
    // The control pages name blocks out of this list, so their contents differ from DUT to DUT:
    // with block 48 bad, the UPCB page of 33 names 50 instead of 49.
    const uint32_t* s = w().special;
    Bytes p = Blank();
    if (!six()) {
      // The UPCB page names the second UPCB and the LPCB page names its own block. Only 28 has a
      // page for the second UPCB, and it points back to the first.
      if (k == 0) p = Control("ULOCKPCH", s[1]);
      if (k == 2) p = Control("LOCKPCHD", s[2]);
      if (k == 5 && id == 28) p = Control("ULOCKPCH", s[0]);
      if (k == 1 && id == 262) p = Xsr();
    } else if (id == 77 || id == 172) {
      if (k == 0) p = Control("ULOCKPCH", s[3]);
      // 77 names the first LPCB here and 172 the second, so on DUT 0 the field is 63 for one and
      // 62 for the other.
      if (k == 2) p = Control("LOCKPCHD", s[id == 77 ? 4 : 5]);
      if (k == 1) p = Xsr();
      // Kind 5 is a map header without entries here. 172 puts it in the upper sectors of its map
      // pages.
      if (k == 5) p[0] = 0xFE, p[1] = 0xFC, p[2] = 0x01, p[3] = 0x00;
    } else {
      // The two UPCB pages name each other. On DUT 0 the page in block 50 names 51 and the page in
      // block 51 names 50.
      if (k == 0) p = Control("ULOCKPCH", s[3]);
      if (k == 5) p = Control("ULOCKPCH", s[2]);
      if (k == 2) p = Control("LOCKPCHD", s[5]);
      if (k == 1) p = Xsr();
      if (k == 6) p = Info();
    }
    if (k == 3) p = Map(true);
    if (k == 4) p = Map(false);
    // The order matters: the spare bytes carry codes over the main bytes, so the content must be
    // complete, and the codes are taken in the unswapped order, so the swap comes last.
    Spare(k, p);
    // A 16-bit device sees the two bytes of each word exchanged, in the spare area too. A marker
    // written at spare byte 5 is therefore found at spare byte 4.
    if (g.width_bits == 16)
      for (size_t i = 0; i + 1 < p.size(); i += 2) std::swap(p[i], p[i + 1]);
    return p;
  }
  // Fills the spare bytes of one page in unswapped order. Which form applies depends on page size,
  // bus width, scheme and kind; a kind without a form leaves them erased.
  void Spare(int k, Bytes& p) const {
    uint8_t* sp = &p[main()];
    // Larger pages share one 8-byte start for all kinds. Only 77 and 172 add a code here; for 95
    // and 112 the codes are put in later, per sector, once the page is assembled.
    if (g.page_words != 512) {
      const uint8_t large[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF};
      std::memcpy(sp, large, 8);
      if (id == 77) ecc::hamming::GbbmPageEcc4(p.data(), sp + 8);
      if (id == 172) ecc::hamming::XsrPageEcc3(p.data(), sp + 8);
      return;
    }
    if (g.width_bits == 16 && id == 33) return;
    // The other schemes mark both halves of the spare area, at 5 and 16 + 5 = 21. 28 is left out
    // and falls through to the same spare layout as on 8-bit devices.
    if (g.width_bits == 16 && id != 28) {
      sp[5] = sp[21] = 0xFE;
      return;
    }
    // These kinds put a 3-byte number in front, which moves the code from bytes 3 to 5 to bytes 6
    // to 8. The kinds in the next line use the bare form.
    const bool prefix = k == 0 || k == 2 || k == 3;
    const bool plain = k == 4 || (tlq() && (k == 5 || k == 6)) || (id == 172 && k == 5);
    if (!prefix && !plain) return;
    uint8_t ecc[3];
    EccGen3(p.data(), false, ecc);
    size_t at = 0;
    if (prefix) {
      // Built from the nominal blocks 48 and 63, not from the DUT's real ones, so the bytes are
      // the same on each socket even where bad blocks shift them. Kind 2 gives 504, stored F8 01
      // 00; kind 0 gives 384, stored 80 01 00; kind 3 gives 386, stored 82 01 00.
      const uint32_t n = k == 2 ? 63 * 8 : kRba * 8 + (k == 3 ? 2 : 0);
      sp[0] = uint8_t(n), sp[1] = uint8_t(n >> 8), sp[2] = uint8_t(n >> 16);
      at = 3;
    }
    // Eight bytes that end at spare byte 10 behind a prefix and at byte 7 without one. The rest of
    // the spare area stays erased.
    const uint8_t tail[8] = {0xFE, 0xFF, 0xFF, ecc[0], ecc[1], ecc[2], 0x00, 0x00};
    std::memcpy(sp + at, tail, 8);
  }
};

// An assembled page: sector i from (page, 512-byte offset), slot i from
// (page, 16-byte offset into its spare); an empty page leaves the base.
struct Part {
  // Points to a page owned by the caller, which must live until Assembled returns. A null pointer
  // keeps the base bytes of that sector or slot.
  const Bytes* page;
  uint32_t at;
};
// Builds a device page out of pieces that are already in device order. The base is taken by value,
// so the same blank page can serve several calls; lists shorter than the page leave the remaining
// sectors and slots as they are in the base.
Bytes Assembled(const Model& m, Bytes base, const std::vector<Part>& sec, const std::vector<Part>& slot) {
  for (size_t i = 0; i < sec.size(); ++i)
    if (sec[i].page) std::copy_n(sec[i].page->begin() + sec[i].at, 512, base.begin() + 512 * i);
  for (size_t i = 0; i < slot.size(); ++i)
    if (slot[i].page)
      std::copy_n(slot[i].page->begin() + m.main() + slot[i].at, 16, base.begin() + m.main() + 16 * i);
  return base;
}
// A page that keeps just the map header. The bytes come from a finished page, so on a 16-bit
// device they are already swapped: FC FE 00 01.
Bytes Head4(const Model& m, const Bytes& map) {
  Bytes h = m.Blank();
  std::copy_n(map.begin(), 4, h.begin());
  return h;
}

// The 16-bit-word code of 262's slots, bit by bit: word w is
// 256 * byte[2w] + byte[2w + 1]; LP(2k) / LP(2k + 1) the parity of the words
// whose index has bit k clear / set, CP(2k) / CP(2k + 1) of the bit
// positions with bit k clear / set; slot bytes 8, 9, 11 ~(LP15..LP8),
// ~(LP7..LP0), ~(CP7..CP0), byte 10 what byte 11 held.
void SectorCodes(const Model& m, Bytes& p) {
  // Works on four sectors and four slots, so the page must have 2048 main bytes and 64 spare
  // bytes. It reads the bytes in device order and therefore has to run after the swap.
  for (uint32_t j = 0; j < 4; ++j) {
    uint32_t lp = 0, cp = 0;
    for (uint32_t w = 0; w < 256; ++w) {
      const uint32_t word = 256u * p[512 * j + 2 * w] + p[512 * j + 2 * w + 1];
      for (uint32_t c = 0; c < 16; ++c) {
        if (!((word >> c) & 1)) continue;
        // Each set bit toggles one parity of every pair, chosen by the word index. For w = 2,
        // binary 10, bit 0 is clear and toggles LP0, and bit 1 is set and toggles LP3. The column
        // parities work alike with the bit position c.
        for (uint32_t k = 0; k < 8; ++k) lp ^= 1u << (2 * k + ((w >> k) & 1));
        for (uint32_t k = 0; k < 4; ++k) cp ^= 1u << (2 * k + ((c >> k) & 1));
      }
    }
    uint8_t* slot = &p[m.main() + 16 * j];
    // The old byte 11 must be moved before the column parities overwrite it below.
    slot[10] = slot[11];
    slot[8] = uint8_t(~(lp >> 8));
    slot[9] = uint8_t(~lp);
    slot[11] = uint8_t(~cp);
  }
}

// What special block k's page `pg` must hold on the model's DUT.
Bytes Expected(const Model& m, SchemeBench& b, uint32_t k, uint32_t pg) {
  Bytes K[7];
  // All seven kinds are built for each call, though a scheme may use fewer. A kind the scheme does
  // not define comes out with a blank main area.
  for (int i = 0; i < 7; ++i) K[i] = m.Kind(i);
  const Bytes blank = m.Blank();
  const uint32_t words = m.g.page_words;
  // Copies an image page with its spare bytes, for the places where image data shows on a special
  // block.
  auto image = [&](uint32_t blk, uint32_t page) {
    return Bytes(b.ImagePage(blk, page), b.ImagePage(blk, page) + m.g.page_bytes());
  };
  // 262 must be handled ahead of the general three-block case. It has three special blocks too,
  // but writes a partition page and its own sector codes.
  if (m.id == 262) {
    if (words == 512 && m.g.width_bits == 8) {
      // With eight pages per block, 0 and 1 hold the control page, 2 and 3 stay erased and 4 to 7
      // hold the map. The LPCB block has the partition page in 2 and 3.
      if (k == 0) return pg < 2 ? K[0] : pg < 4 ? blank : K[3];
      if (k == 2) return pg < 2 ? K[2] : pg < 4 ? K[1] : K[4];
      return blank;
    }
    if (words == 512) {
      // A page has two sectors here, so the content is written twice side by side. The second slot
      // comes from spare offset 16, because the second half carries its own marker.
      auto dbl = [&](const Bytes& x) { return Assembled(m, blank, {{&x, 0}, {&x, 0}}, {{&x, 0}, {&x, 16}}); };
      if (k == 0) return pg == 0 ? dbl(K[0]) : pg == 1 ? blank : pg < 4 ? dbl(K[3]) : blank;
      if (k == 2) return pg == 0 ? dbl(K[2]) : pg == 1 ? dbl(K[1]) : pg < 4 ? dbl(K[4]) : blank;
      return blank;
    }
    // On four-sector pages just two pages of the UPCB and LPCB blocks are written, which also
    // ensures that one of the four cases below fills p before SectorCodes indexes it.
    if (pg > 1 || k == 1) return blank;
    Bytes mark = blank;  // sector M and slot N
    // Written directly in device order, unlike the pages from Kind, so no swap follows. That is
    // why the spare marker sits at byte 4 and not at 5.
    mark[4] = 0x01, mark[5] = 0xF8, mark[6] = 0x00, mark[7] = 0x00;
    mark[m.main() + 4] = 0xFE;
    const Bytes h3 = Head4(m, K[3]), h4 = Head4(m, K[4]);
    Bytes p;
    if (k == 0 && pg == 0)
      p = Assembled(m, blank, {{&K[0], 0}, {&K[0], 0}, {&mark, 0}, {&mark, 0}},
                    {{&K[0], 0}, {&K[0], 0}, {&mark, 0}, {&mark, 0}});
    // The map itself goes into the first two sectors; the upper two carry only its header. The
    // slots are the map page's for all four.
    if (k == 0 && pg == 1)
      p = Assembled(m, blank, {{&K[3], 0}, {&K[3], 0}, {&h3, 0}, {&h3, 0}},
                    {{&K[3], 0}, {&K[3], 0}, {&K[3], 0}, {&K[3], 0}});
    if (k == 2 && pg == 0)
      p = Assembled(m, blank, {{&K[2], 0}, {&K[2], 0}, {&K[1], 0}, {&K[1], 0}},
                    {{&K[2], 0}, {&K[2], 0}, {&K[1], 0}, {&K[1], 0}});
    if (k == 2 && pg == 1)
      p = Assembled(m, blank, {{&K[4], 0}, {&K[4], 0}, {&h4, 0}, {&h4, 0}},
                    {{&K[4], 0}, {&K[4], 0}, {&K[4], 0}, {&K[4], 0}});
    // The codes cover the assembled sectors and reuse slot byte 11, so they have to be added last.
    SectorCodes(m, p);
    return p;
  }
  if (!m.six()) {
    if (words == 512) {
      if (k == 0) return pg < 2 ? K[0] : pg < 4 ? blank : K[3];
      // Pages 2 and 3 of the LPCB block are not written by the scheme on these small pages, so the
      // image data of logical block kD + 2 shows there.
      if (k == 2) return pg < 2 ? K[2] : pg < 4 ? image(kD + 2, pg) : K[4];
      return blank;
    }
    const Bytes h3 = Head4(m, K[3]), h4 = Head4(m, K[4]);
    // 28 writes the map into both UPCB blocks; on 33 the second one stays erased and falls through
    // to the blank page below.
    if (pg == 1 && k < 2 && (k == 0 || m.id == 28))
      return Assembled(m, blank, {{&K[3], 0}, {&K[3], 0}, {&h3, 0}, {&h3, 0}},
                       {{&K[3], 0}, {&K[3], 0}, {&K[3], 0}, {&K[3], 0}});
    if (pg == 1 && k == 2)
      return Assembled(m, blank, {{&K[4], 0}, {&K[4], 0}, {&h4, 0}, {&h4, 0}},
                       {{&K[4], 0}, {&K[4], 0}, {&K[4], 0}, {&K[4], 0}});
    if (pg != 0) return blank;
    // 33 leaves the upper two sectors erased, whereas 28 below keeps the image's bytes there.
    if (m.id == 33 && k == 0) return Assembled(m, blank, {{&K[0], 0}, {&K[0], 0}}, {{&K[0], 0}, {&K[0], 0}});
    if (m.id == 33 && k == 1) return blank;
    const int kind = k == 0 ? 0 : k == 1 ? 5 : 2;
    const Bytes& slotFrom = k == 1 ? K[0] : K[kind];
    // The image page of the same special block is the base, and the control page replaces only its
    // first two sectors and slots. Upper sectors and slots must still equal the image.
    return Assembled(m, image(kD + k, 0), {{&K[kind], 0}, {&K[kind], 0}}, {{&slotFrom, 0}, {&slotFrom, 0}});
  }
  if (words == 512 && m.g.width_bits == 8) {
    // Positions 2 and 4 are the first UPCB and the first LPCB. The other four special blocks of
    // this layout stay erased on small pages.
    if (k == 2) return pg < 2 ? K[0] : pg < 4 ? blank : K[3];
    if (k == 4) return pg < 2 ? K[2] : pg < 4 ? K[1] : K[4];
    return blank;
  }
  if (words == 512) {
    auto dbl = [&](const Bytes& x) { return Assembled(m, blank, {{&x, 0}, {&x, 0}}, {{&x, 0}, {&x, 16}}); };
    if (k == 2) return pg == 0 ? dbl(K[0]) : pg == 1 ? blank : pg < 4 ? dbl(K[3]) : blank;
    if (k == 4) return pg == 0 ? dbl(K[2]) : pg == 1 ? dbl(K[1]) : pg < 4 ? dbl(K[4]) : blank;
    return blank;
  }
  if ((m.id == 77 || m.id == 172) && words != 512) {
    if (pg > 1 || (k != 2 && k != 4)) return blank;
    // 77 cuts the header out of the map and keeps the map's slot, while 172 uses kind 5 as a page
    // of its own. The distinction matters because the slot of kind 5 holds a code over the bare
    // header, not over the map.
    const Bytes h3 = m.id == 77 ? Head4(m, K[3]) : K[5], h4 = m.id == 77 ? Head4(m, K[4]) : K[5];
    const Bytes& t3 = m.id == 77 ? K[3] : K[5];
    const Bytes& t4 = m.id == 77 ? K[4] : K[5];
    if (k == 2 && pg == 0) return Assembled(m, blank, {{&K[0], 0}, {&K[0], 0}}, {{&K[0], 0}, {&K[0], 0}});
    if (k == 2)
      return Assembled(m, blank, {{&K[3], 0}, {&K[3], 0}, {&h3, 0}, {&h3, 0}},
                       {{&K[3], 0}, {&K[3], 0}, {&t3, 0}, {&t3, 0}});
    if (pg == 0)
      return Assembled(m, blank, {{&K[2], 0}, {&K[2], 0}, {&K[1], 0}, {&K[1], 0}},
                       {{&K[2], 0}, {&K[2], 0}, {&K[1], 0}, {&K[1], 0}});
    return Assembled(m, blank, {{&K[4], 0}, {&K[4], 0}, {&h4, 0}, {&h4, 0}},
                     {{&K[4], 0}, {&K[4], 0}, {&t4, 0}, {&t4, 0}});
  }
  // Four sectors, each slot from its sector's page with the complemented
  // code of the sector in bytes 8-10.
  auto four = [&](std::vector<Part> sec) {
    std::vector<Part> slot;
    for (const Part& s : sec) slot.push_back({s.page, 0});
    Bytes p = Assembled(m, blank, sec, slot);
    // The code is computed from the assembled sector and replaces slot bytes 8 to 10. Sectors
    // without a page are skipped, so their slots stay erased.
    for (size_t i = 0; i < sec.size(); ++i)
      if (sec[i].page) EccGen3(&p[512 * i], true, &p[m.main() + 16 * i + 8]);
    return p;
  };
  if (pg > 1) return blank;
  const Part none{nullptr, 0};
  // The upper half takes the map from offset 512, its second sector, again written twice. The
  // second UPCB block is filled on 2048-word pages alone.
  if (pg == 1 && (k == 2 || (k == 3 && words == 2048)))
    return four({{&K[3], 0}, {&K[3], 0}, {&K[3], 512}, {&K[3], 512}});
  if (pg == 1 && k == 4) return four({{&K[4], 0}, {&K[4], 0}, {&K[4], 512}, {&K[4], 512}});
  if (k == 4) return four({{&K[2], 0}, {&K[2], 0}, {&K[1], 0}, {&K[1], 0}});
  // The 1024-word page leaves the upper half erased, while the 2048-word page puts the information
  // page there.
  if (k == 2 && words == 1024) return four({{&K[0], 0}, {&K[0], 0}, none, none});
  if (k == 2) return four({{&K[0], 0}, {&K[0], 0}, {&K[6], 0}, {&K[6], 0}});
  if (k == 3 && words == 2048) return four({{&K[5], 0}, {&K[5], 0}, {&K[6], 0}, {&K[6], 0}});
  return blank;
}

struct Case {
  uint32_t id;
  Geometry g;
};
// GoogleTest picks this up to print the parameter, so a failing case shows its id and geometry
// instead of raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.id << " " << c.g.label; }

class Gbbm2Layout : public ::testing::TestWithParam<Case> {};

// 33 and 262 are run without 2 KB pages, as they end with an error at their special pages there.
// 112 runs on that geometry alone.
INSTANTIATE_TEST_SUITE_P(Schemes, Gbbm2Layout,
                         ::testing::Values(Case{33, k512x8}, Case{33, k512x16}, Case{33, k1024x16},
                                           Case{28, k512x8}, Case{28, k512x16}, Case{28, k1024x16},
                                           Case{28, k2048x8}, Case{95, k512x8}, Case{95, k512x16},
                                           Case{95, k1024x16}, Case{95, k2048x8}, Case{112, k2048x8},
                                           Case{77, k512x8}, Case{77, k512x16}, Case{77, k1024x16},
                                           Case{77, k2048x8}, Case{262, k512x8}, Case{262, k512x16},
                                           Case{262, k1024x16}, Case{172, k512x8}, Case{172, k512x16},
                                           Case{172, k1024x16}, Case{172, k2048x8}),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           // Test names may hold letters, digits and underscores only, so "512+16
                           // x8" under scheme 33 becomes Id33_512_16_x8.
                           std::string g = i.param.g.label;
                           for (char& c : g)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return "Id" + std::to_string(i.param.id) + "_" + g;
                         });

// Checks one scheme from both ends: first the block translation after power-up, then the bytes on
// the device after programming. The bad blocks must be set before PowerUp, whose scan finds them
// and assigns the replacements.
TEST_P(Gbbm2Layout, SpecialBlocksReplacementsAndPagesPerSocket) {
  const Case& c = GetParam();
  SchemeBench b(c.g, 64);
  Features(b, c.id);
  b.Build(c.id);
  for (int d = 0; d < 4; ++d) b.SetBadBlocks(d, kBad[d]);
  ASSERT_FALSE(b.PowerUp().stop);
  const bool six = Model{c.id, c.g, 0}.six();
  const uint32_t n = six ? 6 : 3;
  // 172 keeps logical and device blocks alike: D is the RBA start.
  const uint32_t D = c.id == 172 ? kRba : kD, uba = c.id == 172 ? 0 : 2, floor = c.id == 172 ? 8 : 2;
  EXPECT_EQ(b.scheme()->NumBlocksProgGet(), D + n);
  const bool readsSpecials = c.id == 28 || c.id == 77 || c.id == 172;
  // A scheme that does not read its special blocks stops at D, so for 33 the counts are 49 to
  // program and 46 to read.
  EXPECT_EQ(b.scheme()->NumBlocksReadGet(), D + (readsSpecials ? n : 0));
  for (int d = 0; d < 4; ++d) {
    const Walk& w = Model{c.id, c.g, d}.w();
    for (uint32_t k = 0; k < n; ++k) EXPECT_EQ(b.Phys(d, D + k), w.special[k]) << "DUT " << d << " k " << k;
    for (auto [bad, to] : w.repl) {
      // Blocks in the RBA and blocks that 172 steps over have no replacement to look up. For the
      // others the UBA start is taken off to get the logical block: on DUT 1, block 30 is logical
      // 28.
      if (bad >= floor && bad < kRba) {
        EXPECT_EQ(b.Phys(d, bad - uba), to) << "DUT " << d << " block " << bad;
      }
    }
    EXPECT_EQ(b.Phys(d, 0), uba);
  }
  // The boot loader of 172 skips DUT 2's bad block 1.
  if (c.id == 172) {
    // Logical 0 stays at 0, logical 1 moves to 2 and logical 2 to 3, as each block behind the bad
    // one shifts up by one.
    EXPECT_EQ(b.Phys(2, 2), 3u);
  }
  b.Program();
  for (int d = 0; d < 4; ++d) {
    const Model m{c.id, c.g, d};
    const Walk& w = m.w();
    for (uint32_t k = 0; k < n; ++k)
      for (uint32_t pg = 0; pg < c.g.pages_per_blk; ++pg) {
        const bbmtest::Page* got = b.DevicePage(d, w.special[k], pg);
        const Bytes want = Expected(m, b, k, pg);
        // An assertion and not an expectation, because the next line dereferences the pointer.
        ASSERT_NE(got, nullptr) << "DUT " << d << " k " << k << " page " << pg;
        EXPECT_TRUE(*got == want) << "DUT " << d << " special block " << k << " page " << pg;
      }
    // Image data around a replaced block: the replacement holds it.
    for (auto [bad, to] : w.repl) {
      if (bad >= floor && bad < kRba) b.ExpectBlocksAt({{d, bad - uba, to}});
    }
  }
  // Logical 45 is the last data block in front of the special blocks in the layouts that start at
  // block 2; it must sit at 47.
  b.ExpectBlocksAt({{bbmtest::kEveryDut, 0, uba}, {bbmtest::kEveryDut, 45, 45 + uba}});
  EXPECT_TRUE(b.Verify().empty());
  // Nothing below the UBA start (172: in the boot loader's padding) and no
  // block the scheme does not name.
  if (c.id == 172)
    b.ExpectBlocksBlank({{0, 3}, {0, 7}, {3, 5}, {0, 60}});
  else
    b.ExpectBlocksBlank({{bbmtest::kEveryDut, 0}, {0, 60}});
}

// The control and map pages of one socket on the 16-bit device when the
// host asks for no byte swap.
TEST(Gbbm2, SixteenBitPagesKeepTheirOrderWhenTheHostSaysSo) {
  SchemeBench b(k512x16, 64);
  Features(b, 33);
  // Has to be set before Build and PowerUp, so that the pages are already generated without the
  // swap.
  b.host().option_flags[8] = true;
  b.Build(33);
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  Bytes want(k512x16.page_bytes(), 0xFF);
  // The literal holds zero bytes, so it is copied by length: the signature, a 16-bit 1 and 0x31 =
  // 49, the second UPCB block of a socket without bad blocks.
  std::memcpy(want.data(), "ULOCKPCH\x01\x00\x31\x00", 12);
  std::fill(want.begin() + 12, want.begin() + 20, 0);
  EXPECT_TRUE(*b.DevicePage(0, 48, 0) == want);
}

// ---- checks of Initialize and their messages ----

TEST(Gbbm2, AreaChecksRefuseTheJob) {
  struct Row {
    const char* feature;
    uint32_t value;
    uint32_t code;
    const char* msg;
  };
  // Each row spoils a single parameter of a valid set. For example, start 50 gives 50 + 16 = 66,
  // past the 64 blocks, while start 40 gives 56, short of the device's end.
  const Row rows[] = {
      {"UBA area: Start block", 64, 553, "UBA area exceeds device size."},
      {"RBA area: Start block", 50, 553, "RBA area exceeds device size."},
      {"RBA area: Start block", 40, 553, "RBA area is not at the end of the device"},
      {"UBA area: Start block", 48, 553, "UBA start block is in RBA area."},
      {"Unlocked area: Start block", 1, 553, "Start of second partition is below UBA start"},
      {"Unlocked area: Start block", 48, 553, "Start of second partition overlaps with RBA area"},
      {"RBA area: Number of blocks", 2, 553, "RBA area: Number of blocks is below 3"},
      {"OS: Number of blocks", 0xFFFFFFFF, 553, "Missing parameter: OS: Number of blocks"},
  };
  for (const Row& r : rows) {
    SchemeBench b(k512x8, 64);
    Features(b, 33);
    // This value marks a feature that is to be missing: it is erased instead of set.
    if (r.value == 0xFFFFFFFF)
      b.host().features.erase(r.feature);
    else
      b.SetFeature(r.feature, r.value);
    // With two blocks the start moves to 62, so the area still ends at 64 and the count alone is
    // wrong.
    if (std::string(r.feature) == "RBA area: Number of blocks") b.SetFeature("RBA area: Start block", 62);
    const auto e = ErrorOf([&] { b.Build(33); });
    EXPECT_EQ(e.code, r.code) << r.msg;
    EXPECT_EQ(e.msg, r.msg);
    EXPECT_EQ(e.file, "BBMgr_GBBM2");
  }
  // An image shorter than UBA start + RBA leaves no data blocks.
  SchemeBench b(k512x8, 64);
  Features(b, 33);
  // One block less than UBA start plus RBA blocks, 2 + 16 = 18.
  b.params().img_blocks = 17;
  const auto e = ErrorOf([&] { b.Build(33); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.msg, "Image blks below UBA area: Start block + RBA area: Number of blocks");
  // Six special blocks need six RBA blocks.
  SchemeBench b6(k2048x8, 64);
  Features(b6, 95);
  // The start stays at 48, so the area also ends short of the device at 53. The expected text
  // shows that the count is refused before the position.
  b6.SetFeature("RBA area: Number of blocks", 5);
  EXPECT_EQ(ErrorOf([&] { b6.Build(95); }).msg, "RBA area: Number of blocks is below 6");
}

TEST(Gbbm2, EventLogAndEnabledBlocks) {
  SchemeBench b(k2048x8, 64);
  Features(b, 95);
  // With the UBA at block 0 and an RBA of 50 to 63, logical and physical numbers agree on a socket
  // without bad blocks, and D is 64 - 14 = 50.
  b.SetFeature("UBA area: Start block", 0);
  b.SetFeature("RBA area: Start block", 50);
  b.SetFeature("RBA area: Number of blocks", 14);
  // Disabled before Build, which must enable the special blocks again; otherwise the control pages
  // there would be left out.
  b.host().disabled[0].insert(53);
  b.host().disabled[1].insert(53);
  b.Build(95);
  EXPECT_TRUE(Logged(b.host(), "m_usRBAStartNo=50, m_usRBABlkAmount=14"));
  EXPECT_TRUE(Logged(b.host(), "m_usUBAStartNo=0"));
  EXPECT_TRUE(Logged(b.host(), "m_UnlockedAreaStartBlk=20"));
  // The special blocks are logical D .. D + 5 = 50 .. 55.
  EXPECT_EQ(b.host().disabled[0].count(53), 0u);
  EXPECT_EQ(b.host().disabled[1].count(53), 0u);
}

TEST(Gbbm2, PageSizesTheLayoutsDoNotServe) {
  // 33 on 2 KB pages: image blocks, then error 552 at the first special page.
  {
    SchemeBench b(k2048x8, 64);
    Features(b, 33);
    b.Build(33);
    ASSERT_FALSE(b.PowerUp().stop);
    const auto e = ErrorOf([&] { b.Program(); });
    EXPECT_EQ(e.code, 552u);
    EXPECT_EQ(e.msg, "Under development.");
    // The error comes while programming, after the data blocks: logical 45, the last of them, is
    // already on the device at 47.
    b.ExpectBlocksAt({{bbmtest::kEveryDut, 45, 47}});
  }
  // 1024-word pages of an 8-bit device are too short for four sectors.
  const Geometry k1024x8{"1024+32 x8", 64, 8, 1024, 32, 8, 16, 0};
  for (uint32_t id : {33u, 28u, 95u}) {
    SchemeBench b(k1024x8, 64);
    Features(b, id);
    b.Build(id);
    ASSERT_FALSE(b.PowerUp().stop);
    const auto e = ErrorOf([&] { b.Program(); });
    EXPECT_EQ(e.code, 552u) << id;
    EXPECT_EQ(e.msg, "Not defined page layout.") << id;
  }
  // 256-word pages already fail the generation after the scan.
  const Geometry k256{"256+8 x8", 64, 8, 256, 8, 8, 16, 5};
  SchemeBench b(k256, 64);
  Features(b, 33);
  // Build accepts this geometry; the error is raised in PowerUp, where the pages are generated.
  b.Build(33);
  const auto e = ErrorOf([&] { b.PowerUp(); });
  EXPECT_EQ(e.code, 552u);
  EXPECT_EQ(e.msg, "Under development.");
}

// ---- replacement limits ----

// A device of 600 blocks whose RBA (300 .. 599) can take the bad blocks of
// `count` unlocked-area blocks on DUT 1.
void BigRba(SchemeBench& b, uint32_t id, uint32_t count) {
  // Includes the Build call, so the caller goes straight on to PowerUp. The bad blocks run from 20
  // to 20 + count - 1 and must stay below the RBA at 300; the largest count used here, 255, ends
  // at 274.
  Features(b, id);
  b.SetFeature("UBA area: Start block", 0);
  b.SetFeature("Unlocked area: Start block", 10);
  b.SetFeature("RBA area: Start block", 300);
  b.SetFeature("RBA area: Number of blocks", 300);
  b.Build(id);
  std::vector<uint32_t> bad;
  for (uint32_t i = 0; i < count; ++i) bad.push_back(20 + i);
  b.SetBadBlocks(1, bad);
}

TEST(Gbbm2, MapLimitFailsTheSocket) {
  // A sector holds (512 - 4) / 4 = 127 entries and two hold 254, so 128 and 255 are the first
  // counts that no longer fit.
  struct Row {
    uint32_t id;
    Geometry g;
    uint32_t bad;
  };
  const Geometry small{"512+16 x8", 600, 2, 512, 16, 8, 300, 5};
  const Geometry big{"2048+64 x8", 600, 2, 2048, 64, 8, 300, 0};
  // 128 entries overflow a one-sector map; on 512-word pages only sector 0
  // of the v2.2 maps reaches the device; 2 KB pages hold 254.
  for (const Row& r : {Row{33, small, 128}, Row{95, small, 128}, Row{95, big, 255}}) {
    SchemeBench b(r.g, 600);
    BigRba(b, r.id, r.bad);
    // One socket failing does not stop the operation while others are still active.
    ASSERT_FALSE(b.PowerUp().stop);
    EXPECT_TRUE(
        Logged(b.host(), "Map table is too small for " + std::to_string(r.bad) + " blocks on DUT2 \n"))
        << r.id;
    // The mask has one bit per socket, so 0x2 is the one with index 1, the same that the log line
    // calls DUT2.
    ASSERT_TRUE(OneFailureOn(b.host(), AlgorithmTypes::DEV_OP_ACCESS, 0x2)) << r.id;
    // The failed socket's maps stay erased; the others get theirs.
    const gbbm2::Gbbm2Core* s = dynamic_cast<gbbm2::Gbbm2Core*>(b.scheme());
    // KindPage takes the kind first and then the socket. An erased first byte means that not even
    // the header was written.
    EXPECT_EQ(s->KindPage(3, 1)[0], 0xFF);
    EXPECT_EQ(s->KindPage(3, 0)[0], 0xFE);
  }
  // 200 unlocked-area entries on 2 KB pages: 127 in sector 0, 73 in sector 1.
  SchemeBench b(big, 600);
  BigRba(b, 95, 200);
  ASSERT_FALSE(b.PowerUp().stop);
  const uint8_t* ubmp = dynamic_cast<gbbm2::Gbbm2Core*>(b.scheme())->KindPage(3, 1);
  // Entry 126 is the last of sector 0 and starts at 4 + 504 = 508. Entry 127 has to continue
  // behind the second header, at 512 + 4, and not at 512.
  EXPECT_EQ(ubmp[4 + 4 * 126], 20 + 126);
  EXPECT_EQ(ubmp[512], 0xFE);
  EXPECT_EQ(ubmp[512 + 4], 20 + 127);
  EXPECT_EQ(ubmp[512 + 4 + 4 * 72], uint8_t(20 + 199));
  EXPECT_EQ(ubmp[512 + 4 + 4 * 73], 0xFF);
  b.Program();
  // Six special blocks end the logical range, so the count less 4 is D + 2, the first UPCB.
  const uint32_t upcb = b.Phys(1, b.scheme()->NumBlocksProgGet() - 4);
  const bbmtest::Page& p1 = *b.DevicePage(1, upcb, 1);
  EXPECT_TRUE(std::equal(p1.begin() + 1024, p1.begin() + 1536, ubmp + 512));
  EXPECT_TRUE(std::equal(p1.begin() + 1536, p1.begin() + 2048, ubmp + 512));
}

// ---- 28: the LPCB location ----

// The RBA area 48..63 holds 16 blocks: three special blocks and 13
// replacements fill it, the walks ending side by side.  The base limit (13
// bad blocks) keeps a power-up's list within that; a 14th list entry makes
// the upward and downward walks meet on one block: error 552 "RBA table
// overflow".
TEST(Gbbm2, ReplacementWalksThatMeetOverflowTheRba) {
  // The replacements for unlocked blocks start at 50, behind the two UPCBs, and the LPCB holds 63.
  // That leaves 50 to 62, exactly 13 blocks.
  SchemeBench b(k2048x8, 40);
  Features(b, 33);
  b.Build(33);
  std::vector<uint32_t> bad;
  for (uint32_t i = 0; i < 13; ++i) bad.push_back(20 + i);  // unlocked area: replaced upwards
  b.SetBadBlocks(1, bad);
  ASSERT_FALSE(b.PowerUp().stop);
  auto* core = dynamic_cast<gbbm2::Gbbm2Core*>(b.scheme());
  ASSERT_NE(core, nullptr);
  // Repeating the calculation with 13 entries must still succeed, which shows that the failure
  // below comes from the added block and not from the second run.
  EXPECT_EQ(ErrorOf([&] { core->CalculateReplacementBlks(); }).code, 0u);
  // Adds the next unlocked block straight to the list of socket 1, past the limit that applies
  // during power-up.
  core->ReportBadBlock(0x2, 33);
  const auto e = ErrorOf([&] { core->CalculateReplacementBlks(); });
  EXPECT_EQ(e.code, 552u);
  EXPECT_EQ(e.msg, "RBA table overflow");
}

TEST(Gbbm2Upcb, LpcbLocationChoosesTheImagePageUnderTheLpcbPage) {
  struct Row {
    uint32_t location;
    const char* line;
    uint32_t under;  // image block under the LPCB page
  };
  // Location 0 takes the image block behind the second UPCB, 46 + 2 = 48, while 1 and 2 take the
  // last image block, 63. An out-of-range value is logged and then treated like 0.
  const Row rows[] = {
      {0, "m_LPCB_Location=0, Next block after UPCB#2", kD + 2},
      {1, "m_LPCB_Location=1, Last block of device image", 63},
      {2, "m_LPCB_Location=2, Last block of device image (DLL handle)", 63},
      {5, "Error: m_LPCB_Location = 5 is larger than 2", kD + 2},
  };
  for (const Row& r : rows) {
    SchemeBench b(k2048x8, 64);
    Features(b, 28);
    b.SetFeature("LPCB location in image file", r.location);
    b.Build(28);
    EXPECT_TRUE(Logged(b.host(), r.line));
    ASSERT_FALSE(b.PowerUp().stop);
    b.Program(8);  // windows of 8 blocks: block 63 is outside the LPCB's
    const bbmtest::Page& p0 = *b.DevicePage(0, 63, 0);
    const uint8_t* img = b.ImagePage(r.under, 0);
    // The control page covers the first two sectors only, so the upper 1024 main bytes show which
    // image block was used as its base.
    EXPECT_TRUE(std::equal(p0.begin() + 1024, p0.begin() + 2048, img + 1024)) << r.location;
    EXPECT_EQ(std::memcmp(p0.data(), "LOCKPCHD", 8), 0);
    EXPECT_TRUE(b.Verify(8).empty());
    // Read covers the special blocks; location 1 reads the LPCB block into
    // its own buffer, leaving the image position of D + 2 unread.
    const std::vector<uint8_t> back = b.Read(0);
    // The offset is the first byte of logical block kD + 2 in the read buffer, 8 pages per block
    // with spare bytes included. 'L' is the start of LOCKPCHD; 0xFF means that nothing was stored
    // there.
    EXPECT_EQ(back[size_t(kD + 2) * 8 * k2048x8.page_bytes()], r.location == 1 ? 0xFF : 'L') << r.location;
  }
}

// ---- 112: pages rebuilt at the image start ----

TEST(Gbbm22Ovra, FirstImagePageRebuildsThePages) {
  SchemeBench b(k2048x8, 64);
  Features(b, 112);
  b.Build(112);
  b.SetBadBlocks(1, kBad[1]);
  ASSERT_FALSE(b.PowerUp().stop);
  auto* s = dynamic_cast<gbbm2::Gbbm2Core*>(b.scheme());
  // A copy, because the test spoils the buffer behind this pointer in the next step.
  const Bytes before(s->KindPage(0, 1), s->KindPage(0, 1) + k2048x8.page_bytes());
  s->KindPage(0, 1)[0] = 0;  // spoiled: the first page of the pass rebuilds it
  b.Program();
  EXPECT_TRUE(Bytes(s->KindPage(0, 1), s->KindPage(0, 1) + before.size()) == before);
  EXPECT_TRUE(b.Verify().empty());
}

TEST(Gbbm22Ovra, StopAnsweredAtTheImageStartEndsTheOperation) {
  const Geometry big{"2048+64 x8", 600, 2, 2048, 64, 8, 300, 0};
  SchemeBench b(big, 600);
  // With a single active socket, its failure leaves none to go on with, so PowerUp reports a stop
  // here, unlike in the map limit test.
  b.SetActiveDuts(0x2);
  b.host().job_duts = 0x2;
  BigRba(b, 112, 255);
  EXPECT_TRUE(b.PowerUp().stop);
  // The pages are rebuilt at the first image page and the map, one entry over its 254, fails
  // again. The stop then ends Program with an error that carries the log text.
  const auto e = ErrorOf([&] { b.Program(); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.msg, "Map table is too small for 255 blocks on DUT2 \n");
}

// ---- 95: features ----

TEST(Gbbm22Tlq, PartitionAndInformationFeatures) {
  {
    SchemeBench b(k2048x8, 64);
    Features(b, 95);
    b.SetFeature("NumOfPartEntry", 32);
    const auto e = ErrorOf([&] { b.Build(95); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.msg, "NumOfPartEntry exceeds 31");
    // The count is checked before any partition is read, so an excessive number never turns into
    // feature names.
    EXPECT_EQ(b.host().feature_reads.count("Partition 1 ID"), 0u);
  }
  {
    SchemeBench b(k2048x8, 64);
    Features(b, 95);
    b.host().features.erase("Partition 2 Length");
    EXPECT_EQ(ErrorOf([&] { b.Build(95); }).msg, "Missing parameter: Partition 2 Length");
  }
  {
    SchemeBench b(k2048x8, 64);
    Features(b, 95);
    // One byte short of 28 pages, which is seven kinds for each of four sockets.
    b.host().workspace_size = 28 * k2048x8.page_bytes() - 1;
    EXPECT_EQ(ErrorOf([&] { b.Build(95); }).code, 545u);
  }
  // No partitions and no information texts.
  SchemeBench b(k512x8, 64);
  Features(b, 95);
  b.SetFeature("NumOfPartEntry", 0);
  b.host().string_features.clear();
  b.Build(95);
  ASSERT_FALSE(b.PowerUp().stop);
  auto* s = dynamic_cast<gbbm2::Gbbm2Core*>(b.scheme());
  // Without partitions the header is still written, with a count of 0 in byte 12 and erased bytes
  // right behind it.
  const uint8_t head[16] = {'X', 'S', 'R', 'P', 'A', 'R', 'T', 'I', 0, 0x10, 1, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(s->KindPage(1, 0), head, 16), 0);
  EXPECT_EQ(s->KindPage(1, 0)[16], 0xFF);
  EXPECT_EQ(s->KindPage(6, 0)[8], 0xFF);
  EXPECT_EQ(s->KindPage(6, 0)[511], 0xFF);
}

// ---- 77, 262, 172: the partition features ----

TEST(Gbbm2Partitions, FeatureListCountAndUnits) {
  struct Row {
    const char* what;
    std::function<void(SchemeBench&)> edit;
    uint32_t id;
    std::vector<std::string> lines;  // "" : no partition line at all
    // Expected entries in the order they are stored, four values each; their number divided by
    // four must equal the count in the page.
    std::vector<uint32_t> entries;   // ID, Attribute, Start, Length per entry
  };
  // Fills all 31 partitions with the same values, with the start chosen by the caller: 0 avoids
  // the extra cleared entry and any other value forces it.
  auto all31 = [](SchemeBench& b, uint32_t start) {
    for (int p = 1; p <= 31; ++p)
      for (const char* f : {" ID", " Attribute", " Start", " Length"})
        b.SetFeature("Partition " + std::to_string(p) + f, std::string(f) == " Start" ? start : 1);
  };
  const Row rows[] = {
      {"partition 3 missing",
       [](SchemeBench& b) { b.SetFeature("Partition 2 Start", 100); },
       77,
       {"Partition info number is 2 \n",
        "Last partition info = 2, ID =   22, Attribute = 2002, Start =   64, m_Length =   1C, \n"},
       {0x11, 0x1001, 0, 20, 0x22, 0x2002, 100, 28}},
      {"no partition at all",
       [](SchemeBench& b) { b.host().features.erase("Partition 1 ID"); },
       262,
       {"Partition info number is 0 \n",
        "Last partition info = 0, ID =    0, Attribute =    0, Start =    0, m_Length =    0, \n"},
       {0, 0, 0, 0}},
      {"no partition at block 0: one cleared entry more",
       [](SchemeBench& b) { b.SetFeature("Partition 1 Start", 5); },
       77,
       {},
       {0x11, 0x1001, 5, 20, 0x22, 0x2002, 20, 28, 0, 0, 0, 0}},
      {"byte units: blocks of 8 x 2048 bytes",
       [](SchemeBench& b) {
         b.SetFeature("Partition Table Format start size", 1);
         b.SetFeature("Partition 2 Start", 32768);
         // One byte short of four blocks, so the division must round down to 3. In the same row,
         // start 32768 / 16384 gives 2, and partition 1's length of 20 bytes gives 0.
         b.SetFeature("Partition 2 Length", 3 * 16384 + 16383);
       },
       77,
       {},
       {0x11, 0x1001, 0, 0, 0x22, 0x2002, 2, 3}},
      {"172 counts the partitions read",
       [](SchemeBench& b) { b.SetFeature("Partition 1 Start", 5); },
       172,
       {},
       {0x11, 0x1001, 5, 20, 0x22, 0x2002, 20, 28}},
      {"all 31", [&](SchemeBench& b) { all31(b, 0); }, 77, {""}, {1, 1, 0, 1}},
  };
  for (const Row& r : rows) {
    SchemeBench b(k2048x8, 64);
    Features(b, r.id);
    r.edit(b);
    b.Build(r.id);
    for (const std::string& l : r.lines) {
      // An empty string asks for the opposite check: with all 31 partitions present the list never
      // ends early and the line must not appear.
      if (l.empty())
        EXPECT_FALSE(testsupport::LogHas(b.host(), "Partition info number")) << r.what;
      else
        EXPECT_TRUE(Logged(b.host(), l)) << r.what << ": " << l;
    }
    ASSERT_FALSE(b.PowerUp().stop) << r.what;
    const uint8_t* page = dynamic_cast<gbbm2::Gbbm2Core*>(b.scheme())->KindPage(1, 0);
    const uint32_t n = uint32_t(r.entries.size() / 4);
    if (r.lines.size() == 1) continue;  // 31 entries: the count only
    Bytes want(16 * n);
    for (size_t i = 0; i < r.entries.size(); ++i) Le(want, 4 * i, r.entries[i], 4);
    EXPECT_EQ(page[12], n) << r.what;
    EXPECT_TRUE(std::equal(want.begin(), want.end(), page + 16)) << r.what;
    // The first byte behind the last entry shows both that no further entry follows and which
    // filler the scheme uses.
    EXPECT_EQ(page[16 + 16 * n], r.id == 262 ? 0x00 : 0xFF) << r.what;
  }
  // 31 partitions none of which starts at block 0 need 32 entries.
  SchemeBench b(k2048x8, 64);
  Features(b, 77);
  // The 31 partitions start at block 7, so the cleared entry would be number 32, one more than the
  // page may hold.
  all31(b, 7);
  const auto e = ErrorOf([&] { b.Build(77); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.msg, "Partition entries exceed 31");
}

// The sector code of 262's marker sector: 0xFF with the word 0x01F8.
TEST(GbbmXsr, MarkerSectorCode) {
  // Word 2 of the sector is 0x01F8 with bits 3 to 8 set, an even number, so the line parities stay
  // 0 and are stored as FF FF. The column parities come to 0xCF, whose complement is the 0x30 in
  // slot byte 11. The erased words cancel out.
  SchemeBench b(k1024x16, 64);
  Features(b, 262);
  b.Build(262);
  ASSERT_FALSE(b.PowerUp().stop);
  b.Program();
  b.ExpectPageBytes(0, 48, 0, 1024 + 4, {0x01, 0xF8, 0x00, 0x00});
  b.ExpectPageBytes(0, 48, 0, 2048 + 32,
                    {0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x30});
}

// ---- 172: the boot-loader area and its checks ----

TEST(AdiXsr, ChecksOfTheAreasAndTheBootLoader) {
  struct Row {
    const char* feature;
    uint32_t value;
    const char* msg;
  };
  // The boot area is blocks 0 to 7, so boot code of 8 blocks leaves no room and an unlocked area
  // may not start at 7. The image must also match the device's 64 blocks exactly.
  const Row rows[] = {
      {"BootCode SizeBlock", 8, "bootloader block size overlaps with XSR area"},
      {"Unlocked area: Start block", 7, "Start of second partition is below UBA start"},
      {"Unlocked area: Start block", 48, "Start of second partition overlaps with RBA area"},
      {"RBA area: Start block", 50, "RBA area exceeds device size."},
      {"RBA area: Start block", 40, "RBA area is not at the end of the device"},
      {"image blocks", 60, "Image blks differ from RBA area: Start block + RBA area: Number of blocks"},
      {"RBA area: Number of blocks", 5, "RBA area: Number of blocks is below 6"},
  };
  for (const Row& r : rows) {
    SchemeBench b(k2048x8, 64);
    Features(b, 172);
    // This row's name is no feature; it selects the image size, which is a job parameter.
    if (std::string(r.feature) == "image blocks")
      b.params().img_blocks = r.value;
    else
      b.SetFeature(r.feature, r.value);
    const auto e = ErrorOf([&] { b.Build(172); });
    EXPECT_EQ(e.code, 553u) << r.msg;
    EXPECT_EQ(e.msg, r.msg);
  }
  SchemeBench b(k2048x8, 64);
  Features(b, 172);
  b.SetFeature("BootCode SizeBlock", 6);
  b.Build(172);
  EXPECT_TRUE(Logged(b.host(), "m_usRBAStartNo=48, m_usRBABlkAmount=16 m_dwBootLoaderBlks = 6"));
  // Blocks 6 and 7 are padding behind six boot blocks, and 54 to 63 lie behind the six special
  // blocks, 48 to 53. None of them takes image data.
  EXPECT_EQ(b.host().disabled[1], (std::set<uint32_t>{6, 7, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63}));
  // Three bad blocks below block 8 and two blocks of padding.
  b.SetBadBlocks(1, {1, 2, 3});
  // Two bad blocks use up the padding exactly: logical 1 moves to 3 and logical 5 to 7, the last
  // boot-area block. A third bad block has nowhere to go, so socket 1 fails.
  b.SetBadBlocks(2, {1, 2});
  ASSERT_FALSE(b.PowerUp().stop);
  EXPECT_TRUE(Logged(
      b.host(),
      "There are too many bad blocks in BootLoader Area on the device need:2 blocks of padding on DUT3 \n"));
  ASSERT_TRUE(OneFailureOn(b.host(), AlgorithmTypes::DEV_OP_ACCESS, 0x2));
  EXPECT_EQ(b.Phys(2, 1), 3u);
  EXPECT_EQ(b.Phys(2, 5), 7u);
}

// ---- the members' descriptors ----

std::string KindsText(gbbm2::KindSet s) {
  // Lists the members in ascending order, as in {0,2,3}; an empty set gives {}.
  std::string out;
  for (uint32_t k = 0; k < gbbm2::kMaxKinds; ++k)
    if (s.Has(k)) out += (out.empty() ? "" : ",") + std::to_string(k);
  return "{" + out + "}";
}
std::string ControlText(const gbbm2::ControlRule& c) {
  // A negative kind marks an unused rule slot, so the signature is not looked at.
  if (c.kind < 0) return "none";
  const std::string sig = c.sig;
  const std::string which = sig == "ULOCKPCH" ? "Unlocked" : sig == "LOCKPCHD" ? "Locked" : "\"" + sig + "\"";
  return which + "(" + std::to_string(c.kind) + "," + std::to_string(c.field) + ")";
}
std::string MapText(const gbbm2::MapRule& m) {
  std::string out = std::string(m.unlocked ? "Unlocked(" : "Locked(") + std::to_string(m.kind);
  // The header is printed only where it differs from the usual one, which keeps the tables below
  // short: 262's locked map shows it, the others do not.
  if (std::memcmp(m.header.bytes, gbbm2::kMapHeader.bytes, 4) != 0)
    out += ",{" + testsupport::Hex(m.header.bytes, 4) + "}";
  return out + ")";
}

// Turns a descriptor into named text fields. Their order is part of the result, since the default
// descriptor is compared as one text; a field added here also belongs in the expected text below.
desctest::Fields List(const gbbm2::Rules& r) {
  desctest::Fields f;
  const gbbm2::Format& o = r.format;
  f.Num("specials", o.specials);
  f.Num("kinds", o.kinds);
  f.Num("list_limit", o.list_limit);
  f.Num("map_sectors", o.map_sectors);
  f.Num("locked_floor", o.locked_floor);
  f.Value("prefix_kinds", KindsText(o.prefix_kinds));
  f.Value("plain_kinds", KindsText(o.plain_kinds));
  f.Enum("small16", o.small16, {"kErased", "kLayout512", "kFe5And21"});
  f.Enum("large", o.large, {"kNone", "kGbbm4", "kXsr3"});
  f.Value("clear_kinds", KindsText(o.clear_kinds));
  for (int i = 0; i < 3; ++i) f.Value("controls[" + std::to_string(i) + "]", ControlText(o.controls[i]));
  for (int i = 0; i < 2; ++i) f.Value("maps[" + std::to_string(i) + "]", MapText(o.maps[i]));
  f.Num("read_specials", r.read_specials);
  f.Num("os_features", r.os_features);
  f.Num("work_space", r.work_space);
  f.Text("dtor", r.texts.dtor);
  return f;
}

// How the members differ: what each one's descriptor changes from the
// default-made one (33's format).
TEST(Gbbm2, MembersDescriptors) {
  struct Member {
    const char* name;
    const gbbm2::Rules& rules;
    // Must match character for character, with fields in the order List emits them. An empty
    // string says that the scheme uses the defaults unchanged.
    const char* format;  // the fields it changes, with their values
    const char* texts;   // the texts it changes
  };
  const Member members[] = {
      {"33 GBBM2", BBMgr_GBBM2::kRules, "", "dtor"},
      {"28 GBBM2_UPCB", BBMgr_GBBM2_UPCB::kRules,
       "kinds=6 small16=kLayout512 controls[2]=Unlocked(5,0) read_specials=true", "dtor"},
      {"262 GBBM2 XSR", BBMgr_Samsung_GBBM2_XSR::kRules,
       "small16=kFe5And21 clear_kinds={1,3,4} maps[1]=Locked(4,{FE FC 00 00}) os_features=false", "dtor"},
      {"95 GBBM v2.2 TLQ", BBMgr_GBBM22_TLQImageFormat::kRules,
       "specials=6 kinds=7 list_limit=254 map_sectors=2 plain_kinds={4,5,6} small16=kFe5And21 "
       "clear_kinds={1,3,4,6} controls[0]=Unlocked(0,3) controls[1]=Unlocked(5,2) controls[2]=Locked(2,5) "
       "os_features=false work_space=true",
       "dtor"},
      {"112 OVRA GBBM v2.2", BBMgr_GBBM22_OVRA::kRules,
       "specials=6 kinds=7 list_limit=254 map_sectors=2 plain_kinds={4,5,6} small16=kFe5And21 "
       "clear_kinds={1,3,4,6} controls[0]=Unlocked(0,3) controls[1]=Unlocked(5,2) controls[2]=Locked(2,5) "
       "os_features=false work_space=true",
       "dtor"},
      {"77 GBBM2.2 OLW", BBMgr_GBBM2_OLW_RFS121::kRules,
       "specials=6 small16=kFe5And21 large=kGbbm4 clear_kinds={1,3,4} controls[0]=Unlocked(0,3) "
       "controls[1]=Locked(2,4) read_specials=true os_features=false",
       "dtor"},
      {"172 XSR ADI", BBMgr_ADI_XSR::kRules,
       "specials=6 kinds=6 locked_floor=8 plain_kinds={4,5} small16=kFe5And21 large=kXsr3 "
       "clear_kinds={1,3,4} controls[0]=Unlocked(0,3) controls[1]=Locked(2,5) read_specials=true "
       "os_features=false",
       "dtor"},
  };
  const desctest::Fields reference = List(gbbm2::Rules());
  // Pins the defaults themselves. The rows show differences only, so a changed default would
  // otherwise alter schemes without any row naming it.
  EXPECT_EQ(desctest::All(reference),
            "specials=3\nkinds=5\nlist_limit=127\nmap_sectors=1\nlocked_floor=0\nprefix_kinds={0,2,3}\n"
            "plain_kinds={4}\nsmall16=kErased\nlarge=kNone\nclear_kinds={3,4}\ncontrols[0]=Unlocked(0,1)\n"
            "controls[1]=Locked(2,2)\ncontrols[2]=none\nmaps[0]=Unlocked(3)\nmaps[1]=Locked(4)\n"
            "read_specials=false\nos_features=true\nwork_space=false\ndtor=null\n");
  for (const Member& m : members) {
    SCOPED_TRACE(m.name);
    EXPECT_EQ(desctest::Changed(List(m.rules), reference), m.format);
    // The texts are compared in a separate pass that names only which of them differ from the
    // default, not their wording.
    EXPECT_EQ(desctest::Changed(List(m.rules), reference, desctest::kTexts), m.texts);
  }
}

}  // namespace
