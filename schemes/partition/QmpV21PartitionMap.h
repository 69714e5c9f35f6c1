// The partition map of the QMP v2.1 schemes.
//
// The second generation of the QMP partition map: the job gives the number
// of partitions ("QMP Max Partitions"), numbers their parameters from 0
// ("QMP Partition %d Start/End/Length"), and may begin the image with a
// header of whole blocks that is not programmed ("QMP Data Offset", in
// device words).  With k the data offset in blocks, the data of partition i
// are the image blocks start(i) + k .. start(i) + k + length(i) - 1; per
// socket they go onto the partition's good blocks from start(i) on.  Every
// other image block is disabled for programming.  The special bad-block-mark
// table has 64 entries and one configurable mark ("BB Mark position").
//
// Writing a copy of this map
// --------------------------
//   class BBMgr_Foo : public QmpV21PartitionMap<BBMgr_Foo> {
//    public:
//     using QmpV21PartitionMap::QmpV21PartitionMap;
//     ~BBMgr_Foo() override;
//     static constexpr qmp::V21Rules kV21Rules =
//         qmp::V21Rules().Failure("Not enough blocks in partition %d on Skt%d \n");
//   };
//   // BBMgr_Foo.cpp
//   BB_SCHEME_CLASS("Foo v2.1", BBMgr_Foo, 400)
//   BBMgr_Foo::~BBMgr_Foo() { ose::dbgprintf("BBMgr_Foo: dtor\n"); }
//
// The descriptor (qmp::V21Rules) declares, in its format: a data offset
// fixed by the scheme, blocks of the offset that do not count, the bits of
// each length kept, where a 16-bit device's mark entry lies and whether only
// the active sockets are mapped; in its texts: the event-log lines of the
// values read and the wording of the "not enough blocks" line.
//
// A copy that does one step differently declares a function of the step's
// name in its class (the core calls it through the copy's type):
//   SpecialAreasRead()          after the base Initialize, before the QMP
//                               parameters (default: nothing);
//   PartitionExtraRead(i)       after partition i's three parameters
//                               (default: nothing);
//   SocketCountsClear(s)        with the socket's partition counts
//                               (default: nothing);
//   PartitionChecks(s, i, bad)  the tests of used partition i on socket s
//                               before it is mapped (default: the shortage
//                               line when its bad blocks exceed its reserve).
// A copy that maps differently overrides MapBlocks and builds from the steps
// below (MapClear, ShortageReport, PartitionAsserts, ShiftedWalk) and the
// family's helpers (qmp::SortedBadBlocks, qmp::SocketFailReport).
//
// A layout the map cannot hold is refused in Initialize with error 553: a
// data offset beyond a used partition's reserve (its last data blocks would
// fall outside its own walk), a partition count beyond the device's blocks,
// a mark position outside the spare area or the table.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bbm/BadBlockMarkTable.h"
#include "schemes/partition/BBMgr_Qualcomm.h"
#include "schemes/partition/QmpPartitionMap.h"
#include "schemes/partition/QmpUnmappedPages.h"

namespace qmp {

// Everything a copy of the v2.1 map varies, as data, in two parts: the
// format and the texts (its wording and its event-log lines).  A
// default-made descriptor is BBMgr_QualcommMPF_21's; each builder returns a
// changed copy.
struct V21Rules {
  struct Format {
    // The data offset used whatever "QMP Data Offset" says (the parameter
    // must still be given); 0 = the parameter's value.
    uint32_t fixed_data_offset = 0;
    // Blocks of the data offset that are not counted: k = offset / B - this.
    uint32_t offset_blocks_less = 0;
    // Bits of each "QMP Partition %d Length" kept.
    uint32_t length_mask = 0xFFFFFFFFu;
    // 16-bit devices: "BB Mark position" q marks entry q / 2 (true) or q.
    bool wide_mark_halved = true;
    // Only the sockets the board reports active are mapped; the others keep
    // their maps and counts.
    bool active_sockets_only = false;
  };
  struct Texts {
    // Event-log lines of the values read: "m_num_partitions = %d\n",
    // "m_data_offset = %d\n" and "QMP Partition %d Length = 0x%x\n".
    bool log_values = false;
    // The line for a partition without room (index, then socket label).
    const char* failure = kNotEnoughOnDut;
  };
  Format format;
  Texts texts;

