// The partition family with a flash bad-block table in its top blocks
// (family "BBMgr_GMPF_NFC_BBT_ECC").
//
// Up to 16 host-given partitions ("QMP Partition n Start/End/Length"); each
// socket's bad blocks are skipped inside every partition; a table partition
// (normally the last used one) carries the main table in logical block
// m_dev_blocks - 1 and the mirror in m_dev_blocks - 2, each socket's table
// page built from its own bad-block list; tables already on the devices are
// read back at power-up, and a fresh device beside programmed ones is
// refused.
//
// Writing a member
// ----------------
// A member is a class shell, a descriptor and its check bytes:
//
//   class BBMgr_Foo : public GmpfPartitionMap<BBMgr_Foo> {
//    public:
//     using GmpfPartitionMap::GmpfPartitionMap;
//     ~BBMgr_Foo() override;
//     static constexpr gmpf::FamilyRules kGmpf = [] {
//       gmpf::FamilyRules r = gmpf::FamilyRules::Reference("BBMgr_Foo", "BBMgr_Foo was built on %s %s");
//       r.format.geometry = gmpf::Geometry::Pages(2048, 64, 8192);
//       r.format.page.sig = gmpf::SigPlace::At(2056);
//       r.texts.geometry_needs = "2048 + 64-byte pages and at most 8192 blocks";
//       return r;
//     }();
//     void TableCheckBytes(uint8_t* page, uint32_t blk);   // its ECC
//   };
//
// The family's state (max_partitions, m_bbt_enabled with
// Params::kBbtEnabledAndDebug, m_int_ecc_start_block with
// Params::kDebugAndEccStart, m_kernel_block with Params::kKernelBlockAndDebug,
// alg_debug unless Debug::kNone, buf0) comes from
// the second template argument, gmpf::ObjectState unless the member keeps
// it otherwise (statics where the class keeps it class-wide).
//
// The descriptor starts as the reference members' (the Xilinx, MPC8313 and
// BCH24_45 schemes) and names only what a member changes, member-wise in a
// constexpr lambda (tests/schemes/parttable/GmpfMembers_test.cpp lists
// every member's changes side by side).  It has two parts.
// FamilyRules::Format, what decides what lands on the devices:
//   - the parameters read before the banner (Params);
//   - the page geometry the fixed fields need (refused otherwise);
//   - the partition checks (four, or three without the length check),
//     fixed or formatted parameter names;
//   - partitions kept in place (InPlace: a boot area whose bad blocks keep
//     their place) and the failure rule of the first partitions;
//   - the table partition: chosen by "BBT Enabled", always the last used
//     partition, or none; its blocks in the program list from its end, its
//     start, or its four top blocks; and the table-block search: the table
//     partition from its top down, the main table alone at its top, the
//     device's four top blocks, two of four reserved top blocks, or none;
//   - the special-mark table rules, the pre-program blocks;
//   - the table page (TablePage): which requests get one, what the other
//     pages of the table blocks get, which sockets, an erased or a template
//     base, the signature's place (SigPlace) and trailing bytes,
//     known-answer bytes, the table bytes' layout, the 16-bit swap and its
//     moment;
//   - the read-back (ReadBack): whether tables are recognised, where,
//     whether a mirror counts, when the pass ends, and what a table that
//     marks its own block bad does to the erase and program lists, by debug
//     level (OwnBlock).
// FamilyRules::Texts, what the member says: its class name, the banner,
// whether it has a debug level, a floor on it and whether it reads it again
// at each pass; the refusal and failure wording, the "Partition Table
// Error" lines, the printouts after mapping, and the lines of the in-place
// partitions, the pre-program blocks, the table page and the read-back.
// Hooks a member may define (the core calls them on the member's class):
//   TableCheckBytes(page, blk)  the check bytes of a finished table page
//   TableSelfCheck(page, blk)   a check of the member's code before the
//                               table bytes are set (KnownAnswerCheck)
//   PartitionExtraRead(p)       a parameter more per partition, after Length
//   InPlacePartitions()         how many of the first partitions map in place
//   MapsBuilt()                 work after the maps of each power-up
// The flash-table page itself (pairs, signatures, the walk) is
// schemes/parttable/FlashBBT.h, shared with the schemes outside the family.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bbm/BadBlockMgr.h"
#include "bbm/codec/ImxNfcHamming.h"
#include "platform/ose.h"
#include "schemes/partition/BBMgr_Qualcomm.h"
#include "schemes/partition/QmpPartitionMap.h"
#include "schemes/parttable/FlashBBT.h"

namespace gmpf {

// A line of the scheme: posted when the debug level is at least `level`,
// to the event log or to the debug output.  Every line of one kind gets the
// same arguments; a format uses them from the first on.
struct Line {
  const char* fmt = nullptr;  // null: the line does not exist
  uint8_t level = 0;
  bool debug_out = false;

  static constexpr Line Log(const char* f, uint8_t lvl = 0) { return Line{f, lvl, false}; }
  static constexpr Line Dbg(const char* f) { return Line{f, 0, true}; }
  static constexpr Line None() { return Line{}; }
};

constexpr uint8_t kNoLevel = 0xFF;  // a debug level never reached

// The special features read before the banner.
enum class Params : uint8_t {
  kNone,
  kBbtEnabledAndDebug,  // "BBT Enabled" (m_bbt_enabled, 0 when missing), "Debug Messages in Eventlog"
  kDebugAndEccStart,  // "Debug Messages in Eventlog", "Internal ECC Starting Block #" (m_int_ecc_start_block)
  kKernelBlockAndDebug,  // "Kernel Block #" (m_kernel_block, 50 when missing), "Debug Messages in Eventlog"
};
enum class Debug : uint8_t { kMember, kNone };  // the class has alg_debug, or no debug level
enum class Checks : uint8_t {
  kFour,   // end, start, length, overlap (checked when End is set)
  kThree,  // end, start, overlap
};
enum class TablePartition : uint8_t {
  kByBbtEnabled,  // the last used partition when "BBT Enabled" is 0
  kAlways,        // always the last used partition
  kNone,
};
enum class TableEnable : uint8_t {
  kFromEnd,    // its Length blocks counted down from its end
  kFromStart,  // its first Length blocks, like any partition
  kTopFour,    // its four top blocks, whatever its Length
};
enum class TableSearch : uint8_t {
  kTopDown,      // the table partition mapped from its top: main, mirror, then the rest
  kMainOnly,     // the table partition walked as any; the main table on its top good block
  kTopFour,      // the device's four top logical blocks on its highest good blocks
  kReservedTop,  // main and mirror on the first two good blocks of the top four
  kNone,
};
enum class Prints : uint8_t { kAlways, kWhenDebug, kDetailed /* debug level above 1 */, kNever };
enum class Mapped : uint8_t {
  kWithNotUsed,          // "--> Not used" for a bad block mapped to itself
  kNotUsedWhenDetailed,  // that line only above debug level 1, else nothing
  kPlain,
  kNone,
};

// The page geometry a member's fixed fields need (what the refusal says
// they need is Texts::geometry_needs).
struct Geometry {
  uint32_t main_bytes = 0;   // 0: any
  uint32_t spare_bytes = 0;  // at least (or exactly, spare_exact)
  bool spare_exact = false;
  uint32_t max_blocks = 0;  // 0: any
  // The signature at q = m_page_size / 4 with q .. q + 10 inside the first
  // 528-byte sector's spare bytes (512 .. 527), at most 4q blocks.
  bool quarter_page = false;

