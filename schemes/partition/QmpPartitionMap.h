// The partition map shared by the multiple-partition schemes.
//
// The job gives up to N partitions by start block, end block and number of
// image blocks.  Inside each partition the image blocks are laid, per socket,
// onto the partition's good blocks in order; the partition's blocks without
// image data are left unprogrammed; a socket whose bad blocks leave no room
// for a partition's data is reported to the host and mapped all the same.
//
// Writing a new copy of the map
// -----------------------------
// A copy is a class shell and a descriptor.  The header:
//
//   class BBMgr_Foo : public QmpPartitionMap<BBMgr_Foo, BBMgr_Qualcomm, 16> {
//    public:
//     using QmpPartitionMap::QmpPartitionMap;
//     ~BBMgr_Foo() override;
//     static constexpr qmp::QmpMapRules kMapRules =
//         qmp::QmpMapRules()
//             .NameFormats("FOO Partition %d Start", "FOO Partition %d End",
//                          "FOO Partition %d Length")
//             .MainSizes(qmp::kAnyMainSize)
//             .Marks(qmp::MarkTable::Template(64))
//             .Failure(qmp::kNotEnoughOnDut);
//   };
//
// and the source file BBMgr_Foo.cpp:
//
//   BB_SCHEME_CLASS("Foo Multiple Partition", BBMgr_Foo, 400)
//   BBMgr_Foo::~BBMgr_Foo() { ose::dbgprintf("BBMgr_Foo: dtor\n"); }
//
// The descriptor starts as the template scheme's (BBMgr_QualcommMPF) and
// names only what the copy changes; QmpMapRules below lists every field, in
// its format part (parameter names, checks, program list, page sizes,
// special-mark table, unmapped entries) and its texts part (the shortage
// line).  tests/schemes/partition/PartitionMembers_test.cpp lists every
// copy's changes side by side.  Formats are checked when the class is
// compiled.
//
// From the descriptor the core runs: Initialize (the base Initialize, then
// PartitionSetup: table read, table check, program list, maps, main-area
// check, special-mark table), BadBlocksReadNotify (the base checks, then
// MapBlocks), MapBlocks, BlockNumTranslate, NumBlocksProgGet,
// HasSpecialBBmark, GetSpecialBBmark, IsPartitionUsed; its destructor
// releases the maps and the table (the copy's destructor prints its line).
// A copy that does a step differently overrides that operation and calls the
// steps it keeps: e.g. an Initialize that posts a line between the base
// Initialize and PartitionSetup, or a PageDataGet reading m_dwBlockMap.  A
// copy whose partition arrays live elsewhere (a count from the job, arrays on
// the heap) keeps them itself and maps with qmp::SocketMapBuild.  A copy that
// never fails some partitions for lack of room declares
// `bool PartitionMayFail(uint32_t p) const` in its class.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "bbm/BadBlockMarkTable.h"
#include "bbm/BadBlockMgr.h"