  constexpr V21Rules FixedDataOffset(uint32_t words) const {
    V21Rules r = *this;
    r.format.fixed_data_offset = words;
    return r;
  }
  constexpr V21Rules OffsetBlocksLess(uint32_t blocks) const {
    V21Rules r = *this;
    r.format.offset_blocks_less = blocks;
    return r;
  }
  constexpr V21Rules LengthMask(uint32_t mask) const {
    V21Rules r = *this;
    r.format.length_mask = mask;
    return r;
  }
  constexpr V21Rules WideMarkAtPosition() const {
    V21Rules r = *this;
    r.format.wide_mark_halved = false;
    return r;
  }
  constexpr V21Rules ActiveSocketsOnly() const {
    V21Rules r = *this;
    r.format.active_sockets_only = true;
    return r;
  }
  constexpr V21Rules LogValues() const {
    V21Rules r = *this;
    r.texts.log_values = true;
    return r;
  }
  constexpr V21Rules Failure(const char* fmt) const {
    V21Rules r = *this;
    r.texts.failure = fmt;
    return r;
  }
  constexpr bool FailureValid() const { return IntConversions(texts.failure) == 2; }
};

// Entries of the special-mark table of the v2.1 map; the last one ends it.
constexpr uint32_t kV21MarkEntries = 64;

}  // namespace qmp

template <class Derived>
class QmpV21PartitionMap : public BBMgr_Qualcomm {
 public:
  using BBMgr_Qualcomm::BBMgr_Qualcomm;

  ~QmpV21PartitionMap() override { qmp::MapsRelease(m_flashapi_p, m_dwBlockMap, m_pSpecialBBmark); }

  void Initialize() override {
    BBMgr_Qualcomm::Initialize();
    Self().SpecialAreasRead();
    PartitionSetup();
  }

  bool BadBlocksReadNotify() override {
    const bool stop = BBMgr_Qualcomm::BadBlocksReadNotify();
    if (!stop) Self().MapBlocks();
    return stop;
  }

