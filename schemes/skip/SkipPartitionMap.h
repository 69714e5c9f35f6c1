// The partitioned skip schemes: the job's partitions ("SMP Partition n
// Start/End/Length", given in pages) each take a run of image blocks, and
// bad blocks are skipped inside each partition only, so a bad block shifts
// just the blocks of its own partition.  One map per socket, rebuilt after
// every scan that passed the base checks.
//
// Writing a member
// ----------------
// A member is a class shell and a descriptor.  The header:
//
//   class BBMgr_Foo : public SkipPartitionMap<BBMgr_Foo, 16> {
//    public:
//     static constexpr skipmpf::SkipMapRules kRules =
//         skipmpf::SkipMapRules().FirstKeepsNoData().NoMarkTable();
//     using SkipPartitionMap::SkipPartitionMap;
//     ~BBMgr_Foo() override;   // prints its dtor line
//   };
//
// and BBMgr_Foo.cpp registers it (BB_SCHEME_CLASS) and prints that line.
// The descriptor (SkipMapRules below) starts as scheme 66's and names only
// what the member changes: which partitions lose their blocks without data
// from the program list, whether blocks outside every partition are
// disabled, whether the first partition is a boot area of copies of image
// block 0 with a reserve of one block, and whether the special-mark table
// is built.  The core runs Initialize (the base Initialize, then
// PartitionSetup), BadBlocksReadNotify/MapBlocks, BlockNumTranslate,
// NumBlocksProgGet, PageDataGet and the mark-table operations from it.  A
// member that maps a block range in pairs hides PairRun (scheme 215); one
// whose pages come from elsewhere hides SourcePage (scheme 120).
//
// A socket never receives a page for a logical block its map leaves
// unmapped, places at or beyond the device, or places beyond the end of the
// block's partition (bad blocks push a partition's last blocks past its
// end): PageDataGet gives that socket a null buffer, so no block is written
// twice and no block outside the device is handed out.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "bbm/BBMgr_Skip.h"
#include "bbm/BadBlockMarkTable.h"
#include "platform/ose.h"

namespace skipmpf {

constexpr uint32_t kUnmapped = 0xFFFFFFFFu;
constexpr uint32_t kMaxPartitions = 28;

// "SMP Partition 1 Start" .. "SMP Partition 28 Start", likewise End, Length.
extern const char* const kStartNames[kMaxPartitions];
extern const char* const kEndNames[kMaxPartitions];
extern const char* const kLengthNames[kMaxPartitions];
constexpr const char* kNumberName = "SMP Partition Number";
constexpr const char* kNotEnough = "Not enough blocks in partition %d on DUT%d \n";

// The unit of the three partition parameters.
enum class Units : uint8_t {
  kPages,  // start and end pages rounded down, length in pages rounded up
  kBytes,  // main-area byte addresses; end is the partition's last byte
};

// A partition table held by its owner: `capacity` rows of arrays.
struct PartitionArrays {
  uint32_t* start;
  uint32_t* end;
  uint32_t* length;
  uint32_t* size;
  uint32_t capacity;
};

// Points the n name members of a member at the parameter names.
void NamesPoint(const char* start[], const char* end[], const char* length[], uint32_t n);

// Whether a partition's data may run past its end: refused where each
// partition has a map of its own (the blocks past its end would be
// another's), taken where only the program list follows the partitions.
enum class DataLength : uint8_t { kInside, kMayRunPast };

// Reads "SMP Partition Number" and its rows (all required) into t, in blocks
// of `unitsPerBlock` units.  Refused with 553: a number above the capacity,
// an end at or beyond the device ("Partition End Address exceeds device
// size."), a start after its end, a length beyond its partition's blocks
// (with DataLength::kInside), partitions out of order or overlapping.
// Returns the number.
uint32_t PartitionTableRead(BadBlockMgr& m, const PartitionArrays& t, Units units, uint32_t unitsPerBlock,
                            DataLength length = DataLength::kInside);

// Entries of an ascending list inside start..end.
uint32_t BadInside(const uint32_t* bad, uint32_t n, uint32_t start, uint32_t end);

// Maps logical blocks logStart..logEnd, in order, onto the physical blocks
// from physStart upwards, stepping over every listed block (ascending list).
// Logical blocks pairStart..pairEnd (an even run inside logStart..logEnd; an
// empty run when pairStart > pairEnd) go in pairs onto physical pairs both
// of whose blocks are good.  Entries at or beyond devBlocks are not written;
// a physical block beyond 32 bits is kUnmapped.
void MapRun(uint32_t* map, uint32_t devBlocks, const uint32_t* bad, uint32_t n, uint32_t logStart,
            uint32_t logEnd, uint32_t physStart, uint32_t pairStart = 1, uint32_t pairEnd = 0);

// How a member differs; a default-made descriptor is scheme 66's
// (BBMgr_SkipMPF).  Every field is what the host programs; the family's
// texts are its own (kNotEnough above).
struct SkipMapRules {
  // Which partitions leave the blocks without data at their end out of the
  // program list.
  enum class NoDataOut : uint8_t { kEveryPartition, kAllButTheFirst };