namespace qmp {

constexpr uint32_t kUnused = 0xFFFFFFFFu;    // start of a partition not used
constexpr uint32_t kUnmapped = 0xFFFFFFFFu;  // map entry of a block without data

// Sixteen fixed parameter names "<prefix> 1 <kind>" .. "<prefix> 16 <kind>"
// (prefix and kind string literals), for a name array.
#define QMP_PARTITION_NAMES(prefix, kind)                                                                   \
  {                                                                                                         \
    prefix " 1 " kind, prefix " 2 " kind, prefix " 3 " kind, prefix " 4 " kind, prefix " 5 " kind,          \
        prefix " 6 " kind, prefix " 7 " kind, prefix " 8 " kind, prefix " 9 " kind, prefix " 10 " kind,     \
        prefix " 11 " kind, prefix " 12 " kind, prefix " 13 " kind, prefix " 14 " kind, prefix " 15 " kind, \
        prefix " 16 " kind                                                                                  \
  }

// The QMP parameter names, entry p naming partition p + 1.
extern const char* const kStartNames[16];
extern const char* const kEndNames[16];
extern const char* const kLengthNames[16];
// "QMP Partition 1 Attribute" .. "QMP Partition 16 Attribute", for copies
// that read an attribute per partition.
extern const char* const kAttributeNames[16];

// The two wordings of the line posted for a partition without room: the
// 0-based partition index, then the socket's label.
constexpr const char* kNotEnoughOnSkt = "Not enough blocks in partition %d on SKT %d \n";
constexpr const char* kNotEnoughOnDut = "Not enough blocks in partition %d on DUT%d \n";

// Number of conversions of a printf format when every one is a plain %d
// ("%%" aside); -1 when it holds any other conversion.
constexpr int IntConversions(const char* f) {
  if (f == nullptr) return -1;
  int n = 0;
  for (; *f; ++f) {
    if (*f != '%') continue;
    ++f;
    if (*f == '%') continue;
    if (*f != 'd') return -1;
    ++n;
  }
  return n;
}

// When a partition end read from the job is refused.
enum class EndRule : uint8_t {
  kBelowDevice,  // an end at or beyond the device size
  kUpToDevice,   // an end beyond the device size (an end equal to it passes)
};

// The checks of the partition table before the program list is touched.
enum class TableCheck : uint8_t {
  // Partitions used from the first on, in ascending order, not overlapping,
  // each inside the device with its length inside its size: the no-data gap
  // arithmetic of the program list needs all of it.
  kLayout,
  // Each used partition's start and start + length inside the device;
  // overlaps and unused partitions in between are accepted (the enabled
  // blocks are the union of the data ranges).
  kStartAndLength,
  // kStartAndLength, and each used partition's length inside its blocks
  // (start .. end): for the maps that leave the data past the end unmapped
  // while the program list enables it, which fails every socket.
  kStartAndLengthInSize,
};

// How the blocks without image data leave the host's program list.
struct ProgramList {
  enum Kind : uint8_t {
    kNoDataGaps,  // the gaps disabled partition by partition, last to first
    kDataOnly,    // every block disabled, the data blocks enabled, one commit
  };
  Kind kind;
  bool tail_of_last_slot;  // kNoDataGaps: the blocks after the last slot's data too
  bool commit_each;        // kNoDataGaps: one commit after each partition

  static constexpr ProgramList NoDataGaps(bool tailOfLastSlot = true, bool commitEach = true) {
    return ProgramList{kNoDataGaps, tailOfLastSlot, commitEach};
  }
  static constexpr ProgramList DataOnly() { return ProgramList{kDataOnly, false, false}; }
};

// Main-area sizes (bytes) a copy accepts; a set of these bits, 0 = any.
constexpr uint32_t kMain512 = 1u << 0;
constexpr uint32_t kMain2048 = 1u << 1;
constexpr uint32_t kMain4096 = 1u << 2;
constexpr uint32_t kMain8192 = 1u << 3;
constexpr uint32_t kAnyMainSize = 0;
// The bit of a main area in bytes; 0 for any other size.
constexpr uint32_t MainSizeBit(uint32_t bytes) {
  return bytes == 512    ? kMain512
         : bytes == 2048 ? kMain2048
         : bytes == 4096 ? kMain4096
         : bytes == 8192 ? kMain8192
                         : 0;
}

// When HasSpecialBBmark answers true (given a table was built).
enum class MarkOffer : uint8_t {
  kAlways,
  kPagesUpTo512Words,   // m_page_size <= 512
  kPagesAbove512Words,  // m_page_size > 512
};

// A fixed special-mark table for one device width: `entries` entries,
// SPECIAL_BBMARK_NONE but the `count` entries `at` (LOW_AND on 8-bit
// devices, WORD_AND on 16-bit ones) and SPECIAL_BBMARK_END at `end`.
// Built by name: FixedMarks::Entries(9).EndAt(6).MarksAt({0, 5}).
struct FixedMarks {
  uint32_t entries = 0;
  uint32_t end = 0;
  uint32_t at[4] = {0, 0, 0, 0};
  uint32_t count = 0;

  static constexpr FixedMarks Entries(uint32_t n) {
    FixedMarks f;
    f.entries = n;
    return f;
  }
  constexpr FixedMarks EndAt(uint32_t entry) const {
    FixedMarks f = *this;
    f.end = entry;
    return f;
  }
  // The marked entries, at most four.
  constexpr FixedMarks MarksAt(std::initializer_list<uint32_t> entries) const {
    FixedMarks f = *this;
    f.count = 0;
    for (uint32_t e : entries) f.at[f.count++] = e;
    return f;
  }
};

// An entry count of MarkTable::TemplateByMainArea: as many as the spare
// area has bytes.
constexpr uint32_t kSpareEntries = 0xFFFFFFFFu;

// The special bad-block-mark table a copy hands to the NAND algorithm.
struct MarkTable {
  enum Kind : uint8_t {
    kNone,      // no table; HasSpecialBBmark false
    kTemplate,  // the template's rules (SpecialMarkEntriesSet) on n entries
    kFixed,     // a fixed table per device width, no feature read
  };
  Kind kind = kTemplate;
  // kTemplate: n; 0 = the spare area's bytes.
  uint32_t entries = 0;
  // kTemplate: n by main area of 512, 2048, 4096 and 8192 bytes, when any
  // is nonzero (a main area whose n is 0 gets no table; kSpareEntries: the
  // spare area's bytes).
  uint32_t by_main[4] = {0, 0, 0, 0};
  FixedMarks narrow;  // kFixed, 8-bit devices
  FixedMarks wide;    // kFixed, 16-bit devices
  MarkOffer offer = MarkOffer::kAlways;

