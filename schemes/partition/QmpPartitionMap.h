// The partition map shared by the multiple-partition schemes.
//
// The job gives up to N partitions by start block, end block and number of
// image blocks.  Inside each partition the image blocks are laid, per socket,
// onto the partition's good blocks in order; the partition's blocks without
// image data are left unprogrammed; a socket whose bad blocks leave no room
// for a partition's data is reported to the host and mapped all the same.
//
// `QmpPartitionMap<Base, N>` carries the members every copy of the map
// declares (the names the family uses: m_dwDevicePartitionStartBlock, ...,
// m_dwBlockMap) and the steps of its Initialize and MapBlocks.  A scheme is a
// short class on top of it: its Initialize calls the steps it needs in its own
// order, its MapBlocks calls PartitionMapsBuild with its rules, and its
// destructor prints its own line (the maps and the table are released here).
//
// What a copy may vary, and where it says so:
//   - its base class (Base: BBMgr_Qualcomm for most, BBMgr_Skip for some) and
//     its partition count (N: 16, 28, 256);
//   - its parameter names: fixed texts pointed to by the three name arrays
//     (PartitionNamesPoint, the "QMP Partition %d ..." names by default) or
//     names formatted from a prefix just before each read, with a first
//     number of 1 or 0 (PartitionTableReadFormatted);
//   - the end-bound rule of the read (QmpEndRule: an end equal to the device
//     size refused or let through);
//   - stricter checks of its own before the layout check (the generic
//     scheme's start and length tests, for one);
//   - the layout check (PartitionLayoutCheck): partitions used from the
//     first on, in ascending order, not overlapping, each inside the device
//     and its length inside its size.  Every scheme built here runs it
//     before it touches the program list, since the gap arithmetic below
//     wraps on any other table; a copy that must let such a table through
//     leaves it out and then cannot use NoDataBlocksDisable;
//   - the program-list policy: the gaps without data disabled partition by
//     partition with or without a commit after each and with or without the
//     tail after the last slot (NoDataBlocksDisable), or everything disabled
//     and only the data enabled with one commit (DataBlocksEnableOnly);
//   - the special bad-block-mark table: the template's rules on a table of a
//     length the copy chooses (SpecialMarkTableBuild), a fixed table
//     (SpecialMarkTableFixed), or none; and the copy's own HasSpecialBBmark;
//   - the map rules (QmpMapRules): the wording of the "not enough blocks"
//     line (each copy keeps its own socket word), whether unmapped logical
//     blocks are 0xFFFFFFFF or themselves, whether the blocks that bad blocks
//     push beyond a partition's end are still mapped, and a boundary from
//     which partitions are never failed.
// Messages that all copies share ("Missing parameter: %s", "Partition End
// Address exceeds device size.", "Malloc is not successful.", the two
// assertion texts) are fixed here.
//
// What a copy adds on top rather than through a knob: a table partition
// mapped from its end, valid page counts or unmapped blocks left out in its
// own PageDataGet (reading m_dwBlockMap), event-log printouts of the maps,
// and its destructor line.  A partition count read from the job, with the
// partition arrays on the heap, is not served by this class: such a copy
// keeps its own arrays and its own walk.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bbm/BadBlockMgr.h"
#include "bbm/BadBlockMarkTable.h"

namespace qmp {

constexpr uint32_t kUnused = 0xFFFFFFFFu;    // start of a partition not used
constexpr uint32_t kUnmapped = 0xFFFFFFFFu;  // map entry of a block without data

// The QMP parameter names, entry p naming partition p + 1.
extern const char* const kStartNames[16];
extern const char* const kEndNames[16];
extern const char* const kLengthNames[16];

enum class QmpEndRule {
  kBelowDevice,  // an end at or beyond the device size is refused
  kUpToDevice,   // an end equal to the device size passes the read
};

struct QmpMapRules {
  // Event-log line for a partition without room: partition index (0-based)
  // and socket label.
  const char* not_enough_fmt;
  // Entries of logical blocks outside every partition: false 0xFFFFFFFF,
  // true the block itself.
  bool identity_fill = false;
  // Logical blocks that bad blocks push beyond the partition's end: mapped
  // beyond it (true) or left unmapped (false).
  bool map_past_end = true;
  // Partitions starting at or beyond this block are never reported.
  uint32_t fail_from_block = 0xFFFFFFFFu;
};

// Builds the special-mark table by the family's rules on a table of n
// entries: entry n - 1 ends it, the device's mark position(s) and the job's
// optional "Special BB Mark Valid", "Bad Block Marker Offset" and "Bad Block
// Mark Masks".  `table` holds n entries.
void SpecialMarkEntriesSet(uint16_t* table, uint32_t n, uint32_t wordSize, uint32_t pageWords,
                           uint32_t spareUnits, FlashProgAPI* host, const char* file);

}  // namespace qmp

