// The reserved-area family: user blocks at their own numbers (277: one
// block up), a reserved-block area (RBA) at the top whose blocks, counted
// down from a top candidate, replace the bad user blocks, a per-socket block
// map, and a bad-block table written into page 0 of two table copies (277:
// of block 0) in the format of the class.
//
// Writing a member
// ----------------
// A class sets its numbers in its own Initialize (the members below, then
// Setup()) and declares what differs as a Rules record (below) that starts
// as CORBELI's and names only what the member changes:
//
//   class BBMgr_Foo : public rba::ReservedAreaCore {
//    public:
//     static constexpr rba::Rules kRules = rba::Rules()
//                                              .Table(rba::TableFormat::kBchM14)
//                                              .CopiesAt(rba::Copies::kLowestHighest)
//                                              .DtorLine("BBMgr_Foo: dtor\n");
//     BBMgr_Foo(BB_SCHEME_CTOR_PARAMS) : ReservedAreaCore(kRules, BB_SCHEME_CTOR_ARGS) {}
//     void Initialize() override;   // the numbers, then Setup()
//   };
//
// Its format part:
//   table             the table page: kCorbeli (81 7E, count, 16-bit
//                     little-endian pairs, 3-byte code at spare 6..8),
//                     kBchM14 / kBchM13 (big-endian words 8192A5A7, count,
//                     next candidate, pairs; BCH-4 parity per 512-byte
//                     sector at spare 16i + 9), kRsSectors (the same words
//                     little-endian with 8192A5A6, in 528-byte sectors with
//                     Reed-Solomon parity)
//   copies            where the two table copies go: kFixed (dev - 2 on
//                     2048 and 4096 blocks, else 1022, and the block
//                     after), kLowestHighest (the lowest good block from the
//                     first table block, the highest good one below the RBA),
//                     kFirstAboveBelow (the first good block from T up, from
//                     the second table block down), kBlockZero (block 0)
//   count             dwBadBlkCnt: the replacements made, or the listed
//                     blocks below m_count_below; bad candidates passed in
//                     both
//   other_pages       the table blocks' other pages: the image, a zero page
//                     or the blank sector page
//   shift_one         logical v goes to physical v + 1 (logical 0 to 0)
// its texts part:
//   file, dtor        the source file errors name; the destructor's line
//   block0_line       a listed block 0 posts "0 block is bad block on DUT%d \n"
// and the numbers: m_walk_top (first candidate), m_walk_lowest (lowest
// candidate a replacement may take), m_replace_below (list entries below it
// are replaced), m_table_below (entries below it are in the table),
// m_count_below, m_num_prog (NumBlocksProgGet).
#pragma once
#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace rba {

enum class TableFormat { kCorbeli, kBchM14, kBchM13, kRsSectors };
enum class Copies { kFixed, kLowestHighest, kFirstAboveBelow, kBlockZero };
enum class Count { kReplaced, kListedBelow };
enum class OtherPages { kImage, kZeroPage, kBlankSectors };

// A member's descriptor; a default-made one is "CORBELI"'s (218).
struct Rules {
  struct Format {
    TableFormat table = TableFormat::kCorbeli;
    Copies copies = Copies::kFixed;
    Count count = Count::kReplaced;
    OtherPages other_pages = OtherPages::kImage;
    bool shift_one = false;
  };
  struct Texts {
    const char* dtor = "BBMgrCORBELI: dtor\n";
    bool block0_line = false;
  };
  Format format;
  Texts texts;

  constexpr Rules Table(TableFormat t) const {
    Rules r = *this;
    r.format.table = t;
    return r;
  }
  constexpr Rules CopiesAt(Copies c) const {
    Rules r = *this;
    r.format.copies = c;
    return r;
  }
  constexpr Rules Counting(Count c) const {
    Rules r = *this;
    r.format.count = c;
    return r;
  }
  constexpr Rules Others(OtherPages o) const {
    Rules r = *this;
    r.format.other_pages = o;
    return r;
  }
  constexpr Rules ShiftOne() const {
    Rules r = *this;
    r.format.shift_one = true;
    return r;
  }
  constexpr Rules DtorLine(const char* dtor) const {
    Rules r = *this;
    r.texts.dtor = dtor;
    return r;
  }
  constexpr Rules Block0Line() const {
    Rules r = *this;
    r.texts.block0_line = true;
    return r;
  }
};

// dwBadBlkCnt and its companions, per socket.
struct BadBlkInfo {
  uint32_t magic;
  uint32_t dwBadBlkCnt;
  uint32_t dwReDirectBlkIdx;
};

class ReservedAreaCore : public BadBlockMgr {
 public:
  ReservedAreaCore(const Rules& rules, BB_SCHEME_CTOR_PARAMS);
  void BlockNumTranslate(uint32_t log, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override { return m_num_prog; }
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;
  ~ReservedAreaCore() override;

  // Replacements, counts, maps and table copies of every socket; true =
  // the host answered stop to a socket report.
  bool MapBlocks();
  // Every socket's table page.
  void BMPBufferGenerate();
  // The table page's spare parity (kBch*, kCorbeli) from its main area.
  void SetSpareAreaValues(uint8_t* page, uint8_t* spare) const;

  uint32_t m_usRBAStart;
  uint32_t m_usRBASize;
  uint32_t m_usUBAStart;
  uint32_t m_last_user_blk;
  uint8_t* m_table_p[4];
  BadBlkInfo m_stBadBlkInfo[4];
  uint32_t* m_dwBlockMap[4];
  uint32_t m_bbt_blk[2];
  uint8_t* m_zero_page_p;  // the table blocks' other pages (kZeroPage, kBlankSectors)

 protected:
  // After the numbers: the limit, the framework's Initialize, the buffers,
  // the geometry checks of the format.
  void Setup();
  // The checks of BadBlocksReadNotify on the lists (the framework's unless
  // a class has its own); true = stop.
  virtual bool ListChecks() { return BadBlockMgr::BadBlocksReadNotify(); }
  void PostTotals() const;
  bool Listed(int s, uint32_t blk) const;
  // Reports socket s with a line; true when the host answers stop.
  bool Refuse(int s, const char* line);

  uint32_t m_walk_top;
  uint32_t m_walk_lowest;
  uint32_t m_replace_below;
  uint32_t m_table_below;
  uint32_t m_count_below;
  uint32_t m_num_prog;
  uint32_t m_copy[4][2];  // per socket: the physical table copies

 private:
  TableFormat Table() const { return m_rules.format.table; }
  bool IsTablePage(uint32_t blk, uint32_t page) const;
  bool IsTableBlock(uint32_t blk) const;
  uint32_t Sectors() const { return m_mainarea_sz_bytes / 512; }
  void SectorParity(uint8_t* page) const;
  const Rules& m_rules;
  uint32_t* m_repl[4];  // per socket: replacement of each list entry (0: none)
};

}  // namespace rba