  static constexpr MarkTable None() {
    MarkTable t;
    t.kind = kNone;
    return t;
  }
  static constexpr MarkTable Template(uint32_t entries = 0) {
    MarkTable t;
    t.entries = entries;
    return t;
  }
  static constexpr MarkTable TemplateByMainArea(uint32_t n512, uint32_t n2048, uint32_t n4096,
                                                uint32_t n8192) {
    MarkTable t;
    t.by_main[0] = n512;
    t.by_main[1] = n2048;
    t.by_main[2] = n4096;
    t.by_main[3] = n8192;
    return t;
  }
  static constexpr MarkTable Fixed(FixedMarks narrow, FixedMarks wide) {
    MarkTable t;
    t.kind = kFixed;
    t.narrow = narrow;
    t.wide = wide;
    return t;
  }
  constexpr MarkTable Offered(MarkOffer o) const {
    MarkTable t = *this;
    t.offer = o;
    return t;
  }
  constexpr bool ByMainArea() const {
    return by_main[0] != 0 || by_main[1] != 0 || by_main[2] != 0 || by_main[3] != 0;
  }
};

// Everything a copy of the map varies, as data, in two parts: the format
// (the parameters it reads, its checks, its program list and maps, its
// special-mark table) and the texts (its wording).  A default-made
// descriptor is the template scheme's; each builder returns a changed copy.
struct QmpMapRules {
  struct Format {
    // Parameter names: fixed texts (entry p names partition p + 1) or, when
    // start_fmt is set, formats with one %d for the number p + first_number,
    // formatted just before each read.
    const char* const* start_names = kStartNames;
    const char* const* end_names = kEndNames;
    const char* const* length_names = kLengthNames;
    const char* start_fmt = nullptr;
    const char* end_fmt = nullptr;
    const char* length_fmt = nullptr;
    int first_number = 1;
    EndRule end_rule = EndRule::kBelowDevice;
    TableCheck check = TableCheck::kLayout;
    ProgramList list = ProgramList::NoDataGaps();
    // Accepted main areas; others are error 553 "Page Size is not supported".
    uint32_t main_sizes = kMain512 | kMain2048 | kMain4096 | kMain8192;
    MarkTable marks = MarkTable::Template();
    // Entries of logical blocks outside every partition: the block itself
    // (true) or qmp::kUnmapped.
    bool identity_fill = false;
    // Logical blocks that bad blocks push beyond the partition's end: mapped
    // beyond it (true) or left unmapped.
    bool map_past_end = true;
  };
  struct Texts {
    // The line for a partition without room (index, then socket label).
    const char* failure = kNotEnoughOnSkt;
  };
  Format format;
  Texts texts;

  constexpr QmpMapRules Names(const char* const* start, const char* const* end,
                              const char* const* length) const {
    QmpMapRules r = *this;
    r.format.start_names = start;
    r.format.end_names = end;
    r.format.length_names = length;
    r.format.start_fmt = r.format.end_fmt = r.format.length_fmt = nullptr;
    return r;
  }
  constexpr QmpMapRules NameFormats(const char* start, const char* end, const char* length,
                                    int firstNumber = 1) const {
    QmpMapRules r = *this;
    r.format.start_names = r.format.end_names = r.format.length_names = nullptr;
    r.format.start_fmt = start;
    r.format.end_fmt = end;
    r.format.length_fmt = length;
    r.format.first_number = firstNumber;
    return r;
  }
  constexpr QmpMapRules End(EndRule e) const {
    QmpMapRules r = *this;
    r.format.end_rule = e;
    return r;
  }
  constexpr QmpMapRules Check(TableCheck c) const {
    QmpMapRules r = *this;
    r.format.check = c;
    return r;
  }
  constexpr QmpMapRules List(ProgramList l) const {
    QmpMapRules r = *this;
    r.format.list = l;
    return r;
  }
  constexpr QmpMapRules MainSizes(uint32_t sizes) const {
    QmpMapRules r = *this;
    r.format.main_sizes = sizes;
    return r;
  }
  constexpr QmpMapRules Marks(MarkTable m) const {
    QmpMapRules r = *this;
    r.format.marks = m;
    return r;
  }
  constexpr QmpMapRules Unmapped(bool identity, bool mapPastEnd) const {
    QmpMapRules r = *this;
    r.format.identity_fill = identity;
    r.format.map_past_end = mapPastEnd;
    return r;
  }
  constexpr QmpMapRules Failure(const char* fmt) const {
    QmpMapRules r = *this;
    r.texts.failure = fmt;
    return r;
  }