  using BBMgr_Qualcomm::BlockNumTranslate;
  void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) override {
    // The maps cover the device; a block beyond it would be read past them.
    if (logBlk >= m_dev_blocks || !m_dwBlockMap[0]) this->Fail(ERR_INDEX, LM_HERE, "");
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = m_dwBlockMap[s][logBlk];
  }
  uint32_t NumBlocksProgGet() override { return m_dev_blocks; }

  // The image page; a socket on which the block has no physical block gets
  // no buffer, so its page is left out rather than addressed outside the
  // device.
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override {
    BBMgr_Qualcomm::PageDataGet(blk, page, mode, bufs, info);
    if (blk < m_dev_blocks) qmp::UnmappedSocketsLeftOut(m_dwBlockMap, blk, mode, bufs);
  }

  bool HasSpecialBBmark() override { return true; }
  uint16_t* GetSpecialBBmark() override { return m_pSpecialBBmark; }

  bool IsPartitionUsed(uint32_t i) const {
    return i < m_dwNumPartitions && m_dwDevicePartitionStartBlock[i] != qmp::kUnused;
  }

  // Rebuilds the maps of the sockets from their bad-block lists.
  void MapBlocks() {
    const uint32_t sockets = Rules().format.active_sockets_only ? ::ActiveDUTMaskGet() : 0xFu;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      if (!(sockets & (1u << s))) continue;
      const std::vector<uint32_t> bad = qmp::SortedBadBlocks(*this, s);
      MapClear(s);
      for (uint32_t i = 0; i < m_dwNumPartitions; ++i) {
        if (!IsPartitionUsed(i)) continue;
        const uint32_t start = m_dwDevicePartitionStartBlock[i];
        const uint32_t end = m_dwDevicePartitionEndBlock[i];
        m_dwPartitionBadBlocks[s][i] = qmp::BadBlocksInside(bad.data(), uint32_t(bad.size()), start, end);
        Self().PartitionChecks(s, i, bad);
        PartitionAsserts(i);
        if (int32_t(start) <= int32_t(end))
          ShiftedWalk(m_dwBlockMap[s], bad, start, end, m_dwDataOffsetBlocks, false);
      }
    }
  }

  // ---- the steps a copy may redefine (see the top of this file) ----
  void SpecialAreasRead() {}
  void PartitionExtraRead(uint32_t) {}
  void SocketCountsClear(int) {}
  void PartitionChecks(int s, uint32_t i, const std::vector<uint32_t>&) {
    if (int32_t(m_dwPartitionBadBlocks[s][i]) > int32_t(Reserve(i))) ShortageReport(s, i);
  }

 protected:
  static constexpr const qmp::V21Rules& Rules() { return Derived::kV21Rules; }
  Derived& Self() { return static_cast<Derived&>(*this); }

  // Everything of Initialize after the base Initialize.
  void PartitionSetup() {
    static_assert(Derived::kV21Rules.FailureValid(),
                  "the failure line needs exactly two %d: partition index and socket label");
    const qmp::V21Rules& r = Rules();
    char msg[120];
    SFValueGetPrivate("QMP Max Partitions", &m_dwNumPartitions, LM_HERE);
    if (r.texts.log_values) Post("m_num_partitions = %d\n", int(m_dwNumPartitions));
    if (m_dwNumPartitions == 0)
      this->Fail(ERR_CONFIG, LM_HERE, "Image Error: Number of Partitions set to 0.");
    // Every partition needs a block of its own; a larger count would only
    // size the arrays from the job.
    if (m_dwNumPartitions > m_dev_blocks) {
      std::snprintf(msg, sizeof msg, "Image Error: Number of Partitions %u exceeds the %u device blocks.",
                    unsigned(m_dwNumPartitions), unsigned(m_dev_blocks));
      this->Fail(ERR_CONFIG, LM_HERE, msg);
    }
    SFValueGetPrivate("QMP Data Offset", &m_dwDataOffset, LM_HERE);
    if (r.texts.log_values) Post("m_data_offset = %d\n", int(m_dwDataOffset));
    if (r.format.fixed_data_offset != 0) m_dwDataOffset = r.format.fixed_data_offset;

    ArraysAllocate();
    DataOffsetBlocksSet();
    const uint32_t header = m_dwDataOffsetBlocks < m_dev_blocks ? m_dwDataOffsetBlocks : m_dev_blocks;
    for (uint32_t b = 0; b < header; ++b) m_flashapi_p->BlockEnableSet(1, b, false);
    PartitionTableRead();
    ReserveCheck();
    ProgramListSet();
    BlockMapsAlloc();
    SpecialMarkTableSet();
  }

  // The partition arrays and the per-socket counts, n entries each.
  void ArraysAllocate() {
    const uint32_t n = m_dwNumPartitions;
    m_dwDevicePartitionStartBlock.assign(n, qmp::kUnused);
    m_dwDevicePartitionEndBlock.assign(n, qmp::kUnused);
    m_dwDevicePartitionLength.assign(n, 0);
    m_dwDevicePartitionSize.assign(n, 0);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) m_dwPartitionBadBlocks[s].assign(n, 0);
  }

  // One image block B = (main + spare words) x pages; the offset must be
  // whole blocks.
  void DataOffsetBlocksSet() {
    const uint32_t unit = (m_page_size + m_spare_size) * m_pages_per_blk;
    if (unit == 0 || m_dwDataOffset % unit != 0)
      this->Fail(ERR_CONFIG, LM_HERE, "This algorithm only supports data beginning at a block offset.");
    const uint32_t blocks = m_dwDataOffset / unit;
    if (blocks < Rules().format.offset_blocks_less)
      this->Fail(ERR_CONFIG, LM_HERE, "This algorithm needs a data offset of at least one block.");
    m_dwDataOffsetBlocks = blocks - Rules().format.offset_blocks_less;
  }

  void PartitionTableRead() {
    const qmp::V21Rules& r = Rules();
    char name[64];
    for (uint32_t i = 0; i < m_dwNumPartitions; ++i) {
      qmp::NameFormat(name, sizeof name, "QMP Partition %d Start", int(i));
      SFValueGetPrivate(name, &m_dwDevicePartitionStartBlock[i], LM_HERE);
      qmp::NameFormat(name, sizeof name, "QMP Partition %d End", int(i));
      SFValueGetPrivate(name, &m_dwDevicePartitionEndBlock[i], LM_HERE);
      qmp::NameFormat(name, sizeof name, "QMP Partition %d Length", int(i));
      SFValueGetPrivate(name, &m_dwDevicePartitionLength[i], LM_HERE);
      m_dwDevicePartitionLength[i] &= r.format.length_mask;
      if (r.texts.log_values) {
        char line[64];
        std::snprintf(line, sizeof line, "QMP Partition %d Length = 0x%x\n", int(i),
                      unsigned(m_dwDevicePartitionLength[i]));
        m_flashapi_p->EvtLogPost(line);
      }
      Self().PartitionExtraRead(i);
      const uint32_t end = m_dwDevicePartitionEndBlock[i];
      m_dwDevicePartitionSize[i] = end - m_dwDevicePartitionStartBlock[i] + 1;
      if (end != qmp::kUnused && end >= m_dev_blocks)
        this->Fail(ERR_CONFIG, LM_HERE, "Partition End Address exceeds device size.");
    }
  }

  // size - length of partition i, the blocks it has for bad ones.
  uint32_t Reserve(uint32_t i) const { return m_dwDevicePartitionSize[i] - m_dwDevicePartitionLength[i]; }

  // The walk of a partition places its data from its start on only while
  // the data offset fits in its reserve (size - length); beyond it the last
  // data blocks would be left unmapped or laid over the next partition's
  // blocks.
  void ReserveCheck() {
    for (uint32_t i = 0; i < m_dwNumPartitions; ++i) {
      if (!IsPartitionUsed(i)) continue;
      const int64_t size =
          int64_t(m_dwDevicePartitionEndBlock[i]) - int64_t(m_dwDevicePartitionStartBlock[i]) + 1;
      const int64_t length = m_dwDevicePartitionLength[i];
      if (int64_t(m_dwDataOffsetBlocks) <= size - length) continue;
      char msg[140];
      std::snprintf(msg, sizeof msg,
                    "Partition %u: %lld data blocks and a data offset of %u blocks do not fit in "
                    "its %lld blocks.",
                    unsigned(i), static_cast<long long>(length), unsigned(m_dwDataOffsetBlocks),
                    static_cast<long long>(size));
      this->Fail(ERR_CONFIG, LM_HERE, msg);
    }
  }

  // Every image block outside all data ranges (and the header) is disabled;
  // the data blocks keep the host's setting.  One commit.
  void ProgramListSet() {
    const uint32_t dev = m_dev_blocks, k = m_dwDataOffsetBlocks;
    std::vector<uint8_t> data(dev, 0);
    for (uint32_t i = 0; i < m_dwNumPartitions; ++i) {
      if (!IsPartitionUsed(i)) continue;
      const int64_t first = int64_t(int32_t(m_dwDevicePartitionStartBlock[i])) + k;
      const int64_t last = first + int64_t(m_dwDevicePartitionLength[i]) - 1;
      for (int64_t b = first < 0 ? 0 : first; b <= last && b < int64_t(dev); ++b) data[b] = 1;
    }
    for (uint32_t b = 0; b < dev; ++b)
      if (b < k || !data[b]) m_flashapi_p->BlockEnableSet(1, b, false);
    m_flashapi_p->BlockEnableCommit();
  }

  // Allocates each missing map from the host, every entry unmapped.
  void BlockMapsAlloc() {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      if (m_dwBlockMap[s]) continue;
      m_dwBlockMap[s] = static_cast<uint32_t*>(this->HostAlloc(4 * m_dev_blocks, LM_HERE));
      for (uint32_t b = 0; b < m_dev_blocks; ++b) m_dwBlockMap[s][b] = qmp::kUnmapped;
    }
  }

  // The 64-entry table, built once: the device's mark position d (spare
  // unit 5 on an 8-bit device with 512-byte pages, else 0) and the job's
  // "BB Mark position" q (d when not given).
  void SpecialMarkTableSet() {
    if (m_pSpecialBBmark) return;
    if (m_dev_word_size != 1 && m_dev_word_size != 2)
      this->Fail(ERR_CONFIG, LM_HERE, "device data width specified niether 16 nor 8!?");
    const bool narrow = m_dev_word_size == 1;
    const uint32_t d = narrow && m_page_size == 512 ? 5 : 0;
    uint32_t q = d;
    if (!m_flashapi_p->SFValueGet("BB Mark position", &q)) q = d;
    const uint32_t entry = !narrow && Rules().format.wide_mark_halved ? q / 2 : q;
    // The mark must name a spare unit and leave the end code in place.
    if (entry >= qmp::kV21MarkEntries - 1 || entry >= m_spare_size) {
      char msg[120];
      std::snprintf(msg, sizeof msg,
                    "BB Mark position %u is outside the spare area (%u units) or the mark table.",
                    unsigned(q), unsigned(m_spare_size));
      this->Fail(ERR_CONFIG, LM_HERE, msg);
    }
    m_pSpecialBBmark = static_cast<uint16_t*>(this->HostAlloc(2 * qmp::kV21MarkEntries, LM_HERE));
    for (uint32_t e = 0; e < qmp::kV21MarkEntries; ++e) m_pSpecialBBmark[e] = SPECIAL_BBMARK_NONE;
    m_pSpecialBBmark[qmp::kV21MarkEntries - 1] = SPECIAL_BBMARK_END;
    const uint16_t code = narrow ? SPECIAL_BBMARK_LOW_AND : SPECIAL_BBMARK_WORD_AND;
    m_pSpecialBBmark[d] = code;
    m_pSpecialBBmark[entry] = code;
  }

  // ---- steps of MapBlocks ----

  // Socket s's map all unmapped and its counts cleared.
  void MapClear(int s) {
    if (!m_dwBlockMap[s]) BlockMapsAlloc();
    for (uint32_t b = 0; b < m_dev_blocks; ++b) m_dwBlockMap[s][b] = qmp::kUnmapped;
    for (uint32_t& c : m_dwPartitionBadBlocks[s]) c = 0;
    Self().SocketCountsClear(s);
  }

  // The descriptor's line for partition i and socket s, and the socket
  // failed.
  void ShortageReport(int s, uint32_t i) { qmp::ShortageReport(m_flashapi_p, Rules().texts.failure, i, s); }

  void PartitionAsserts(uint32_t i) {
    if (m_dwDevicePartitionEndBlock[i] >= m_dev_blocks)
      this->AssertFail(LM_HERE, "assert failed: endPart<m_dev_blocks");
    if (int32_t(m_dwDevicePartitionStartBlock[i]) < 0)
      this->AssertFail(LM_HERE, "assert failed: logBlock>=0");
  }

  // Maps logical blocks start..end onto the physical blocks start - k,
  // start - k + 1, ..: the first k of them (the image header's place,
  // carrying no data) take the blocks below start as they come, and logical
  // block start + k + j the j-th good block from start on.  With
  // skipBelowStart the listed blocks below start are stepped over as well.
  // Blocks that would lie below block 0 stay unmapped.
  void ShiftedWalk(uint32_t* map, const std::vector<uint32_t>& bad, uint32_t start, uint32_t end, uint32_t k,
                   bool skipBelowStart) {
    const uint32_t span = end - start;  // start <= end < m_dev_blocks
    const uint32_t* list = bad.data();
    const uint32_t n = uint32_t(bad.size());
    if (skipBelowStart) {
      // Logical blocks below k have nothing below block 0 to take.
      const uint32_t firstLog = start >= k ? start : k;
      for (uint32_t l = start; l < firstLog && l <= end; ++l) map[l] = qmp::kUnmapped;
      if (firstLog <= end)
        qmp::PartitionWalk(map + k, m_dev_blocks - k, list, n, firstLog - k, end - k, true);
      return;
    }
    for (uint32_t j = 0; j < k && j <= span; ++j)
      map[start + j] = start + j >= k ? start + j - k : qmp::kUnmapped;
    if (k <= span) qmp::PartitionWalk(map + k, m_dev_blocks - k, list, n, start, end - k, true);
  }

  // ---- services ----

  void Post(const char* fmt, int value) {
    char line[64];
    std::snprintf(line, sizeof line, fmt, value);
    m_flashapi_p->EvtLogPost(line);
  }

 public:
  // The family's members, in the family's order (arrays of n entries).
  std::vector<uint32_t> m_dwDevicePartitionStartBlock;
  std::vector<uint32_t> m_dwDevicePartitionEndBlock;
  std::vector<uint32_t> m_dwDevicePartitionLength;
  std::vector<uint32_t> m_dwDevicePartitionSize;
  std::vector<uint32_t> m_dwPartitionBadBlocks[MAX_SOCKET_NUM];
  uint16_t* m_pSpecialBBmark = nullptr;
  uint32_t* m_dwBlockMap[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
  uint32_t m_dwNumPartitions = 0;
  uint32_t m_dwDataOffset = 0;
  uint32_t m_dwDataOffsetBlocks = 0;
};