  NoDataOut no_data_out = NoDataOut::kEveryPartition;
  // Blocks outside every partition leave the program list (else they keep
  // the host's setting).
  bool outside_disabled = true;
  // Partition 1 is the boot area: its blocks but the last enabled, its
  // reserve one block, every block of it a copy of image block 0 from the
  // host's work space.
  bool boot_copies = false;
  // A special-mark table of 64 entries (the QMP template's rules).
  bool mark_table = true;

  constexpr SkipMapRules FirstKeepsNoData() const {
    SkipMapRules r = *this;
    r.no_data_out = NoDataOut::kAllButTheFirst;
    return r;
  }
  constexpr SkipMapRules OutsideKept() const {
    SkipMapRules r = *this;
    r.outside_disabled = false;
    return r;
  }
  constexpr SkipMapRules BootCopies() const {
    SkipMapRules r = *this;
    r.boot_copies = true;
    return r;
  }
  constexpr SkipMapRules NoMarkTable() const {
    SkipMapRules r = *this;
    r.mark_table = false;
    return r;
  }
};

}  // namespace skipmpf

template <class Derived, unsigned N>
class SkipPartitionMap : public BBMgr_Skip {
  static_assert(N <= skipmpf::kMaxPartitions, "the parameter names cover 28 partitions");

 public:
  static constexpr unsigned kPartitions = N;
  static constexpr uint32_t kMarkEntries = 64;