  constexpr bool NamesValid() const {
    return format.start_fmt == nullptr ||
           (IntConversions(format.start_fmt) == 1 && IntConversions(format.end_fmt) == 1 &&
            IntConversions(format.length_fmt) == 1);
  }
  constexpr bool FailureValid() const { return IntConversions(texts.failure) == 2; }
};

// Builds the special-mark table by the template's rules on a table of n
// entries: entry n - 1 ends it, the device's mark position(s) and the job's
// optional "Special BB Mark Valid", "Bad Block Marker Offset" and "Bad Block
// Mark Masks".  `table` holds n entries.
void SpecialMarkEntriesSet(uint16_t* table, uint32_t n, uint32_t wordSize, uint32_t pageWords,
                           uint32_t spareUnits, const BadBlockMgr& scheme);

// A parameter name from a format with one %d (checked at compile time).
void NameFormat(char* out, size_t size, const char* fmt, int number);

// ---- the bad-block walk, over arrays ----

// A family's partition arrays, wherever they live: entry p is partition p;
// start kUnused = not used; size = end - start + 1.
struct PartitionArrays {
  const uint32_t* start;
  const uint32_t* end;
  const uint32_t* length;
  const uint32_t* size;
  uint32_t count;
};

// Socket s's listed bad blocks, ascending (the walk steps over every
// listed block; a sorted copy keeps it exact whatever order the list was
// filled in).
std::vector<uint32_t> SortedBadBlocks(const BadBlockMgr& scheme, int s);

// Posts `line` and reports socket s failed (DEV_OP_ACCESS, address 0,
// value 1); the host's answer is not used.
void SocketFailReport(FlashProgAPI* host, const char* line, int s);
// The same with the line `fmt` formatted with a number (the partition
// index of a "not enough blocks" line) and socket s's label.
void ShortageReport(FlashProgAPI* host, const char* fmt, uint32_t p, int s);

// Releases what exists of the four maps and the table through the host.
void MapsRelease(FlashProgAPI* host, uint32_t* maps[MAX_SOCKET_NUM], uint16_t*& table);

// Entries b of an ascending list with start <= b <= end.
uint32_t BadBlocksInside(const uint32_t* sortedBad, uint32_t nBad, uint32_t start, uint32_t end);

// The first block at or after `from` that is not in the ascending list; the
// list cursor i is kept across the calls of one walk (from never decreases).
uint64_t NextGoodBlock(const uint32_t* sortedBad, uint32_t nBad, uint32_t& i, uint64_t from);

// Maps the logical blocks start..end of one partition, in order, onto the
// physical blocks start, start + 1, .. stepping over every listed bad block
// (an ascending list); a logical block pushed beyond `end` is written only
// with mapPastEnd.  Writes map[start..end], never at or beyond devBlocks.
void PartitionWalk(uint32_t* map, uint32_t devBlocks, const uint32_t* sortedBad, uint32_t nBad,
                   uint32_t start, uint32_t end, bool mapPastEnd);

// One socket's map of devBlocks entries from its ascending bad-block list:
// every entry identityFill ? the block : kUnmapped, then for each used
// partition p in order: badInside[p] = its listed bad blocks,
// check(p, badInside[p]) (the caller reports a partition without room and
// refuses what it must), then PartitionWalk unless start > end (signed).
template <class Check>
void SocketMapBuild(const PartitionArrays& parts, const uint32_t* sortedBad, uint32_t nBad,
                    uint32_t devBlocks, bool identityFill, bool mapPastEnd, uint32_t* map,
                    uint32_t* badInside, Check check) {
  for (uint32_t b = 0; b < devBlocks; ++b) map[b] = identityFill ? b : kUnmapped;
  for (uint32_t p = 0; p < parts.count; ++p) badInside[p] = 0;
  for (uint32_t p = 0; p < parts.count; ++p) {
    const uint32_t start = parts.start[p], end = parts.end[p];
    if (start == kUnused) continue;
    badInside[p] = BadBlocksInside(sortedBad, nBad, start, end);
    check(p, badInside[p]);
    if (int32_t(start) > int32_t(end)) continue;
    PartitionWalk(map, devBlocks, sortedBad, nBad, start, end, mapPastEnd);
  }
}

}  // namespace qmp