  static constexpr Geometry Any() { return Geometry{}; }
  // Main areas of mainBytes, spare areas of at least spareBytes, at most
  // maxBlocks blocks.
  static constexpr Geometry Pages(uint32_t mainBytes, uint32_t spareBytes, uint32_t maxBlocks) {
    Geometry g;
    g.main_bytes = mainBytes;
    g.spare_bytes = spareBytes;
    g.max_blocks = maxBlocks;
    return g;
  }
  // The same with spare areas of exactly spareBytes.
  static constexpr Geometry ExactPages(uint32_t mainBytes, uint32_t spareBytes, uint32_t maxBlocks) {
    Geometry g = Pages(mainBytes, spareBytes, maxBlocks);
    g.spare_exact = true;
    return g;
  }
  static constexpr Geometry QuarterPage() {
    Geometry g;
    g.quarter_page = true;
    return g;
  }
};

// The first byte q of a table page's signature.
struct SigPlace {
  bool quarter_page = true;  // q = m_page_size / 4
  uint32_t byte = 0;         // else q = byte

  static constexpr SigPlace QuarterPage() { return SigPlace{}; }
  static constexpr SigPlace At(uint32_t b) { return SigPlace{false, b}; }
  constexpr uint32_t In(uint32_t pageWords) const { return quarter_page ? pageWords / 4 : byte; }
};

// The nine check bytes of the first sector of a table page without bad
// blocks, main and mirror (the controller sectors' known answers).
extern const uint8_t kNfcKnownMain[9];
extern const uint8_t kNfcKnownMirror[9];

// Known-answer bytes a table page carries at q + 7 (nine bytes).
struct KnownBytes {
  const uint8_t* main = nullptr;    // the main page's
  const uint8_t* mirror = nullptr;  // the mirror page's

  static constexpr KnownBytes None() { return KnownBytes{}; }
  static constexpr KnownBytes NfcSectors() { return KnownBytes{kNfcKnownMain, kNfcKnownMirror}; }
  constexpr const uint8_t* Of(bool isMirror) const { return isMirror ? mirror : main; }
};

// The table page handed out by PageDataGet.
struct TablePage {
  enum Which : uint8_t { kMainAndMirror, kMainOnly, kNoTable };
  // What pages 1 and up of the table blocks get.
  enum Others : uint8_t {
    kImage,
    kErasedOnAll,  // an erased page on every socket (one buffer each)
    kUnprogrammed,
  };
  enum Sockets : uint8_t {
    kActive,    // active sockets; the others keep the image page
    kAll,       // every socket
    kAllBlank,  // every socket gets a buffer; inactive ones an erased page
  };
  // kImagePage: the image page whole, no signature written (the image
  // carries what the table page needs besides the pairs).
  enum Base : uint8_t { kErased, kImageTemplate, kImagePage };
  enum Swap : uint8_t { kAlways, kUnlessOptionFlag8 };

  Which which = kMainAndMirror;
  Others others = kImage;
  Sockets sockets = kActive;
  Base base = kErased;
  SigPlace sig = SigPlace::QuarterPage();
  uint32_t ff_after = 0;  // 0xFF bytes written after the version
  KnownBytes known = KnownBytes::None();
  fbbt::EntryLayout layout = fbbt::EntryLayout::Contiguous();
  Swap swap = kAlways;  // on 16-bit devices
  bool swap_after_check_bytes = false;
};

// A table read back that marks its own block bad: from debug level
// enable_from on the block is enabled in the erase and program lists, from
// disable_from (below enable_from) disabled, below both left as it is; the
// target is m_dev_blocks - 1, or the block read.
struct OwnBlock {
  uint8_t disable_from = kNoLevel;
  uint8_t enable_from = kNoLevel;
  bool target_block_read = false;
};

// The read-back of tables at power-up (BB_TableAnalyzeResult).
struct ReadBack {
  bool recognises = false;  // false: the answer is false at once
  SigPlace sig = SigPlace::QuarterPage();
  fbbt::EntryLayout layout = fbbt::EntryLayout::Contiguous();
  bool mirror_until_found = false;  // "1tbB" taken while the socket has no table
  bool until_all_found = false;     // true only while an active socket lacks one
  OwnBlock own_block;
};

// Partitions kept in place (a boot area the target reads at fixed blocks):
// the member's InPlacePartitions() names how many of the first partitions
// map every block to itself, bad or not (the member leaves a bad one
// unprogrammed on its socket); the others skip their bad blocks.
struct InPlace {
  // Partitions below whole_below fail a socket only when every block is
  // bad (with Texts::in_place.not_enough_good).
  uint32_t whole_below = 0;
};

struct PreProgram {
  uint32_t count = 0;      // GetNumBlocksPreProg
  bool per_index = false;  // block m_dev_blocks - 1 - i (else m_dev_blocks - 1)
};

// The lines of the table page.
struct PageLines {
  // "PageDataGet ..." (blk, page, m_page_sz_bytes, m_bbt_enabled); with
  // request_always it is posted for the top pages also when "BBT Enabled"
  // keeps the image page.
  Line request = Line::Log("PageDataGet Blk:%d P:%d S:%d BBT-enabled? %X");
  bool request_always = true;
  // (socket label, m_dev_blocks - blk, b, byte offset, new value, b & 3)
  Line adding = Line::Log("Dut: %x Tbl:%x: Adding B.Blk# %4d loc:%4x dat:%2x %2x", 2);
  // (blk, page, bufs[0][512], bufs[0][513])
  Line added = Line::Log("Added BB-TABLE in image.bin %d %d %x %x", 1);
};

// The lines of the read-back.
struct ReadBackLines {
  // (pageindex, block read, m_page_size) with search_names_block, else
  // (pageindex, m_page_size); at pageindex 0, and again for pageindex < 10
  // from search_repeat_level on.
  Line search = Line::None();
  bool search_names_block = false;
  uint8_t search_repeat_level = kNoLevel;
  // (s, block, pageindex, m_page_size, active mask, s, byte 512, byte 513)
  Line hello = Line::None();
  // (socket label, block, pageindex)
  Line found = Line::None();
  // A table marking its own block bad (socket label, b, pageindex, 16 (i /
  // 512)), before the edit of the lists or after it.
  Line disabling = Line::None();
  Line enabling = Line::None();
  bool line_after_edit = false;
};

struct InPlaceLines {
  // A partition below InPlace::whole_below whose every block is bad
  // (partition index, socket label).
  const char* not_enough_good = nullptr;
  // Per bad block of an in-place partition: (socket label, partition, list
  // position + 1, block, block, End).
  Line ignored = Line::None();
};

// Everything a member varies, as data, in two parts: the format (what it
// reads, checks, maps and writes, everything that decides what lands on the
// devices) and the texts (its wording, its debug lines and their levels).
// A default-made descriptor is the reference members'.
struct FamilyRules {
  struct Format {
    Params params = Params::kBbtEnabledAndDebug;
    Geometry geometry = Geometry::Any();
    Checks checks = Checks::kFour;
    bool formatted_names = false;  // names formatted at each read (the arrays stay unset)
    TablePartition table = TablePartition::kByBbtEnabled;
    TableEnable enable = TableEnable::kFromEnd;
    TableSearch search = TableSearch::kTopDown;
    InPlace in_place;
    fbbt::MarkRules marks = fbbt::MarkRules::kFamily;
    PreProgram preprog;
    TablePage page;
    ReadBack readback;
  };
  struct Texts {
    const char* class_name = nullptr;  // names the member in the geometry refusal
    // (build date, build time, m_bbt_enabled or the start block, alg_debug)
    Line banner = Line::None();
    Debug debug = Debug::kMember;
    uint32_t debug_floor = 0;              // a lower level read at Initialize is raised to it
    bool reread_debug = false;             // read again at mapping, printing and read-back
    const char* geometry_needs = nullptr;  // what the page needs (Format::geometry)
    const char* length_msg = "Partition length exceeds partition size.";
    bool check_lines = false;  // a "Partition Table Error: ..." line before each refusal but the overlap
    const char* not_enough = "Not enough blocks in partition %d on DUT%d \n";
    const char* too_many = "Too many bad (%d) blocks in partition %d on DUT%d";
    const char* end_assert = "assert failed: endPart<m_dev_blocks";
    Prints prints = Prints::kAlways;  // the printouts after mapping
    Mapped mapped = Mapped::kWithNotUsed;
    InPlaceLines in_place;
    bool warn_unwritten_table = false;  // post a line when the table block is not enabled
    Line preprog = Line::Log("PreProgram (BB-table) Block # %d ");  // (block)
    PageLines page;
    ReadBackLines readback;
  };

