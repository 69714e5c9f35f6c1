#include "schemes/partition/QmpPartitionMap.h"

#include <algorithm>
#include <cstdio>

namespace qmp {

#define QMP_NAMES(kind)                                                                   \
  {                                                                                       \
    "QMP Partition 1 " kind, "QMP Partition 2 " kind, "QMP Partition 3 " kind,            \
        "QMP Partition 4 " kind, "QMP Partition 5 " kind, "QMP Partition 6 " kind,        \
        "QMP Partition 7 " kind, "QMP Partition 8 " kind, "QMP Partition 9 " kind,        \
        "QMP Partition 10 " kind, "QMP Partition 11 " kind, "QMP Partition 12 " kind,     \
        "QMP Partition 13 " kind, "QMP Partition 14 " kind, "QMP Partition 15 " kind,     \
        "QMP Partition 16 " kind                                                          \
  }

const char* const kStartNames[16] = QMP_NAMES("Start");
const char* const kEndNames[16] = QMP_NAMES("End");
const char* const kLengthNames[16] = QMP_NAMES("Length");

#undef QMP_NAMES

namespace {

uint32_t OptionalFeature(FlashProgAPI* host, const char* name) {
  uint32_t v = 0;
  if (!host->SFValueGet(name, &v)) v = 0;
  return v;
}

}  // namespace

void SpecialMarkEntriesSet(uint16_t* table, uint32_t n, uint32_t wordSize, uint32_t pageWords,
                           uint32_t spareUnits, FlashProgAPI* host, const char* file) {
  if (wordSize != 1 && wordSize != 2)
    host->ExceptionThrow(ERR_CONFIG, __LINE__, file,
                         "device data width specified niether 16 nor 8!?");
  // The device's own mark positions: spare unit 0, and unit 5 on small pages.
  const bool smallPage = wordSize == 1 ? pageWords == 512 : pageWords == 256;
  const uint32_t lastMark = smallPage ? 5 : 0;
  if (n < lastMark + 2) {
    char msg[100];
    std::snprintf(msg, sizeof msg, "Special BB mark table of %u entries has no room for unit %u.",
                  unsigned(n), unsigned(lastMark));
    host->ExceptionThrow(ERR_CONFIG, __LINE__, file, msg);
  }
  for (uint32_t i = 0; i < n; ++i) table[i] = SPECIAL_BBMARK_NONE;
  table[n - 1] = SPECIAL_BBMARK_END;

  const uint32_t valid = OptionalFeature(host, "Special BB Mark Valid");
  const uint32_t offset = OptionalFeature(host, "Bad Block Marker Offset");
  const uint32_t masks = OptionalFeature(host, "Bad Block Mark Masks");
  // A mark must name a spare unit and must leave the end code in place.
  if (valid && (offset >= n - 1 || offset >= spareUnits)) {
    char msg[100];
    std::snprintf(msg, sizeof msg,
                  "Bad Block Marker Offset %u is outside the spare area (%u units, %u entries).",
                  unsigned(offset), unsigned(spareUnits), unsigned(n));
    host->ExceptionThrow(ERR_CONFIG, __LINE__, file, msg);
  }

  if (wordSize == 1) {
    table[0] = SPECIAL_BBMARK_LOW_AND;
    if (smallPage) table[5] = SPECIAL_BBMARK_LOW_AND;
    if (valid) table[offset] = SPECIAL_BBMARK_LOW_AND;
    return;
  }
  table[0] = SPECIAL_BBMARK_WORD_AND;
  if (smallPage) table[5] = SPECIAL_BBMARK_WORD_AND;
  if (!valid) return;
  table[offset] = SPECIAL_BBMARK_WORD_AND;
  if (masks == 1 || masks == 2) {
    const uint16_t code = masks == 1 ? SPECIAL_BBMARK_LOW_AND : SPECIAL_BBMARK_HIGH_AND;
    table[offset] = code;
    table[0] = code;
    if (smallPage) table[5] = code;
  }
}

void NameFormat(char* out, size_t size, const char* fmt, int number) {
  std::snprintf(out, size, fmt, number);
}

uint32_t BadBlocksInside(const uint32_t* sortedBad, uint32_t nBad, uint32_t start, uint32_t end) {
  const uint32_t* first = std::lower_bound(sortedBad, sortedBad + nBad, start);
  const uint32_t* last = std::upper_bound(sortedBad, sortedBad + nBad, end);
  return last > first ? uint32_t(last - first) : 0;
}

void PartitionWalk(uint32_t* map, uint32_t devBlocks, const uint32_t* sortedBad, uint32_t nBad,
                   uint32_t start, uint32_t end, bool mapPastEnd) {
  uint32_t i = 0;
  uint64_t phys = start;  // may run past the device: the entry says so
  for (uint32_t log = start; log <= end && log < devBlocks; ++log, ++phys) {
    while (i < nBad && sortedBad[i] < phys) ++i;
    while (i < nBad && sortedBad[i] == phys) {
      ++phys;
      ++i;
      while (i < nBad && sortedBad[i] < phys) ++i;
    }
    if (mapPastEnd || phys <= end) map[log] = phys > 0xFFFFFFFFu ? kUnmapped : uint32_t(phys);
  }
}

}  // namespace qmp