  SkipPartitionMap(BB_SCHEME_CTOR_PARAMS) : BBMgr_Skip(BB_SCHEME_CTOR_ARGS) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) m_dwBlockMap[s] = nullptr;
    m_pSpecialBBmark = nullptr;
  }
  ~SkipPartitionMap() override {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      if (m_dwBlockMap[s]) m_flashapi_p->MemFree(m_dwBlockMap[s]);
      m_dwBlockMap[s] = nullptr;
    }
    if (m_pSpecialBBmark) m_flashapi_p->MemFree(m_pSpecialBBmark);
    m_pSpecialBBmark = nullptr;
  }

  void Initialize() override {
    BadBlockMgr::Initialize();
    PartitionSetup();
  }
  bool BadBlocksReadNotify() override {
    const bool stop = BadBlockMgr::BadBlocksReadNotify();
    if (!stop) MapBlocks();
    return stop;
  }
  using BBMgr_Skip::BlockNumTranslate;
  void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) override {
    // The maps cover the device; a block beyond it would be read past them.
    if (logBlk >= m_dev_blocks || m_dwBlockMap[0] == nullptr) this->Fail(ERR_INDEX, LM_HERE, nullptr);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = m_dwBlockMap[s][logBlk];
  }
  uint32_t NumBlocksProgGet() override { return m_dev_blocks; }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  bool HasSpecialBBmark() override { return m_pSpecialBBmark != nullptr; }
  uint16_t* GetSpecialBBmark() override { return m_pSpecialBBmark; }

  // Rebuilds the four maps from the sockets' lists.
  void MapBlocks();

  // The family's members, in order.
  uint32_t m_dwDevicePartitionStartBlock[N] = {};
  uint32_t m_dwDevicePartitionEndBlock[N] = {};
  uint32_t m_dwDevicePartitionLength[N] = {};
  uint32_t m_dwDevicePartitionSize[N] = {};
  uint32_t m_dwPartitionBadBlocks[MAX_SOCKET_NUM][N] = {};
  uint32_t m_dwNumPartitions = 0;
  uint16_t* m_pSpecialBBmark;
  uint32_t m_dwPartitionNoDataBlocks[N] = {};
  uint32_t* m_dwBlockMap[MAX_SOCKET_NUM];
  const char* m_pszPartitionLengthName[N] = {};
  const char* m_pszPartitionStartName[N] = {};
  const char* m_pszPartitionEndName[N] = {};

 protected:
  static constexpr const skipmpf::SkipMapRules& Rules() { return Derived::kRules; }

  // Everything of Initialize after the base Initialize.
  void PartitionSetup();
  // Hooks a member may hide (called on Derived):
  // the pair run of partition p (here none: first > last);
  void PairRun(uint32_t, uint32_t& first, uint32_t& last) const {
    first = 1;
    last = 0;
  }
  // the page a block's page is programmed from (here the image's).
  void SourcePage(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4], ImagePageInfo& info) {
    BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
  }
  // The partition holding logical block b, or N.
  uint32_t PartitionOf(uint32_t b) const {
    for (uint32_t p = 0; p < m_dwNumPartitions; ++p)
      if (b >= m_dwDevicePartitionStartBlock[p] && b <= m_dwDevicePartitionEndBlock[p]) return p;
    return N;
  }
  // Whether socket s has a place for logical block b.
  bool Placed(int s, uint32_t b) const {
    const uint32_t phys = m_dwBlockMap[s] ? m_dwBlockMap[s][b] : skipmpf::kUnmapped;
    if (phys >= m_dev_blocks) return false;
    const uint32_t p = PartitionOf(b);
    return p < N && phys <= m_dwDevicePartitionEndBlock[p];
  }
};

namespace skipmpf {
// The QMP template's special-mark rules on a table of n entries.
void MarkTableSet(uint16_t* table, uint32_t n, uint32_t wordSize, uint32_t pageWords, uint32_t spareUnits,
                  const BadBlockMgr& scheme);
}  // namespace skipmpf