template <class Base, unsigned N>
class QmpPartitionMap : public Base {
 public:
  static constexpr unsigned kPartitions = N;

  QmpPartitionMap(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                  uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                  FlashProgAPI* flashapi_p, uint8_t dev_width_bits, uint32_t die_area_beg,
                  uint32_t die_img_beg, uint32_t die_area_end, uint32_t die_img_end,
                  uint32_t dev_avail_bytes, uint32_t bb_mark_offset, const char* file)
      : Base(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
             flashapi_p, dev_width_bits, die_area_beg, die_img_beg, die_area_end, die_img_end,
             dev_avail_bytes, bb_mark_offset),
        m_pSpecialBBmark(nullptr),
        m_qmp_file(file) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) m_dwBlockMap[s] = nullptr;
    for (unsigned p = 0; p < N; ++p) {
      m_dwDevicePartitionStartBlock[p] = qmp::kUnused;
      m_dwDevicePartitionEndBlock[p] = qmp::kUnused;
      m_dwDevicePartitionLength[p] = 0;
      m_dwDevicePartitionSize[p] = 0;
      m_dwPartitionNoDataBlocks[p] = 0;
      m_pszPartitionLengthName[p] = nullptr;
      m_pszPartitionStartName[p] = nullptr;
      m_pszPartitionEndName[p] = nullptr;
      for (int s = 0; s < MAX_SOCKET_NUM; ++s) m_dwPartitionBadBlocks[s][p] = 0;
    }
  }

  ~QmpPartitionMap() override {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      if (m_dwBlockMap[s]) this->m_flashapi_p->MemFree(m_dwBlockMap[s]);
      m_dwBlockMap[s] = nullptr;
    }
    if (m_pSpecialBBmark) this->m_flashapi_p->MemFree(m_pSpecialBBmark);
    m_pSpecialBBmark = nullptr;
  }

  void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) override {
    // The maps cover the device; a block beyond it would be read past them.
    if (logBlk >= this->m_dev_blocks || !m_dwBlockMap[0])
      QmpError(ERR_INDEX, __LINE__, nullptr);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = m_dwBlockMap[s][logBlk];
  }
  uint32_t NumBlocksProgGet() override { return this->m_dev_blocks; }
  uint16_t* GetSpecialBBmark() override { return m_pSpecialBBmark; }

  bool IsPartitionUsed(uint32_t p) { return m_dwDevicePartitionStartBlock[p] != qmp::kUnused; }

 protected:
  // ---- steps of Initialize ----

  // Points the name arrays at fixed texts (entry p names partition p + 1).
  void PartitionNamesPoint(const char* const start[], const char* const end[],
                           const char* const length[]) {
    for (unsigned p = 0; p < N; ++p) {
      m_pszPartitionStartName[p] = start[p];
      m_pszPartitionEndName[p] = end[p];
      m_pszPartitionLengthName[p] = length[p];
    }
  }

  // Reads start, end and length of every partition through the name arrays
  // (all mandatory) and sets the sizes.
  void PartitionTableRead(qmp::QmpEndRule rule) {
    for (unsigned p = 0; p < N; ++p)
      PartitionRead(p, m_pszPartitionStartName[p], m_pszPartitionEndName[p],
                    m_pszPartitionLengthName[p], rule);
  }

  // The same with names formatted from printf formats holding one %d, the
  // partition's number being p + firstNumber.
  void PartitionTableReadFormatted(const char* startFmt, const char* endFmt,
                                   const char* lengthFmt, int firstNumber,
                                   qmp::QmpEndRule rule) {
    char start[64], end[64], length[64];
    for (unsigned p = 0; p < N; ++p) {
      std::snprintf(start, sizeof start, startFmt, int(p) + firstNumber);
      std::snprintf(end, sizeof end, endFmt, int(p) + firstNumber);
      std::snprintf(length, sizeof length, lengthFmt, int(p) + firstNumber);
      PartitionRead(p, start, end, length, rule);
    }
  }

  // Refuses a table whose arithmetic would not fit: a used partition after an
  // unused one, a used partition without an end inside the device, an end
  // below the start, a length beyond the partition's size, a start at or
  // below the end of the partition before it.  Messages name the partition
  // by its number (p + firstNumber).  Runs before the program list is
  // touched.
  void PartitionLayoutCheck(int firstNumber = 1) {
    char msg[120];
    const uint32_t dev = this->m_dev_blocks;
    for (unsigned p = 0; p < N; ++p) {
      if (!IsPartitionUsed(p)) continue;
      const int num = int(p) + firstNumber;
      const uint32_t start = m_dwDevicePartitionStartBlock[p];
      const uint32_t end = m_dwDevicePartitionEndBlock[p];
      const uint32_t length = m_dwDevicePartitionLength[p];
      if (p > 0 && !IsPartitionUsed(p - 1)) {
        std::snprintf(msg, sizeof msg, "Partition %d is used after unused partition %d.", num,
                      num - 1);
        QmpError(ERR_CONFIG, __LINE__, msg);
      }
      if (end >= dev) {
        std::snprintf(msg, sizeof msg, "Partition %d ends beyond the device (end %u, %u blocks).",
                      num, unsigned(end), unsigned(dev));
        QmpError(ERR_CONFIG, __LINE__, msg);
      }
      if (start > end) {
        std::snprintf(msg, sizeof msg, "Partition %d starts after its end (start %u, end %u).",
                      num, unsigned(start), unsigned(end));
        QmpError(ERR_CONFIG, __LINE__, msg);
      }
      if (length > end - start + 1) {
        std::snprintf(msg, sizeof msg,
                      "Partition %d length %u exceeds its %u blocks.", num, unsigned(length),
                      unsigned(end - start + 1));
        QmpError(ERR_CONFIG, __LINE__, msg);
      }
      if (p > 0 && start <= m_dwDevicePartitionEndBlock[p - 1]) {
        std::snprintf(msg, sizeof msg,
                      "Partition %d overlaps or precedes partition %d (start %u, end before %u).",
                      num, num - 1, unsigned(start), unsigned(m_dwDevicePartitionEndBlock[p - 1]));
        QmpError(ERR_CONFIG, __LINE__, msg);
      }
    }
  }

  // The number of blocks before partition p without image data, or, for the
  // first partition not used after a used one, up to the device end.
  uint32_t NoDataCount(unsigned p) const {
    const bool used = m_dwDevicePartitionStartBlock[p] != qmp::kUnused;
    const bool prevUsed = p > 0 && m_dwDevicePartitionStartBlock[p - 1] != qmp::kUnused;
    const uint32_t prevDataEnd =
        p > 0 ? m_dwDevicePartitionStartBlock[p - 1] + m_dwDevicePartitionLength[p - 1] : 0;
    if (used) return p == 0 ? m_dwDevicePartitionStartBlock[0]
                            : m_dwDevicePartitionStartBlock[p] - prevDataEnd;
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
      m_dwBlockMap[s] = static_cast<uint32_t*>(HostAlloc(4 * this->m_dev_blocks));
      for (uint32_t b = 0; b < this->m_dev_blocks; ++b) m_dwBlockMap[s][b] = qmp::kUnmapped;
    }
  }

  // The template's table (`qmp::SpecialMarkEntriesSet`) of n entries, built
  // once: a table that exists already stays.
  void SpecialMarkTableBuild(uint32_t n) {
    if (m_pSpecialBBmark) return;
    m_pSpecialBBmark = static_cast<uint16_t*>(HostAlloc(2 * (n ? n : 1)));
    qmp::SpecialMarkEntriesSet(m_pSpecialBBmark, n, this->m_dev_word_size, this->m_page_size,
                               this->m_spare_size, this->m_flashapi_p, m_qmp_file);
  }

  // A fixed table of `n` entries allocated from the host, all
  // SPECIAL_BBMARK_NONE but the `count` marks given, `mark` at each; the
  // end code at `endAt`.  Built once.
  void SpecialMarkTableFixed(uint32_t n, const uint32_t* marks, int count, uint16_t mark,
                             uint32_t endAt) {
    if (m_pSpecialBBmark) return;
    m_pSpecialBBmark = static_cast<uint16_t*>(HostAlloc(2 * n));
    for (uint32_t i = 0; i < n; ++i) m_pSpecialBBmark[i] = SPECIAL_BBMARK_NONE;
    for (int i = 0; i < count; ++i) m_pSpecialBBmark[marks[i]] = mark;
    m_pSpecialBBmark[endAt] = SPECIAL_BBMARK_END;
  }

  // ---- MapBlocks ----

  // Rebuilds the four maps from the sockets' bad-block lists.
  void PartitionMapsBuild(const qmp::QmpMapRules& rules) {
    const uint32_t dev = this->m_dev_blocks;
    BlockMapsAlloc();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      uint32_t* map = m_dwBlockMap[s];
      for (uint32_t b = 0; b < dev; ++b) map[b] = rules.identity_fill ? b : qmp::kUnmapped;
      for (unsigned p = 0; p < N; ++p) m_dwPartitionBadBlocks[s][p] = 0;
      const uint32_t listed = this->m_bad_blk_listed[s];
      // The walk steps over every listed block; a sorted copy keeps it exact
      // whatever order the list was filled in.
      std::vector<uint32_t> bad(listed);
      for (uint32_t i = 0; i < listed; ++i) bad[i] = this->m_bad_blk_list[s][i].block;
      std::sort(bad.begin(), bad.end());
      for (unsigned p = 0; p < N; ++p) {
        if (!IsPartitionUsed(p)) continue;
        const uint32_t start = m_dwDevicePartitionStartBlock[p];
        const uint32_t end = m_dwDevicePartitionEndBlock[p];
        uint32_t inside = 0;
        for (uint32_t i = 0; i < listed; ++i)
          if (bad[i] >= start && bad[i] <= end) ++inside;
        m_dwPartitionBadBlocks[s][p] = inside;
        if (inside > m_dwDevicePartitionSize[p] - m_dwDevicePartitionLength[p] &&
            start < rules.fail_from_block) {
          char line[100];
          std::snprintf(line, sizeof line, rules.not_enough_fmt, int(p),
                        int(BadBlockMgr::SocketNumChange(s + 1)));
          this->m_flashapi_p->EvtLogPost(line);
          this->m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0,
                                               1);
        }
        if (end >= dev) QmpAssertFail(__LINE__, "assert failed: endPart<m_dev_blocks");
        if (int32_t(start) < 0) QmpAssertFail(__LINE__, "assert failed: logBlock>=0");
        if (int32_t(start) > int32_t(end)) continue;
        uint32_t i = 0, phys = start;
        for (uint32_t log = start; log <= end; ++log, ++phys) {
          while (i < listed && bad[i] < phys) ++i;
          while (i < listed && bad[i] == phys) {
            ++phys;
            ++i;
            while (i < listed && bad[i] < phys) ++i;
          }
          if (rules.map_past_end || phys <= end) map[log] = phys;
        }
      }
    }
  }

  // ---- services ----

  void* HostAlloc(uint32_t bytes) {
    void* p = this->m_flashapi_p->MemAlloc(bytes);
    if (!p) QmpError(ERR_CONFIG, __LINE__, "Malloc is not successful.");
    return p;
  }

  [[noreturn]] void QmpError(uint32_t code, int line, const char* msg) {
    this->m_flashapi_p->ExceptionThrow(code, uint16_t(line), m_qmp_file, msg ? msg : "");
    std::abort();  // a host's ExceptionThrow never returns
  }

  // Assertions go through the board layer's error entry; should it return
  // (no host registered there), the scheme's own host stops the operation.
  [[noreturn]] void QmpAssertFail(int line, const char* msg) {
    ExcErrorMsg(ERR_ASSERT, line, m_qmp_file, msg);
    QmpError(ERR_ASSERT, line, msg);
  }

  // The family's members, in the family's order.
  uint32_t m_dwDevicePartitionStartBlock[N];
  uint32_t m_dwDevicePartitionEndBlock[N];
  uint32_t m_dwDevicePartitionLength[N];
  uint32_t m_dwDevicePartitionSize[N];
  uint32_t m_dwPartitionBadBlocks[MAX_SOCKET_NUM][N];
  uint16_t* m_pSpecialBBmark;
  uint32_t m_dwPartitionNoDataBlocks[N];
  uint32_t* m_dwBlockMap[MAX_SOCKET_NUM];
  const char* m_pszPartitionLengthName[N];
  const char* m_pszPartitionStartName[N];
  const char* m_pszPartitionEndName[N];

  const char* m_qmp_file;  // source file named in this scheme's errors

 private:
  void PartitionRead(unsigned p, const char* startName, const char* endName,
                     const char* lengthName, qmp::QmpEndRule rule) {
    this->SFValueGetPrivate(startName, &m_dwDevicePartitionStartBlock[p], __LINE__, m_qmp_file);
    this->SFValueGetPrivate(endName, &m_dwDevicePartitionEndBlock[p], __LINE__, m_qmp_file);
    this->SFValueGetPrivate(lengthName, &m_dwDevicePartitionLength[p], __LINE__, m_qmp_file);
    const uint32_t end = m_dwDevicePartitionEndBlock[p];
    m_dwDevicePartitionSize[p] = end - m_dwDevicePartitionStartBlock[p] + 1;
    const bool beyond = rule == qmp::QmpEndRule::kBelowDevice ? end >= this->m_dev_blocks
                                                               : end > this->m_dev_blocks;
    if (end != qmp::kUnused && beyond)
      QmpError(ERR_CONFIG, __LINE__, "Partition End Address exceeds device size.");
  }
};