// The core of a copy: Derived is the copy's class (its descriptor is
// Derived::kMapRules), Base its base class (BBMgr_Qualcomm for most), N its
// partition count.
template <class Derived, class Base, unsigned N>
class QmpPartitionMap : public Base {
 public:
  static constexpr unsigned kPartitions = N;

  using Base::Base;

  ~QmpPartitionMap() override { qmp::MapsRelease(this->m_flashapi_p, m_dwBlockMap, m_pSpecialBBmark); }

  void Initialize() override {
    Base::Initialize();
    PartitionSetup();
  }

  bool BadBlocksReadNotify() override {
    const bool stop = Base::BadBlocksReadNotify();
    if (!stop) MapBlocks();
    return stop;
  }

  using Base::BlockNumTranslate;
  void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) override {
    // The maps cover the device; a block beyond it would be read past them.
    if (logBlk >= this->m_dev_blocks || !m_dwBlockMap[0]) this->Fail(ERR_INDEX, LM_HERE, "");
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = m_dwBlockMap[s][logBlk];
  }
  uint32_t NumBlocksProgGet() override { return this->m_dev_blocks; }

  bool HasSpecialBBmark() override {
    if (m_pSpecialBBmark == nullptr) return false;
    switch (Rules().format.marks.offer) {
      case qmp::MarkOffer::kPagesUpTo512Words:
        return this->m_page_size <= 512;
      case qmp::MarkOffer::kPagesAbove512Words:
        return this->m_page_size > 512;
      case qmp::MarkOffer::kAlways:
        break;
    }
    return true;
  }
  uint16_t* GetSpecialBBmark() override { return m_pSpecialBBmark; }

  bool IsPartitionUsed(uint32_t p) { return m_dwDevicePartitionStartBlock[p] != qmp::kUnused; }

  // Whether partition p without room fails its socket; a copy that spares
  // some partitions declares its own.
  bool PartitionMayFail(uint32_t) const { return true; }

  // Rebuilds the four maps from the sockets' bad-block lists; a partition
  // whose bad blocks exceed its reserve is posted with the descriptor's
  // failure line and its socket failed (the host's answer is not used).
  void MapBlocks() {
    const qmp::QmpMapRules& r = Rules();
    const uint32_t dev = this->m_dev_blocks;
    BlockMapsAlloc();
    const qmp::PartitionArrays parts{m_dwDevicePartitionStartBlock, m_dwDevicePartitionEndBlock,
                                     m_dwDevicePartitionLength, m_dwDevicePartitionSize, N};
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      const std::vector<uint32_t> bad = qmp::SortedBadBlocks(*this, s);
      qmp::SocketMapBuild(parts, bad.data(), uint32_t(bad.size()), dev, r.format.identity_fill,
                          r.format.map_past_end, m_dwBlockMap[s], m_dwPartitionBadBlocks[s],
                          [&](uint32_t p, uint32_t inside) {
                            if (inside > m_dwDevicePartitionSize[p] - m_dwDevicePartitionLength[p] &&
                                static_cast<Derived*>(this)->PartitionMayFail(p))
                              qmp::ShortageReport(this->m_flashapi_p, r.texts.failure, p, s);
                            if (m_dwDevicePartitionEndBlock[p] >= dev)
                              this->AssertFail(LM_HERE, "assert failed: endPart<m_dev_blocks");
                            if (int32_t(m_dwDevicePartitionStartBlock[p]) < 0)
                              this->AssertFail(LM_HERE, "assert failed: logBlock>=0");
                          });
    }
  }

 protected:
  static constexpr const qmp::QmpMapRules& Rules() { return Derived::kMapRules; }

  // Everything of Initialize after the base Initialize, by the descriptor.
  void PartitionSetup() {
    static_assert(Derived::kMapRules.NamesValid(), "partition name formats need exactly one %d each");
    static_assert(Derived::kMapRules.FailureValid(),
                  "the failure line needs exactly two %d: partition index and socket label");
    PartitionTableRead();
    PartitionTableCheck();
    ProgramListSet();
    BlockMapsAlloc();
    MainAreaCheck();
    SpecialMarkTableSet();
  }

  // ---- the steps ----

  // Reads start, end and length of every partition (all mandatory) and sets
  // the sizes.  Fixed names are pointed to by the three name arrays.
  void PartitionTableRead() {
    const qmp::QmpMapRules::Format& r = Rules().format;
    for (unsigned p = 0; p < N; ++p) {
      if (r.start_fmt == nullptr) {
        m_pszPartitionStartName[p] = r.start_names[p];
        m_pszPartitionEndName[p] = r.end_names[p];
        m_pszPartitionLengthName[p] = r.length_names[p];
        PartitionRead(p, r.start_names[p], r.end_names[p], r.length_names[p]);
      } else {
        char start[64], end[64], length[64];
        qmp::NameFormat(start, sizeof start, r.start_fmt, int(p) + r.first_number);
        qmp::NameFormat(end, sizeof end, r.end_fmt, int(p) + r.first_number);
        qmp::NameFormat(length, sizeof length, r.length_fmt, int(p) + r.first_number);
        PartitionRead(p, start, end, length);
      }
      static_cast<Derived*>(this)->PartitionReadMore(p);
    }
  }

 public:
  // Reads a copy's further parameters of partition p, right after its
  // length; a copy that has some declares its own (public).
  void PartitionReadMore(unsigned) {}

 protected:
  void PartitionTableCheck() {
    const qmp::QmpMapRules::Format& r = Rules().format;
    if (r.check == qmp::TableCheck::kLayout) {
      PartitionLayoutCheck(r.first_number);
      return;
    }
    PartitionStartLengthCheck();
    if (r.check != qmp::TableCheck::kStartAndLengthInSize) return;
    for (unsigned p = 0; p < N; ++p) {
      // An end past the device is the map's assertion.
      if (IsPartitionUsed(p) && m_dwDevicePartitionEndBlock[p] < this->m_dev_blocks)
        PartitionLengthCheck(p, int(p) + r.first_number);
    }
  }

  // Refuses a used partition whose length runs past its blocks start .. end
  // (none when it starts after its end) with "Partition %d length %u
  // exceeds its %u blocks.".
  void PartitionLengthCheck(unsigned p, int num) {
    const uint32_t start = m_dwDevicePartitionStartBlock[p], end = m_dwDevicePartitionEndBlock[p];
    const uint32_t length = m_dwDevicePartitionLength[p];
    const uint32_t blocks = end >= start ? end - start + 1 : 0;
    if (length <= blocks) return;
    char msg[120];
    std::snprintf(msg, sizeof msg, "Partition %d length %u exceeds its %u blocks.", num, unsigned(length),
                  unsigned(blocks));
    this->Fail(ERR_CONFIG, LM_HERE, msg);
  }

  // Refuses a table whose gap arithmetic would not fit: a used partition
  // after an unused one, a used partition without an end inside the device,
  // an end below the start, a length beyond the partition's size, a start at
  // or below the end of the partition before it.  Messages name the
  // partition by its number (p + firstNumber).
  void PartitionLayoutCheck(int firstNumber) {
    char msg[120];
    const uint32_t dev = this->m_dev_blocks;
    for (unsigned p = 0; p < N; ++p) {
      if (!IsPartitionUsed(p)) continue;
      const int num = int(p) + firstNumber;
      const uint32_t start = m_dwDevicePartitionStartBlock[p];
      const uint32_t end = m_dwDevicePartitionEndBlock[p];
      if (p > 0 && !IsPartitionUsed(p - 1)) {
        std::snprintf(msg, sizeof msg, "Partition %d is used after unused partition %d.", num, num - 1);
        this->Fail(ERR_CONFIG, LM_HERE, msg);
      }
      if (end >= dev) {
        std::snprintf(msg, sizeof msg, "Partition %d ends beyond the device (end %u, %u blocks).", num,
                      unsigned(end), unsigned(dev));
        this->Fail(ERR_CONFIG, LM_HERE, msg);
      }
      if (start > end) {
        std::snprintf(msg, sizeof msg, "Partition %d starts after its end (start %u, end %u).", num,
                      unsigned(start), unsigned(end));
        this->Fail(ERR_CONFIG, LM_HERE, msg);
      }
      PartitionLengthCheck(p, num);
      if (p > 0 && start <= m_dwDevicePartitionEndBlock[p - 1]) {
        std::snprintf(msg, sizeof msg,
                      "Partition %d overlaps or precedes partition %d (start %u, end before %u).", num,
                      num - 1, unsigned(start), unsigned(m_dwDevicePartitionEndBlock[p - 1]));
        this->Fail(ERR_CONFIG, LM_HERE, msg);
      }
    }
  }

  // Each used partition's start and data end inside the device (a data end
  // that wraps is refused as well).
  void PartitionStartLengthCheck() {
    const uint32_t dev = this->m_dev_blocks;
    for (unsigned p = 0; p < N; ++p) {
      if (!IsPartitionUsed(p)) continue;
      const uint32_t start = m_dwDevicePartitionStartBlock[p];
      const uint32_t dataEnd = start + m_dwDevicePartitionLength[p];
      if (int32_t(start) < 0 || start > dev)
        this->Fail(ERR_CONFIG, LM_HERE, "Partition Start Address is invalid value.");
      if (int32_t(dataEnd) < 0 || dataEnd > dev || dataEnd < start)
        this->Fail(ERR_CONFIG, LM_HERE, "Partition Length is invalid value.");
    }
  }

  void ProgramListSet() {
    const qmp::ProgramList& l = Rules().format.list;
    if (l.kind == qmp::ProgramList::kDataOnly)
      DataBlocksEnableOnly();
    else
      NoDataBlocksDisable(l.tail_of_last_slot, l.commit_each);
  }

  // The number of blocks before partition p without image data, or, for the
  // first partition not used after a used one, up to the device end.
  uint32_t NoDataCount(unsigned p) const {
    const bool used = m_dwDevicePartitionStartBlock[p] != qmp::kUnused;
    const bool prevUsed = p > 0 && m_dwDevicePartitionStartBlock[p - 1] != qmp::kUnused;
    const uint32_t prevDataEnd =
        p > 0 ? m_dwDevicePartitionStartBlock[p - 1] + m_dwDevicePartitionLength[p - 1] : 0;
    if (used)
      return p == 0 ? m_dwDevicePartitionStartBlock[0] : m_dwDevicePartitionStartBlock[p] - prevDataEnd;
    if (p > 0 && prevUsed) return this->m_dev_blocks - prevDataEnd;
    return 0;
  }

  // Disables the blocks without image data in the program list, from the
  // last partition down to the first: the blocks just below each used
  // partition's start back to the previous partition's data end, the blocks
  // after the last used partition's data, and (tailOfLastSlot) the blocks
  // after the data of partition N when it is used.  commitEach: one
  // BlockEnableCommit after each partition.
  void NoDataBlocksDisable(bool tailOfLastSlot, bool commitEach) {
    FlashProgAPI* host = this->m_flashapi_p;
    for (unsigned p = N; p-- > 0;) {
      const bool used = IsPartitionUsed(p);
      if (p == N - 1 && used && tailOfLastSlot) {
        const uint32_t dataEnd = m_dwDevicePartitionStartBlock[p] + m_dwDevicePartitionLength[p];
        for (uint32_t b = this->m_dev_blocks; b-- > dataEnd;) host->BlockEnableSet(1, b, false);
      }
      const uint32_t count = NoDataCount(p);
      m_dwPartitionNoDataBlocks[p] = count;
      const uint32_t top = used ? m_dwDevicePartitionStartBlock[p] : this->m_dev_blocks;
      for (uint32_t i = 1; i <= count; ++i) host->BlockEnableSet(1, top - i, false);
      if (commitEach) host->BlockEnableCommit();
    }
  }

  // Disables every block, then enables the data blocks of each used
  // partition; one commit.
  void DataBlocksEnableOnly() {
    FlashProgAPI* host = this->m_flashapi_p;
    for (uint32_t b = 0; b < this->m_dev_blocks; ++b) host->BlockEnableSet(1, b, false);
    for (unsigned p = 0; p < N; ++p) {
      if (!IsPartitionUsed(p)) continue;
      const uint32_t start = m_dwDevicePartitionStartBlock[p];
      for (uint32_t b = start; b < start + m_dwDevicePartitionLength[p]; ++b)
        host->BlockEnableSet(1, b, true);
    }
    host->BlockEnableCommit();
  }

  // Allocates each missing map from the host, every entry unmapped.
  void BlockMapsAlloc() {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      if (m_dwBlockMap[s]) continue;
      m_dwBlockMap[s] = static_cast<uint32_t*>(this->HostAlloc(4 * this->m_dev_blocks, LM_HERE));
      for (uint32_t b = 0; b < this->m_dev_blocks; ++b) m_dwBlockMap[s][b] = qmp::kUnmapped;
    }
  }

  uint32_t MainAreaBytes() const { return this->m_dev_word_size * this->m_page_size; }

  void MainAreaCheck() {
    const uint32_t sizes = Rules().format.main_sizes;
    if (sizes != qmp::kAnyMainSize && !(sizes & qmp::MainSizeBit(MainAreaBytes())))
      this->Fail(ERR_CONFIG, LM_HERE, "Page Size is not supported");
  }

  // The descriptor's table, built once: a table that exists already stays.
  void SpecialMarkTableSet() {
    const qmp::MarkTable& t = Rules().format.marks;
    if (m_pSpecialBBmark != nullptr || t.kind == qmp::MarkTable::kNone) return;
    if (t.kind == qmp::MarkTable::kFixed) {
      if (this->m_dev_word_size != 1 && this->m_dev_word_size != 2)
        this->Fail(ERR_CONFIG, LM_HERE, "device data width specified niether 16 nor 8!?");
      const bool narrow = this->m_dev_word_size == 1;
      SpecialMarkTableFixed(narrow ? t.narrow : t.wide,
                            narrow ? SPECIAL_BBMARK_LOW_AND : SPECIAL_BBMARK_WORD_AND);
      return;
    }
    uint32_t n = t.entries != 0 ? t.entries : this->m_spare_size * this->m_dev_word_size;
    if (t.ByMainArea()) {
      const uint32_t bit = qmp::MainSizeBit(MainAreaBytes());
      n = 0;
      for (int i = 0; i < 4; ++i)
        if (bit == (1u << i)) n = t.by_main[i];
      if (n == 0) return;
      if (n == qmp::kSpareEntries) n = this->m_spare_size * this->m_dev_word_size;
    }
    SpecialMarkTableBuild(n);
  }

  // The template's table (`qmp::SpecialMarkEntriesSet`) of n entries.
  void SpecialMarkTableBuild(uint32_t n) {
    if (m_pSpecialBBmark) return;
    m_pSpecialBBmark = static_cast<uint16_t*>(this->HostAlloc(2 * (n ? n : 1), LM_HERE));
    qmp::SpecialMarkEntriesSet(m_pSpecialBBmark, n, this->m_dev_word_size, this->m_page_size,
                               this->m_spare_size, *this);
  }

  // A fixed table allocated from the host.  A mark on a unit the device's
  // spare area does not have stays SPECIAL_BBMARK_NONE: such a unit reads as
  // erased, and ANDed with the others it would hide every factory mark.
  void SpecialMarkTableFixed(const qmp::FixedMarks& f, uint16_t mark) {
    if (m_pSpecialBBmark) return;
    m_pSpecialBBmark = static_cast<uint16_t*>(this->HostAlloc(2 * f.entries, LM_HERE));
    for (uint32_t i = 0; i < f.entries; ++i) m_pSpecialBBmark[i] = SPECIAL_BBMARK_NONE;
    for (uint32_t i = 0; i < f.count; ++i)
      if (f.at[i] < this->m_spare_size) m_pSpecialBBmark[f.at[i]] = mark;
    m_pSpecialBBmark[f.end] = SPECIAL_BBMARK_END;
  }

  // The family's members, in the family's order.
  uint32_t m_dwDevicePartitionStartBlock[N] = {};
  uint32_t m_dwDevicePartitionEndBlock[N] = {};
  uint32_t m_dwDevicePartitionLength[N] = {};
  uint32_t m_dwDevicePartitionSize[N] = {};
  uint32_t m_dwPartitionBadBlocks[MAX_SOCKET_NUM][N] = {};
  uint16_t* m_pSpecialBBmark = nullptr;
  uint32_t m_dwPartitionNoDataBlocks[N] = {};
  uint32_t* m_dwBlockMap[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
  const char* m_pszPartitionLengthName[N] = {};
  const char* m_pszPartitionStartName[N] = {};
  const char* m_pszPartitionEndName[N] = {};

 private:
  void PartitionRead(unsigned p, const char* startName, const char* endName, const char* lengthName) {
    this->SFValueGetPrivate(startName, &m_dwDevicePartitionStartBlock[p], LM_HERE);
    this->SFValueGetPrivate(endName, &m_dwDevicePartitionEndBlock[p], LM_HERE);
    this->SFValueGetPrivate(lengthName, &m_dwDevicePartitionLength[p], LM_HERE);
    const uint32_t end = m_dwDevicePartitionEndBlock[p];
    m_dwDevicePartitionSize[p] = end - m_dwDevicePartitionStartBlock[p] + 1;
    const bool beyond = Rules().format.end_rule == qmp::EndRule::kBelowDevice ? end >= this->m_dev_blocks
                                                                              : end > this->m_dev_blocks;
    if (end != qmp::kUnused && beyond)
      this->Fail(ERR_CONFIG, LM_HERE, "Partition End Address exceeds device size.");
  }
};