  Format format;
  Texts texts;

  // The reference members (289, 291, 304) with the class's banner.
  static constexpr FamilyRules Reference(const char* cls, const char* bannerFmt) {
    FamilyRules r;
    r.texts.class_name = cls;
    r.texts.banner = Line::Log(bannerFmt);
    return r;
  }
  constexpr bool HasTables() const { return format.page.which != TablePage::kNoTable; }
};

// The family's state as the reference members keep it, per object.  A
// member that keeps some of it class-wide, or has other state, names its
// own struct (static members where the state is class-wide).
struct ObjectState {
  int32_t max_partitions = 0;  // index of the last used partition + 1
  uint32_t m_bbt_enabled = 0;  // "BBT Enabled": 0 = the table partition is written
  uint32_t alg_debug = 1;      // "Debug Messages in Eventlog"
  char buf0[100] = {};         // every line is formatted here
};

// The i.MX NFC Hamming members (173, 270): the banner first, no parameter
// before it, the debug level read at every pass, the signature at q =
// m_page_size / 4 (0xFF after the version) with the NFC's codes beside it,
// three partition checks, printouts only with a debug level, a page for
// every socket, no lines of the table page; the table page read back at q
// ("Bbt0", the table from byte 0), a table marking its own block bad
// disabled from level 1 and enabled from level 2.
constexpr FamilyRules ImxNfcHamming(const char* cls, const char* banner) {
  FamilyRules r = FamilyRules::Reference(cls, banner);
  FamilyRules::Format& f = r.format;
  f.params = Params::kNone;
  f.geometry = Geometry::QuarterPage();
  f.checks = Checks::kThree;
  f.page.sockets = TablePage::kAll;
  f.page.ff_after = 1;
  f.readback.recognises = true;
  f.readback.own_block.disable_from = 1;
  f.readback.own_block.enable_from = 2;
  FamilyRules::Texts& t = r.texts;
  t.reread_debug = true;
  t.geometry_needs =
      "its signature and codes at m_page_size / 4 in the first 528-byte sector's spare bytes (2048-byte "
      "pages) and at most m_page_size blocks";
  t.prints = Prints::kWhenDebug;
  t.preprog = Line::Log("GMPF_NFC_IMX_ECC- PreProgram (BB-table) Block # %d ");
  t.page.request = t.page.adding = t.page.added = Line::None();
  t.readback.search = Line::Log("GMPF_NFC_IMX_ECC- Searching BBTABLE pageindex:#%d %x");
  t.readback.found = Line::Log("BB-Signature found in device: %d  block: %d  index: %d", 2);
  t.readback.disabling =
      Line::Log("BBmark found: s:%d b:%d i:%d, Disabling Erase & Program for BBTABLE block.");
  t.readback.enabling =
      Line::Log("BBmark found: s:%d b:%d i:%d, Enabling Erase & Program for BBTABLE block.");
  return r;
}

// Table pages in 528-byte controller sectors (220, 234, 252): the table
// bytes in the sectors' data bytes, the signature at 512 with two 0xFF
// bytes after the version; read back at the same places.
constexpr FamilyRules Sectors528(FamilyRules r) {
  r.format.page.sig = SigPlace::At(512);
  r.format.page.ff_after = 2;
  r.format.page.layout = fbbt::EntryLayout::Sectors528();
  r.format.readback.recognises = true;
  r.format.readback.sig = SigPlace::At(512);
  r.format.readback.layout = fbbt::EntryLayout::Sectors528();
  return r;
}
// The read-back lines of the sector members that post them to the event
// log (220, 234): the search line naming the block read (again below
// pageindex 10 from level 3), the hello line from level 2, the signature
// line from level 1.
constexpr ReadBackLines SectorLines(ReadBackLines rb, const char* search, const char* hello) {
  rb.search = Line::Log(search, 1);
  rb.search_names_block = true;
  rb.search_repeat_level = 3;
  rb.hello = Line::Log(hello, 2);
  rb.found = Line::Log("BB-Signature found in device: %d  block: %d  index: %d", 1);
  return rb;
}

}  // namespace gmpf

template <class Derived, class State = gmpf::ObjectState>
class GmpfPartitionMap : public QmpPartitionMap<Derived, BBMgr_Qualcomm, 16>, public State {
  using Map = QmpPartitionMap<Derived, BBMgr_Qualcomm, 16>;

 public:
  using Map::Map;

  // The partition-map core's own descriptor; this family reads its
  // partitions and builds its maps itself.
  static constexpr qmp::QmpMapRules kMapRules =
      qmp::QmpMapRules().End(qmp::EndRule::kUpToDevice).Failure(qmp::kNotEnoughOnDut);

