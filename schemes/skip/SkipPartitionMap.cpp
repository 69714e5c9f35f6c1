#include "schemes/skip/SkipPartitionMap.h"

#include "schemes/partition/QmpPartitionMap.h"

namespace skipmpf {

#define SMP_NAMES(kind)                                                                                     \
  {                                                                                                         \
    "SMP Partition 1 " kind, "SMP Partition 2 " kind, "SMP Partition 3 " kind, "SMP Partition 4 " kind,     \
        "SMP Partition 5 " kind, "SMP Partition 6 " kind, "SMP Partition 7 " kind, "SMP Partition 8 " kind, \
        "SMP Partition 9 " kind, "SMP Partition 10 " kind, "SMP Partition 11 " kind,                        \
        "SMP Partition 12 " kind, "SMP Partition 13 " kind, "SMP Partition 14 " kind,                       \
        "SMP Partition 15 " kind, "SMP Partition 16 " kind, "SMP Partition 17 " kind,                       \
        "SMP Partition 18 " kind, "SMP Partition 19 " kind, "SMP Partition 20 " kind,                       \
        "SMP Partition 21 " kind, "SMP Partition 22 " kind, "SMP Partition 23 " kind,                       \
        "SMP Partition 24 " kind, "SMP Partition 25 " kind, "SMP Partition 26 " kind,                       \
        "SMP Partition 27 " kind, "SMP Partition 28 " kind                                                  \
  }

const char* const kStartNames[kMaxPartitions] = SMP_NAMES("Start");
const char* const kEndNames[kMaxPartitions] = SMP_NAMES("End");
const char* const kLengthNames[kMaxPartitions] = SMP_NAMES("Length");

#undef SMP_NAMES

void NamesPoint(const char* start[], const char* end[], const char* length[], uint32_t n) {
  for (uint32_t p = 0; p < n && p < kMaxPartitions; ++p) {
    start[p] = kStartNames[p];
    end[p] = kEndNames[p];
    length[p] = kLengthNames[p];
  }
}

uint32_t PartitionTableRead(BadBlockMgr& m, const PartitionArrays& t, Units units, uint32_t unitsPerBlock,
                            DataLength length) {
  char msg[160];
  uint32_t n = 0;
  m.SFValueGetPrivate(kNumberName, &n, LM_HERE);
  if (n > t.capacity) {
    std::snprintf(msg, sizeof msg, "SMP Partition Number %u exceeds the %u partitions of this scheme.",
                  unsigned(n), unsigned(t.capacity));
    m.Fail(ERR_CONFIG, LM_HERE, msg);
  }
  const uint32_t unit = unitsPerBlock ? unitsPerBlock : 1;
  for (uint32_t p = 0; p < n; ++p) {
    uint32_t start = 0, end = 0, length = 0;
    m.SFValueGetPrivate(kStartNames[p], &start, LM_HERE);
    m.SFValueGetPrivate(kEndNames[p], &end, LM_HERE);
    m.SFValueGetPrivate(kLengthNames[p], &length, LM_HERE);
    t.start[p] = start / unit;
    // A byte end names the partition's last byte; 0xFFFFFFFF stays "no end".
    t.end[p] = units == Units::kPages ? end / unit
               : end == 0xFFFFFFFFu   ? 0xFFFFFFFFu
                                      : uint32_t((uint64_t(end) + 1) / unit) - 1;
    t.length[p] = uint32_t((uint64_t(length) + unit - 1) / unit);
    t.size[p] = t.end[p] - t.start[p] + 1;
    if (t.end[p] >= m.m_dev_blocks && !(units == Units::kBytes && t.end[p] == 0xFFFFFFFFu))
      m.Fail(ERR_CONFIG, LM_HERE, "Partition End Address exceeds device size.");
  }
  // The program list and the maps are built partition after partition from
  // these rows: each must be a run inside the device, after the one before.
  for (uint32_t p = 0; p < n; ++p) {
    const uint32_t start = t.start[p], end = t.end[p];
    const char* what = nullptr;
    if (end >= m.m_dev_blocks)
      what = "has no end inside the device";
    else if (start > end)
      what = "starts after its end";
    else if (length == DataLength::kInside && t.length[p] > t.size[p])
      what = "holds more data blocks than it has blocks";
    else if (p > 0 && start <= t.end[p - 1])
      what = "overlaps or precedes the partition before it";
    if (what == nullptr) continue;
    std::snprintf(msg, sizeof msg, "SMP Partition %u %s (start %u, end %u, length %u blocks).",
                  unsigned(p + 1), what, unsigned(start), unsigned(end), unsigned(t.length[p]));
    m.Fail(ERR_CONFIG, LM_HERE, msg);
  }
  return n;
}

uint32_t BadInside(const uint32_t* bad, uint32_t n, uint32_t start, uint32_t end) {
  return qmp::BadBlocksInside(bad, n, start, end);
}

void MapRun(uint32_t* map, uint32_t devBlocks, const uint32_t* bad, uint32_t n, uint32_t logStart,
            uint32_t logEnd, uint32_t physStart, uint32_t pairStart, uint32_t pairEnd) {
  uint32_t i = 0;
  uint64_t phys = physStart;
  auto passBelow = [&](uint64_t b) {
    while (i < n && bad[i] < b) ++i;
  };
  auto put = [&](uint64_t log, uint64_t at) {
    if (log < devBlocks) map[log] = at > 0xFFFFFFFFu ? kUnmapped : uint32_t(at);
  };
  for (uint64_t log = logStart; log <= logEnd && log < devBlocks;) {
    passBelow(phys);
    if (log >= pairStart && log + 1 <= pairEnd) {
      // A pair needs two good blocks side by side.
      while (i < n && (bad[i] == phys || bad[i] == phys + 1)) {
        phys += 2;
        passBelow(phys);
      }
      put(log, phys);
      put(log + 1, phys + 1);
      log += 2;
      phys += 2;
      continue;
    }
    while (i < n && bad[i] == phys) {
      ++phys;
      ++i;
      passBelow(phys);
    }
    put(log, phys);
    ++log;
    ++phys;
  }
}

void MarkTableSet(uint16_t* table, uint32_t n, uint32_t wordSize, uint32_t pageWords, uint32_t spareUnits,
                  const BadBlockMgr& scheme) {
  qmp::SpecialMarkEntriesSet(table, n, wordSize, pageWords, spareUnits, scheme);
}

}  // namespace skipmpf