template <class Derived, unsigned N>
void SkipPartitionMap<Derived, N>::PartitionSetup() {
  const skipmpf::SkipMapRules& r = Rules();
  FlashProgAPI* host = m_flashapi_p;
  skipmpf::NamesPoint(m_pszPartitionStartName, m_pszPartitionEndName, m_pszPartitionLengthName, N);
  const skipmpf::PartitionArrays t{m_dwDevicePartitionStartBlock, m_dwDevicePartitionEndBlock,
                                   m_dwDevicePartitionLength, m_dwDevicePartitionSize, N};
  m_dwNumPartitions = skipmpf::PartitionTableRead(*this, t, skipmpf::Units::kPages, m_pages_per_blk);
  const uint32_t n = m_dwNumPartitions;

  if (r.boot_copies && n > 0) {
    // The boot area: every block but the last programmed, a reserve of one.
    const uint32_t start = m_dwDevicePartitionStartBlock[0], end = m_dwDevicePartitionEndBlock[0];
    for (uint32_t b = start; b < end; ++b) host->BlockEnableSet(1, b, true);
    host->BlockEnableSet(1, end, false);
    m_dwDevicePartitionLength[0] = m_dwDevicePartitionSize[0] - 1;
  }
  // The blocks without data at each partition's end, last partition first.
  const uint32_t lowest = r.no_data_out == skipmpf::SkipMapRules::NoDataOut::kEveryPartition ? 0 : 1;
  for (uint32_t p = n; p-- > lowest;) {
    const uint32_t noData = m_dwDevicePartitionSize[p] - m_dwDevicePartitionLength[p];
    m_dwPartitionNoDataBlocks[p] = noData;
    for (uint32_t i = 0; i < noData; ++i) host->BlockEnableSet(1, m_dwDevicePartitionEndBlock[p] - i, false);
  }
  if (r.outside_disabled) {
    uint32_t j = 0;
    for (uint32_t k = 0; k < m_dev_blocks; ++k) {
      if (j >= n || k < m_dwDevicePartitionStartBlock[j]) {
        host->BlockEnableSet(1, k, false);
        continue;
      }
      k = m_dwDevicePartitionEndBlock[j++];
    }
  }
  host->BlockEnableCommit();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_dwBlockMap[s]) continue;
    m_dwBlockMap[s] = static_cast<uint32_t*>(this->HostAlloc(4 * m_dev_blocks, LM_HERE));
    for (uint32_t b = 0; b < m_dev_blocks; ++b) m_dwBlockMap[s][b] = skipmpf::kUnmapped;
  }
  if (r.mark_table && m_pSpecialBBmark == nullptr) {
    m_pSpecialBBmark = static_cast<uint16_t*>(this->HostAlloc(2 * kMarkEntries, LM_HERE));
    skipmpf::MarkTableSet(m_pSpecialBBmark, kMarkEntries, m_dev_word_size, m_page_size, m_spare_size, *this);
  }
}

template <class Derived, unsigned N>
void SkipPartitionMap<Derived, N>::MapBlocks() {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint32_t* map = m_dwBlockMap[s];
    for (uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = skipmpf::kUnmapped;
    for (unsigned p = 0; p < N; ++p) m_dwPartitionBadBlocks[s][p] = 0;
    // The list is ascending as the scan reports it; a sorted copy keeps the
    // walk exact whatever order it was filled in.
    const uint32_t listed = m_bad_blk_listed[s];
    uint32_t* bad = new uint32_t[listed ? listed : 1];
    for (uint32_t i = 0; i < listed; ++i) bad[i] = m_bad_blk_list[s][i].block;
    std::sort(bad, bad + listed);
    for (uint32_t p = 0; p < m_dwNumPartitions; ++p) {
      const uint32_t start = m_dwDevicePartitionStartBlock[p], end = m_dwDevicePartitionEndBlock[p];
      const uint32_t inside = skipmpf::BadInside(bad, listed, start, end);
      m_dwPartitionBadBlocks[s][p] = inside;
      uint32_t pairFirst = 1, pairLast = 0;
      static_cast<const Derived*>(this)->PairRun(p, pairFirst, pairLast);
      skipmpf::MapRun(map, m_dev_blocks, bad, listed, start, end, start, pairFirst, pairLast);
      // Room for the partition's data: its reserve must cover the bad blocks,
      // and (pairs costing two blocks) its last data block must stay inside.
      const uint32_t length = m_dwDevicePartitionLength[p];
      bool short_of_room = inside > m_dwDevicePartitionSize[p] - length;
      if (length > 0 && map[start + length - 1] > end) short_of_room = true;
      if (short_of_room) {
        char line[100];
        std::snprintf(line, sizeof line, skipmpf::kNotEnough, int(p), int(SocketNumChange(uint32_t(s) + 1)));
        m_flashapi_p->EvtLogPost(line);
        m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1);
      }
    }
    delete[] bad;
  }
}

template <class Derived, unsigned N>
void SkipPartitionMap<Derived, N>::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode,
                                               uint8_t* bufs[4], ImagePageInfo& info) {
  static_cast<Derived*>(this)->SourcePage(blk, page, mode, bufs, info);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (Placed(s, blk)) continue;
    mode = DM_SOCKET_BUFFERS;
    bufs[s] = nullptr;
  }
}