  ~GmpfPartitionMap() override {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      if (m_bbt_page_p[s]) this->m_flashapi_p->MemFree(m_bbt_page_p[s]);
      m_bbt_page_p[s] = nullptr;
    }
    if (m_mark_info_p) this->m_flashapi_p->MemFree(m_mark_info_p);
    m_mark_info_p = nullptr;
  }

  // ---- Initialize ----
  void Initialize() override {
    ParamsRead();
    Post(Txt().banner, __DATE__, __TIME__, FlagValue(), DebugLevel());
    BBMgr_Qualcomm::Initialize();
    GeometryCheck();
    if (Rules().HasTables()) {
      for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if (!m_bbt_page_p[s])
          m_bbt_page_p[s] = static_cast<uint8_t*>(this->HostAlloc(this->m_page_sz_bytes, LM_HERE));
      if (!m_mark_info_p) m_mark_info_p = static_cast<uint8_t*>(this->HostAlloc(this->m_dev_blocks, LM_HERE));
    }
    PartitionsRead();
    TablePartitionCheck();
    ProgramListSet();
    MapsAlloc();
    SpecialMarkTableBuild();
  }

  // ---- power-up ----
  bool BadBlocksReadNotify() override {
    const gmpf::FamilyRules::Texts& r = Txt();
    if (BBMgr_Qualcomm::BadBlocksReadNotify()) return true;
    MapBlocks();
    self().MapsBuilt();
    if (r.reread_debug) DebugRead();
    if (r.prints == gmpf::Prints::kNever || (r.prints == gmpf::Prints::kWhenDebug && DebugLevel() == 0) ||
        (r.prints == gmpf::Prints::kDetailed && DebugLevel() <= 1))
      return false;
    const uint32_t active = ActiveDUTMaskGet();
    for (int s = MAX_SOCKET_NUM - 1; s >= 0; --s)
      if (active & (1u << s))
        for (int32_t p = 0; p < MaxPartitions(); ++p) PrintPartitionTable(s, p);
    if (r.mapped != gmpf::Mapped::kNone)
      for (int s = MAX_SOCKET_NUM - 1; s >= 0; --s) PrintMappedBlocks(s);
    return false;
  }

  // Rebuilds the four block maps from the sockets' bad-block lists.
  void MapBlocks() {
    const gmpf::FamilyRules::Format& f = Fmt();
    const gmpf::FamilyRules::Texts& t = Txt();
    if (t.reread_debug) DebugRead();
    MapsAlloc();
    const uint32_t dev = this->m_dev_blocks;
    const int32_t table = TablePartitionIndex();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      uint32_t* map = this->m_dwBlockMap[s];
      for (uint32_t b = 0; b < dev; ++b) map[b] = b;
      for (int32_t p = 0; p < MaxPartitions(); ++p) this->m_dwPartitionBadBlocks[s][p] = 0;
      const std::vector<uint32_t> bad = qmp::SortedBadBlocks(*this, s);
      const uint32_t n = uint32_t(bad.size());
      for (int32_t p = 0; p < MaxPartitions(); ++p) {
        if (!this->IsPartitionUsed(uint32_t(p))) continue;
        const uint32_t start = this->m_dwDevicePartitionStartBlock[p];
        const uint32_t end = this->m_dwDevicePartitionEndBlock[p];
        const uint32_t inside = qmp::BadBlocksInside(bad.data(), n, start, end);
        this->m_dwPartitionBadBlocks[s][p] = inside;
        if (uint32_t(p) < f.in_place.whole_below) {
          if (inside >= this->m_dwDevicePartitionSize[p])
            qmp::ShortageReport(this->m_flashapi_p, t.in_place.not_enough_good, uint32_t(p), s);
        } else if (inside > this->m_dwDevicePartitionSize[p] - this->m_dwDevicePartitionLength[p]) {
          qmp::ShortageReport(this->m_flashapi_p, t.not_enough, uint32_t(p), s);
        }
        if (p == table && f.search != gmpf::TableSearch::kMainOnly) {
          TableBlocksMap(s, p, bad.data(), n);
          continue;
        }
        if (end >= dev) this->AssertFail(LM_HERE, t.end_assert);
        if (int32_t(start) < 0) this->AssertFail(LM_HERE, "assert failed: logBlock>=0");
        if (uint32_t(p) < self().InPlacePartitions()) {
          InPlaceLines(s, p, bad.data(), n);
          continue;
        }
        qmp::PartitionWalk(map, dev, bad.data(), n, start, end, true);
        if (p == table) TableBlocksMap(s, p, bad.data(), n);
      }
      if (f.search == gmpf::TableSearch::kReservedTop) ReservedTopMap(s, bad.data(), n);
    }
  }

  void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) override {
    if (logBlk >= this->m_dev_blocks || !this->m_dwBlockMap[0])
      this->Fail(ERR_ALGORITHM, LM_HERE, "Wrong Block # Passed In");
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = this->m_dwBlockMap[s][logBlk];
  }
  using Map::BlockNumTranslate;

  // ---- the table page ----
  void PageDataGet(uint32_t blk, uint32_t page, BadBlockMgr::DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override {
    const gmpf::TablePage& t = Fmt().page;
    const gmpf::PageLines& lines = Txt().page;
    BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
    mode = BadBlockMgr::DM_IMAGE_PAGE;
    const uint32_t dev = this->m_dev_blocks;
    const bool isMain = blk == dev - 1;
    const bool isMirror = blk == dev - 2 && t.which == gmpf::TablePage::kMainAndMirror;
    if (t.which == gmpf::TablePage::kNoTable || !(isMain || isMirror)) return;
    if (page != 0) {
      if (t.others == gmpf::TablePage::kUnprogrammed) bufs[0] = nullptr;
      // Erased pages go per socket: a mode-0 buffer outside the image
      // window is refused by the page-buffer path.
      if (t.others == gmpf::TablePage::kErasedOnAll) {
        mode = BadBlockMgr::DM_SOCKET_BUFFERS;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
          std::memset(m_bbt_page_p[s], 0xFF, this->m_page_sz_bytes);
          bufs[s] = m_bbt_page_p[s];
        }
      }
      return;
    }
    const uint32_t flag = FlagValue();
    if (lines.request_always) Post(lines.request, int(blk), int(page), int(this->m_page_sz_bytes), flag);
    if (!TableWanted()) return;
    if (!lines.request_always) Post(lines.request, int(blk), int(page), int(this->m_page_sz_bytes), flag);
    TablePageBuild(blk, isMirror, mode, bufs);
    Post(lines.added, int(blk), int(page), unsigned(bufs[0][512]), unsigned(bufs[0][513]));
  }

  // ---- pre-program blocks ----
  uint32_t GetNumBlocksPreProg() override { return Fmt().preprog.count; }
  uint32_t GetPreProgBlock(uint32_t i, uint32_t* phys) override {
    const gmpf::PreProgram& pp = Fmt().preprog;
    if (!Rules().HasTables()) return BadBlockMgr::GetPreProgBlock(i, phys);
    const uint32_t L = this->m_dev_blocks - 1 - (pp.per_index ? i : 0);
    this->BlockNumTranslate(L, phys);
    Post(Txt().preprog, int(L));
    return L;
  }

  // ---- read-back ----
  int BB_QueryStyle() override { return BadBlockMgr::BBMARK_TABLE; }
  int BB_InitialHandleBBMark() override {
    if (!Rules().HasTables()) return BadBlockMgr::BB_InitialHandleBBMark();
    m_bbt_found_index = -1;
    std::memset(m_mark_info_p, 0, this->m_dev_blocks);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) m_bbt_found_blk[s] = 0;
    return 1;
  }
  int BB_TableQueryPage(int i, int& blk, int& page) override {
    if (i < 0 || i >= 4) return 0;
    blk = int(this->m_dev_blocks) - 4 + i;
    page = 0;
    return 1;
  }
  int BB_TableGetNumPages() override { return Rules().HasTables() ? 4 : 0; }

  int BB_TableAnalyzeResult(int i, uint16_t** pages) override {
    const gmpf::ReadBack& rb = Fmt().readback;
    const gmpf::ReadBackLines& lines = Txt().readback;
    if (!rb.recognises) return 0;
    const uint32_t T = this->m_dev_blocks - 4 + uint32_t(i);
    // At pageindex 0, and from search_repeat_level on for every pageindex
    // below 10 (so twice at 0).
    const int searchPosts = (i == 0) + (i >= 0 && i < 10 && DebugLevel() >= lines.search_repeat_level);
    for (int k = 0; k < searchPosts; ++k) {
      if (lines.search_names_block)
        Post(lines.search, i, unsigned(T), unsigned(this->m_page_size));
      else
        Post(lines.search, i, unsigned(this->m_page_size));
    }
    if (Txt().reread_debug) DebugRead();
    if (i < 0 || i >= 4) return 0;
    const uint32_t active = ActiveDUTMaskGet();
    const uint32_t q = rb.sig.In(this->m_page_size);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      if (!(active & (1u << s)) || pages[s] == nullptr) continue;
      uint8_t* P = m_bbt_page_p[s];
      Flexmemcpy(P, reinterpret_cast<uint8_t*>(pages[s]), this->m_page_size + this->m_spare_size, 0);
      this->BBMgr_SwapEndian(P, 0, nullptr, 0);
      Post(lines.hello, s, unsigned(T), i, unsigned(this->m_page_size), unsigned(active), s, unsigned(P[512]),
           unsigned(P[513]));
      const bool isTable =
          fbbt::SignatureIs(P, q, fbbt::kMainPattern) ||
          (rb.mirror_until_found && m_bbt_found_blk[s] == 0 && fbbt::SignatureIs(P, q, fbbt::kMirrorPattern));
      if (!isTable) continue;
      Post(lines.found, SocketLabel(s), int(T), i);
      fbbt::ForEachBadPair(P, rb.layout, this->m_mainarea_sz_bytes, this->m_dev_blocks,
                           [&](uint32_t b, uint32_t tableByte) {
                             if (b != T)
                               m_mark_info_p[b] = uint8_t(m_mark_info_p[b] | (1u << s));
                             else
                               OwnBlockMarked(s, b, i, 16 * (tableByte / 512), T);
                           });
      m_bbt_found_blk[s] = T;
      m_bbt_found_index = i;
    }
    if (!rb.until_all_found) return 1;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
      if ((active & (1u << s)) && m_bbt_found_blk[s] == 0) return 1;
    return 0;
  }

  bool BB_GetBadBlockInfo(uint8_t* info) override {
    if (info == nullptr || !Rules().HasTables() || m_bbt_found_index == -1) return false;
    fbbt::MixedDevicesRefuse(this->m_flashapi_p, ActiveDUTMaskGet(), m_bbt_found_blk, m_bbt_found_index);
    std::memcpy(info, m_mark_info_p, this->m_dev_blocks);
    return true;
  }

  // ---- printouts ----
  void PrintPartitionTable(int s, int p) {
    if (p == 0) Post(gmpf::Line::Log("Skt P StartB EndB Size BB"));
    if (!this->IsPartitionUsed(uint32_t(p))) return;
    Post(gmpf::Line::Log("%3X %1X %4d %4d %4d %4d"), unsigned(SocketLabel(s)), unsigned(p),
         int(this->m_dwDevicePartitionStartBlock[p]), int(this->m_dwDevicePartitionEndBlock[p]),
         int(this->m_dwDevicePartitionLength[p]), int(this->m_dwPartitionBadBlocks[s][p]));
  }
  void PrintMappedBlocks(int s) {
    const gmpf::Mapped m = Txt().mapped;
    const bool notUsed =
        m == gmpf::Mapped::kWithNotUsed || (m == gmpf::Mapped::kNotUsedWhenDetailed && DebugLevel() > 1);
    for (uint32_t i = 0; i < this->m_bad_blk_listed[s]; ++i) {
      const uint32_t b = this->m_bad_blk_list[s][i].block;
      if (b >= this->m_dev_blocks) continue;
      const uint32_t to = this->m_dwBlockMap[s][b];
      if (m == gmpf::Mapped::kNotUsedWhenDetailed && !notUsed && to == b) continue;
      if (notUsed && to == b)
        Post(gmpf::Line::Log("SKT:%d, Blocks mapped %d --> Not used"), SocketLabel(s), int(b));
      else
        Post(gmpf::Line::Log("SKT:%d, Blocks mapped %d --> %d"), SocketLabel(s), int(b), int(to));
    }
  }

  // ---- byte order ----
  void Flexmemcpy(uint8_t* dst, uint8_t* src, uint32_t n, uint8_t width) {
    fbbt::Flexmemcpy(*this, dst, src, n, width);
  }
  void SwapEndianBuff(uint8_t* p, uint32_t len) { fbbt::SwapEndianBuff(p, len); }

  // Members of the family, after the partition map's.
  uint8_t* m_bbt_page_p[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
  int32_t m_bbt_found_index = -1;
  uint8_t* m_mark_info_p = nullptr;
  uint32_t m_bbt_found_blk[MAX_SOCKET_NUM] = {0, 0, 0, 0};

 protected:
  static constexpr const gmpf::FamilyRules& Rules() { return Derived::kGmpf; }
  static constexpr const gmpf::FamilyRules::Format& Fmt() { return Derived::kGmpf.format; }
  static constexpr const gmpf::FamilyRules::Texts& Txt() { return Derived::kGmpf.texts; }
  Derived& self() { return static_cast<Derived&>(*this); }
  static int SocketLabel(int s) { return int(BadBlockMgr::SocketNumChange(uint32_t(s) + 1)); }

  // Default hooks.
  void TableCheckBytes(uint8_t*, uint32_t) {}
  void TableSelfCheck(uint8_t*, uint32_t) {}
  void PartitionExtraRead(unsigned) {}              // after partition p's Length
  uint32_t InPlacePartitions() const { return 0; }  // the first partitions mapped in place
  void MapsBuilt() {}                               // after the maps of a power-up

  // The line of every bad block inside in-place partition p.
  void InPlaceLines(int s, int32_t p, const uint32_t* bad, uint32_t n) {
    const gmpf::Line& l = Txt().in_place.ignored;
    const uint32_t start = this->m_dwDevicePartitionStartBlock[p], end = this->m_dwDevicePartitionEndBlock[p];
    for (uint32_t i = 0; i < n; ++i)
      if (bad[i] >= start && bad[i] <= end)
        Post(l, SocketLabel(s), int(p), int(i + 1), int(bad[i]), int(bad[i]), int(end));
  }

  void SpecialMarkTableBuild() {
    if (this->m_pSpecialBBmark) return;
    this->m_pSpecialBBmark = static_cast<uint16_t*>(this->HostAlloc(2 * fbbt::kSpecialMarkEntries, LM_HERE));
    fbbt::SpecialMarkTable64(this->m_pSpecialBBmark, Fmt().marks, this->m_dev_word_size, this->m_page_size,
                             *this);
  }

  uint32_t DebugLevel() {
    if constexpr (Derived::kGmpf.texts.debug == gmpf::Debug::kMember) return self().alg_debug;
    return 0;
  }
  void DebugRead() {
    if constexpr (Derived::kGmpf.texts.debug == gmpf::Debug::kMember) {
      uint32_t v = self().alg_debug;
      if (this->m_flashapi_p->SFValueGet("Debug Messages in Eventlog", &v)) self().alg_debug = v;
    }
  }
  // The value the banner and the request line show after the file's name.
  uint32_t FlagValue() {
    if constexpr (Fmt().params == gmpf::Params::kBbtEnabledAndDebug) return self().m_bbt_enabled;
    if constexpr (Fmt().params == gmpf::Params::kDebugAndEccStart) return self().m_int_ecc_start_block;
    if constexpr (Fmt().params == gmpf::Params::kKernelBlockAndDebug) return self().m_kernel_block;
    return 0;
  }
  int32_t MaxPartitions() { return int32_t(self().max_partitions); }

  bool HasTablePartition() {
    switch (Fmt().table) {
      case gmpf::TablePartition::kAlways:
        return true;
      case gmpf::TablePartition::kByBbtEnabled:
        if constexpr (Fmt().params == gmpf::Params::kBbtEnabledAndDebug) return self().m_bbt_enabled == 0;
        return false;
      case gmpf::TablePartition::kNone:
        break;
    }
    return false;
  }
  int32_t TablePartitionIndex() { return HasTablePartition() ? MaxPartitions() - 1 : -1; }
  // A table page is wanted for the top blocks (not with "BBT Enabled").
  bool TableWanted() { return Fmt().table != gmpf::TablePartition::kByBbtEnabled || HasTablePartition(); }

  // Formats a line into buf0 and posts it where the line goes.
  template <class... A>
  void Post(const gmpf::Line& l, A... args) {
    if (l.fmt == nullptr || l.level > DebugLevel()) return;
    char* buf = self().buf0;
    std::snprintf(buf, 100, l.fmt, args...);
    if (l.debug_out)
      ose::dbgprintf("%s", buf);
    else
      this->m_flashapi_p->EvtLogPost(buf);
  }

  void MapsAlloc() {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      if (this->m_dwBlockMap[s]) continue;
      this->m_dwBlockMap[s] = static_cast<uint32_t*>(this->HostAlloc(4 * this->m_dev_blocks, LM_HERE));
      for (uint32_t b = 0; b < this->m_dev_blocks; ++b) this->m_dwBlockMap[s][b] = b;
    }
  }

  // ---- the steps of Initialize ----
  void ParamsRead() {
    FlashProgAPI* h = this->m_flashapi_p;
    if constexpr (Fmt().params == gmpf::Params::kBbtEnabledAndDebug) {
      uint32_t v = 0;
      self().m_bbt_enabled = h->SFValueGet("BBT Enabled", &v) ? v : 0;
    }
    if constexpr (Fmt().params == gmpf::Params::kKernelBlockAndDebug) {
      uint32_t v = 50;
      self().m_kernel_block = h->SFValueGet("Kernel Block #", &v) ? v : 50;
    }
    if constexpr (Fmt().params != gmpf::Params::kNone) {
      self().alg_debug = 1;
      DebugRead();
      if (self().alg_debug < Txt().debug_floor) self().alg_debug = Txt().debug_floor;
    }
    if constexpr (Fmt().params == gmpf::Params::kDebugAndEccStart) {
      uint32_t v = 0;
      self().m_int_ecc_start_block = h->SFValueGet("Internal ECC Starting Block #", &v) ? v : 0;
    }
  }

  // Refuses a page geometry the member's fixed fields do not fit.
  void GeometryCheck() {
    const gmpf::Geometry& g = Fmt().geometry;
    const uint32_t mainB = this->m_mainarea_sz_bytes, spareB = this->m_spare_sz_bytes;
    const uint32_t dev = this->m_dev_blocks;
    bool ok = true;
    if (g.main_bytes && mainB != g.main_bytes) ok = false;
    if (g.spare_exact ? spareB != g.spare_bytes : spareB < g.spare_bytes) ok = false;
    if (g.max_blocks && dev > g.max_blocks) ok = false;
    if (g.quarter_page) {
      const uint32_t q = this->m_page_size / 4;
      if (q < 512 || q + 10 > 527 || q + 10 >= this->m_page_sz_bytes || dev > 4 * q) ok = false;
    }
    if (ok) return;
    // Room for the longest class name and the longest `needs` text whole.
    char msg[320];
    std::snprintf(msg, sizeof msg,
                  "%s does not take %u blocks of %u + %u-byte pages: its table page needs %s.",
                  Txt().class_name, unsigned(dev), unsigned(mainB), unsigned(spareB),
                  Txt().geometry_needs ? Txt().geometry_needs : "another geometry");
    this->Fail(ERR_CONFIG, LM_HERE, msg);
  }

  // Reads the 16 partitions, checking each as it is read.
  void PartitionsRead() {
    const gmpf::FamilyRules& r = Rules();
    const uint32_t dev = this->m_dev_blocks;
    int32_t last = -1;
    for (unsigned p = 0; p < 16; ++p) {
      char sn[40], en[40], ln[40];
      const char *startName = qmp::kStartNames[p], *endName = qmp::kEndNames[p],
                 *lengthName = qmp::kLengthNames[p];
      if (r.format.formatted_names) {
        std::snprintf(sn, sizeof sn, "QMP Partition %d Start", int(p) + 1);
        std::snprintf(en, sizeof en, "QMP Partition %d End", int(p) + 1);
        std::snprintf(ln, sizeof ln, "QMP Partition %d Length", int(p) + 1);
        startName = sn, endName = en, lengthName = ln;
      } else {
        this->m_pszPartitionStartName[p] = startName;
        this->m_pszPartitionEndName[p] = endName;
        this->m_pszPartitionLengthName[p] = lengthName;
      }
      uint32_t& start = this->m_dwDevicePartitionStartBlock[p];
      uint32_t& end = this->m_dwDevicePartitionEndBlock[p];
      uint32_t& length = this->m_dwDevicePartitionLength[p];
      this->SFValueGetPrivate(startName, &start, LM_HERE);
      this->SFValueGetPrivate(endName, &end, LM_HERE);
      this->SFValueGetPrivate(lengthName, &length, LM_HERE);
      self().PartitionExtraRead(p);
      this->m_dwDevicePartitionSize[p] = end - start + 1;
      const uint32_t prevEnd = p > 0 ? this->m_dwDevicePartitionEndBlock[p - 1] : 0;
      if (r.format.checks == gmpf::Checks::kFour) {
        if (end != qmp::kUnused) {
          // The member's line before each refusal (none for the overlap).
          const auto line = [&](const char* fmt) {
            return gmpf::Line::Log(r.texts.check_lines ? fmt : nullptr);
          };
          if (end > dev) {
            Post(line("Partition Table Error: Partition End Address exceeds device size %x  %d %d "), p,
                 int(dev), int(end));
            this->Fail(ERR_CONFIG, LM_HERE, "Partition End Address exceeds device size.");
          }
          if (end < start) {
            Post(line("Partition Table Error: Partition Start address exceeds end address %x  %d %d %d"), p,
                 int(dev), int(start), int(end));
            this->Fail(ERR_CONFIG, LM_HERE, "Partition Start address exceeds end address.");
          }
          if (this->m_dwDevicePartitionSize[p] < length) {
            Post(line("Partition Table Error: Partition length exceeds partition size %x  %d %d %d"), p,
                 int(dev), int(start), int(end));
            this->Fail(ERR_CONFIG, LM_HERE, r.texts.length_msg);
          }
          if (p > 0 && start <= prevEnd) this->Fail(ERR_CONFIG, LM_HERE, "Partition overlap.");
        }
      } else {
        if (end != qmp::kUnused && end > dev)
          this->Fail(ERR_CONFIG, LM_HERE, "Partition End Address exceeds device size.");
        if (end < start) this->Fail(ERR_CONFIG, LM_HERE, "Partition Start address exceeds end address.");
        if (p > 0 && start != qmp::kUnused && prevEnd >= start)
          this->Fail(ERR_CONFIG, LM_HERE, "Partition overlap.");
      }
      if (start != qmp::kUnused) last = int32_t(p);
    }
    self().max_partitions = last + 1;
  }

  // The table partition must exist and end inside the device; 553 before
  // any program-list edit.
  void TablePartitionCheck() {
    const uint32_t dev = this->m_dev_blocks;
    char msg[160];
    if (Fmt().search == gmpf::TableSearch::kReservedTop) {
      const int32_t last = MaxPartitions() - 1;
      if (last < 0 || dev < 5 || this->m_dwDevicePartitionEndBlock[last] > dev - 5)
        this->Fail(ERR_CONFIG, LM_HERE, "There are no enough blocks for BBTs.");
      return;
    }
    if (!HasTablePartition()) return;
    if (MaxPartitions() == 0)
      this->Fail(ERR_CONFIG, LM_HERE,
                 "No partition is used: the BB-table goes into the last used partition.");
    const int32_t p = MaxPartitions() - 1;
    const uint32_t end = this->m_dwDevicePartitionEndBlock[p];
    if (end >= dev) {
      std::snprintf(msg, sizeof msg,
                    "Partition %d holds the BB-table and ends at block %u: the device's last block is %u.",
                    int(p) + 1, unsigned(end), unsigned(dev - 1));
      this->Fail(ERR_CONFIG, LM_HERE, msg);
    }
  }

  // Enables count blocks from `first` up (down with `down`); blocks outside
  // the device are never handed to the host.
  void EnableRun(int64_t first, uint64_t count, bool down) {
    for (uint64_t k = 0; k < count; ++k) {
      const int64_t b = down ? first - int64_t(k) : first + int64_t(k);
      if (b < 0 || b >= int64_t(this->m_dev_blocks)) break;
      this->m_flashapi_p->BlockEnableSet(1, uint32_t(b), true);
    }
  }

  void ProgramListSet() {
    const gmpf::FamilyRules& r = Rules();
    FlashProgAPI* h = this->m_flashapi_p;
    const uint32_t dev = this->m_dev_blocks;
    const int32_t table = TablePartitionIndex();
    for (uint32_t b = 0; b < dev; ++b) h->BlockEnableSet(1, b, false);
    for (int32_t p = 0; p < MaxPartitions(); ++p) {
      if (!this->IsPartitionUsed(uint32_t(p))) continue;
      const uint32_t start = this->m_dwDevicePartitionStartBlock[p];
      const uint32_t end = this->m_dwDevicePartitionEndBlock[p];
      const uint32_t length = this->m_dwDevicePartitionLength[p];
      if (p == table && r.format.enable == gmpf::TableEnable::kFromEnd)
        EnableRun(end, length, true);
      else if (p == table && r.format.enable == gmpf::TableEnable::kTopFour)
        EnableRun(end, 4, true);
      else
        EnableRun(start, length, false);
    }
    if (r.format.search == gmpf::TableSearch::kReservedTop) EnableRun(dev - 1, 2, true);
    h->BlockEnableCommit();
    if (r.texts.warn_unwritten_table && table >= 0) {
      const uint64_t dataEnd =
          uint64_t(this->m_dwDevicePartitionStartBlock[table]) + this->m_dwDevicePartitionLength[table];
      if (dataEnd < dev)
        Post(gmpf::Line::Log("GMPF_NFC_IMX_ECC- BB-table block %d is not programmed (partition %d): "
                             "no BB-table is written"),
             int(dev - 1), int(table) + 1);
    }
  }

  // ---- table blocks ----

  void TooManyBad(int s, int32_t p) {
    const uint32_t count = this->m_dwPartitionBadBlocks[s][p];
    Post(gmpf::Line::Log(Txt().too_many), int(count), int(p), SocketLabel(s));
    this->m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), count, 0x4444);
  }

  void TableMappedLine(int s, uint32_t to) {
    if (to != this->m_dev_blocks - 1)
      Post(gmpf::Line::Log("Mapped socket: %d  BB/PP-table blocks to: %d "), SocketLabel(s), int(to));
  }

  // The table partition's search, after its bad blocks were counted.
  void TableBlocksMap(int s, int32_t p, const uint32_t* bad, uint32_t n) {
    const gmpf::FamilyRules& r = Rules();
    uint32_t* map = this->m_dwBlockMap[s];
    const uint32_t dev = this->m_dev_blocks;
    const uint32_t start = this->m_dwDevicePartitionStartBlock[p];
    const uint32_t end = this->m_dwDevicePartitionEndBlock[p];
    uint32_t top[4];
    switch (r.format.search) {
      case gmpf::TableSearch::kTopDown: {
        // Main and mirror need two good blocks of the partition; every
        // logical block from its end down takes the next good one.
        if (end <= start || fbbt::HighestGoodBlocks(bad, n, end, start, 2, top) < 2) {
          TooManyBad(s, p);
          return;
        }
        uint32_t c = end;
        for (uint32_t log = end;; --log) {
          uint32_t good;
          if (fbbt::HighestGoodBlocks(bad, n, c, start, 1, &good) == 0) break;
          map[log] = good;
          if (log == start || good == start) break;
          c = good - 1;
        }
        map[dev - 1] = top[0];
        TableMappedLine(s, top[0]);
        return;
      }
      case gmpf::TableSearch::kMainOnly:
        if (end <= start || fbbt::HighestGoodBlocks(bad, n, end, start, 1, top) < 1) {
          TooManyBad(s, p);
          return;
        }
        map[dev - 1] = top[0];
        TableMappedLine(s, top[0]);
        return;
      case gmpf::TableSearch::kTopFour: {
        // The four top logical blocks, from the device's last block down,
        // while they are not below the partition's start.
        const uint32_t found = fbbt::HighestGoodBlocks(bad, n, dev - 1, 0, 4, top);
        uint32_t mapped = 0;
        for (uint32_t k = 0; k < found && dev - 1 - k >= start; ++k, ++mapped) {
          const uint32_t log = dev - 1 - k;
          map[log] = top[k];
          if (top[k] != log) {
            char line[100];
            std::snprintf(line, sizeof line, "Mapped socket: %d  BB/PP-table %d blocks to: %d \n",
                          SocketLabel(s), int(log), int(top[k]));
            ose::dbgprintf("%s", line);
          }
          if (log - top[k] > 4) TooManyBad(s, p);
          if (log == 0) break;
        }
        if (mapped < 4) TooManyBad(s, p);
        return;
      }
      case gmpf::TableSearch::kReservedTop:
      case gmpf::TableSearch::kNone:
        return;
    }
  }

  // Main and mirror on the first two good blocks of the device's top four.
  void ReservedTopMap(int s, const uint32_t* bad, uint32_t n) {
    const uint32_t dev = this->m_dev_blocks;
    uint32_t* map = this->m_dwBlockMap[s];
    uint32_t top[2];
    const uint32_t found = fbbt::HighestGoodBlocks(bad, n, dev - 1, dev - 4, 2, top);
    for (uint32_t k = 0; k < found; ++k) map[dev - 1 - k] = top[k];
    if (found < 2) {
      Post(gmpf::Line::Log("Too many bad (%d) blocks in BBTs reserved blocks on DUT%d"), int(4 - found),
           SocketLabel(s));
      this->m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 4 - found,
                                           0x5555);
      return;
    }
    Post(gmpf::Line::Log("SKT:%d BBT[0] mapped %d --> %d, BBT[1] mapped %d --> %d\n"), SocketLabel(s),
         int(dev - 1), int(map[dev - 1]), int(dev - 2), int(map[dev - 2]));
  }

  // ---- the table page ----

  // Builds the table page of every socket the member serves, mode 1.
  void TablePageBuild(uint32_t blk, bool isMirror, BadBlockMgr::DATA_MODE_E& mode, uint8_t* bufs[4]) {
    const gmpf::TablePage& t = Fmt().page;
    const uint32_t bytes = this->m_page_sz_bytes;
    const uint32_t q = t.sig.In(this->m_page_size);
    uint8_t* image = bufs[0];
    mode = BadBlockMgr::DM_SOCKET_BUFFERS;
    if (t.base == gmpf::TablePage::kImageTemplate && !fbbt::SignatureIs(image, 0, fbbt::kMainPattern)) {
      Post(gmpf::Line::Log("BB-TABLE not found in image.bin - %d"), 0);
      this->Fail(ERR_ALGORITHM, LM_HERE, "Bbt0 Signature not found in image.bin");
    }
    const uint32_t active = ActiveDUTMaskGet();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      uint8_t* P = m_bbt_page_p[s];
      if (t.base == gmpf::TablePage::kImageTemplate) {
        std::memcpy(P, image, bytes);
        std::memset(P, 0xFF, q);
      } else if (t.base == gmpf::TablePage::kImagePage) {
        std::memcpy(P, image, bytes);
      } else {
        std::memset(P, 0xFF, bytes);
      }
      const bool isActive = (active & (1u << s)) != 0;
      if (!isActive && t.sockets == gmpf::TablePage::kActive) continue;
      if (!isActive && t.sockets == gmpf::TablePage::kAllBlank) {
        bufs[s] = P;
        continue;
      }
      if (t.base != gmpf::TablePage::kImagePage) fbbt::SignatureWrite(P, q, isMirror, t.ff_after);
      const uint8_t* known = t.known.Of(isMirror);
      if (known) std::memcpy(P + q + 7, known, 9);
      self().TableSelfCheck(P, blk);
      for (uint32_t i = 0; i < this->m_bad_blk_listed[s]; ++i) {
        const uint32_t b = this->m_bad_blk_list[s][i].block;
        if (b >= this->m_dev_blocks) continue;
        const uint32_t at = fbbt::PairMarkBad(P, t.layout, b);
        Post(Txt().page.adding, unsigned(SocketLabel(s)), unsigned(this->m_dev_blocks - blk), int(b),
             unsigned(at), unsigned(P[at]), unsigned(b & 3));
      }
      const bool swap = this->m_dev_word_size == 2 &&
                        (t.swap == gmpf::TablePage::kAlways || !this->m_flashapi_p->OptionFlagGet(8));
      if (swap && !t.swap_after_check_bytes) SwapEndianBuff(P, bytes);
      self().TableCheckBytes(P, blk);
      if (swap && t.swap_after_check_bytes) SwapEndianBuff(P, bytes);
      bufs[s] = P;
    }
  }

  // Code bytes per 512-byte step k at first + 3k (three per step), with the
  // reference members' debug line after each.
  void StepCodes(uint8_t* P, void (*code)(uint8_t*, uint8_t*, int), uint32_t first) {
    for (uint32_t k = 0; k < this->m_page_sz_bytes / 512; ++k) {
      uint8_t c[3];
      code(P, c, int(512 * k));
      std::memcpy(P + first + 3 * k, c, 3);
      Post(gmpf::Line::Log("ecc-tbl0Check %X %X %X %X   %X %X %X", 1), unsigned(P[0]), unsigned(P[1]),
           unsigned(P[2]), unsigned(P[3]), unsigned(c[0]), unsigned(c[1]), unsigned(c[2]));
    }
  }

  // The i.MX NFC Hamming bytes of a table page with its signature at q:
  // make_ecc_512byte of bytes 0..511 at q + 6 .. q + 8 and make_ecc_3byte of
  // bytes q .. q + 2 at q + 9, q + 10, least significant byte first.
  void NfcHammingCheckBytes(uint8_t* P) {
    const uint32_t q = this->m_page_size / 4;
    const uint32_t e = ecc::make_ecc_512byte(P), f = ecc::make_ecc_3byte(P + q);
    P[q + 6] = uint8_t(e);
    P[q + 7] = uint8_t(e >> 8);
    P[q + 8] = uint8_t(e >> 16);
    P[q + 9] = uint8_t(f);
    P[q + 10] = uint8_t(f >> 8);
  }

  // Check bytes of 528-byte sector k into page bytes 519 + 528k .. 527 + 528k.
  static void SectorCheckBytes(uint8_t* P, uint32_t k, int (*code)(unsigned char*, unsigned char*, int)) {
    uint8_t ecc[9];
    code(P, ecc, int(528 * k));
    std::memcpy(P + 519 + 528 * k, ecc, 9);
  }

  // The member's sector code against the known answers written at 519:
  // byte 519 erased for the computation, the nine bytes compared; a
  // difference is error 552.  With `erase` each compared byte is set to
  // 0xFF.
  void KnownAnswerCheck(uint8_t* P, uint32_t blk, int (*code)(unsigned char*, unsigned char*, int),
                        const gmpf::Line& sanity, bool erase) {
    const uint8_t keep = P[519];
    P[519] = 0xFF;
    uint8_t e[9];
    code(P, e, 0);
    P[519] = keep;
    Post(sanity, int(blk), unsigned(e[0]), unsigned(e[1]), unsigned(e[2]), unsigned(e[3]), unsigned(e[4]),
         unsigned(e[5]), unsigned(e[6]), unsigned(e[7]), unsigned(e[8]));
    for (int j = 0; j < 9; ++j) {
      if (e[j] != P[519 + j]) {
        Post(gmpf::Line::Log("BB-TABLE ECC Calculation Error! %X %X %X "), unsigned(j), unsigned(P[519 + j]),
             unsigned(e[j]));
        this->Fail(ERR_ALGORITHM, LM_HERE, "Bbt0 Signature has wrong ECC value.");
      }
      if (erase) P[519 + j] = 0xFF;
    }
  }

  // ---- read-back ----
  void OwnBlockMarked(int s, uint32_t b, int i, uint32_t ofst, uint32_t T) {
    const gmpf::OwnBlock& own = Fmt().readback.own_block;
    const gmpf::ReadBackLines& lines = Txt().readback;
    const uint32_t level = DebugLevel();
    const bool enable = level >= own.enable_from;
    if (!enable && level < own.disable_from) return;
    const gmpf::Line& l = enable ? lines.enabling : lines.disabling;
    const uint32_t target = own.target_block_read ? T : this->m_dev_blocks - 1;
    if (!lines.line_after_edit) Post(l, SocketLabel(s), int(b), i, unsigned(ofst));
    this->m_flashapi_p->BlockEnableSet(0, target, enable);
    this->m_flashapi_p->BlockEnableSet(1, target, enable);
    this->m_flashapi_p->BlockEnableCommit();
    if (lines.line_after_edit) Post(l, SocketLabel(s), int(b), i, unsigned(ofst));
  }
};
