/*
 * Builds the special-mark table and the per-socket block maps, as free functions over plain
 * arrays. For each socket, the list from SortedBadBlocks goes to BadBlocksInside, whose count
 * tells the caller whether to use ShortageReport, and then to PartitionWalk. Counting and walking
 * both rely on that list being ascending. No state is kept here: the caller holds the maps and the
 * table and returns them through MapsRelease.
 */
#include "schemes/partition/QmpPartitionMap.h"

#include <algorithm>
#include <cstdio>

namespace qmp {

const char* const kStartNames[16] = QMP_PARTITION_NAMES("QMP Partition", "Start");
const char* const kEndNames[16] = QMP_PARTITION_NAMES("QMP Partition", "End");
const char* const kLengthNames[16] = QMP_PARTITION_NAMES("QMP Partition", "Length");
const char* const kAttributeNames[16] = QMP_PARTITION_NAMES("QMP Partition", "Attribute");

namespace {

uint32_t OptionalFeature(FlashProgAPI* host, const char* name) {
  uint32_t v = 0;
  if (!host->SFValueGet(name, &v)) v = 0;
  return v;
}

}  // namespace

void SpecialMarkEntriesSet(uint16_t* table, uint32_t n, uint32_t wordSize, uint32_t pageWords,
                           uint32_t spareUnits, const BadBlockMgr& scheme) {
  FlashProgAPI* host = scheme.m_flashapi_p;
  if (wordSize != 1 && wordSize != 2)
    scheme.Fail(ERR_CONFIG, LM_HERE, "device data width specified niether 16 nor 8!?");
  // The device's own mark positions: spare unit 0, and unit 5 on small pages.
  const bool smallPage = wordSize == 1 ? pageWords == 512 : pageWords == 256;
  const uint32_t lastMark = smallPage ? 5 : 0;
  // The last device mark and the end code both need an entry: 7 entries on small pages, 2 on
  // others. This also catches n = 0, for which n - 1 below would wrap.
  if (n < lastMark + 2) {
    char msg[100];
    std::snprintf(msg, sizeof msg, "Special BB mark table of %u entries has no room for unit %u.",
                  unsigned(n), unsigned(lastMark));
    scheme.Fail(ERR_CONFIG, LM_HERE, msg);
  }
  for (uint32_t i = 0; i < n; ++i) table[i] = SPECIAL_BBMARK_NONE;
  table[n - 1] = SPECIAL_BBMARK_END;

  // An absent feature reads as 0, and without the valid flag neither offset nor masks has any
  // effect.
  const uint32_t valid = OptionalFeature(host, "Special BB Mark Valid");
  const uint32_t offset = OptionalFeature(host, "Bad Block Marker Offset");
  const uint32_t masks = OptionalFeature(host, "Bad Block Mark Masks");
  // A mark must name a spare unit and must leave the end code in place.
  if (valid && (offset >= n - 1 || offset >= spareUnits)) {
    char msg[100];
    std::snprintf(msg, sizeof msg,
                  "Bad Block Marker Offset %u is outside the spare area (%u units, %u entries).",
                  unsigned(offset), unsigned(spareUnits), unsigned(n));
    scheme.Fail(ERR_CONFIG, LM_HERE, msg);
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
  // Masks 1 and 2 narrow every mark, the device's own included, to one byte; other values keep the
  // whole-word code.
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

std::vector<uint32_t> SortedBadBlocks(const BadBlockMgr& scheme, int s) {
  std::vector<uint32_t> bad(scheme.m_bad_blk_listed[s]);
  for (size_t i = 0; i < bad.size(); ++i) bad[i] = scheme.m_bad_blk_list[s][i].block;
  std::sort(bad.begin(), bad.end());
  return bad;
}

void SocketFailReport(FlashProgAPI* host, const char* line, int s) {
  host->EvtLogPost(line);
  host->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1);
}

void ShortageReport(FlashProgAPI* host, const char* fmt, uint32_t p, int s) {
  char line[160];
  std::snprintf(line, sizeof line, fmt, int(p), int(BadBlockMgr::SocketNumChange(uint32_t(s) + 1)));
  SocketFailReport(host, line, s);
}

// Released pointers are nulled, so a second call frees nothing twice.
void MapsRelease(FlashProgAPI* host, uint32_t* maps[MAX_SOCKET_NUM], uint16_t*& table) {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (maps[s]) host->MemFree(maps[s]);
    maps[s] = nullptr;
  }
  if (table) host->MemFree(table);
  table = nullptr;
}

// Both bounds are inclusive: bad blocks 3, 5, 9 against 3..5 give 2. With start above end, last
// cannot lie beyond first, so the result is 0.
uint32_t BadBlocksInside(const uint32_t* sortedBad, uint32_t nBad, uint32_t start, uint32_t end) {
  const uint32_t* first = std::lower_bound(sortedBad, sortedBad + nBad, start);
  const uint32_t* last = std::upper_bound(sortedBad, sortedBad + nBad, end);
  return last > first ? uint32_t(last - first) : 0;
}

uint64_t NextGoodBlock(const uint32_t* sortedBad, uint32_t nBad, uint32_t& i, uint64_t from) {
  while (i < nBad && sortedBad[i] < from) ++i;
  while (i < nBad && sortedBad[i] == from) {
    ++from;
    ++i;
  }
  return from;
}

// With start 10, end 13 and block 11 bad, logical 10, 11, 12 map to 10, 12, 13, and 13 is pushed
// to 14, past the end. Without mapPastEnd that entry keeps the value the caller filled in
// beforehand.
void PartitionWalk(uint32_t* map, uint32_t devBlocks, const uint32_t* sortedBad, uint32_t nBad,
                   uint32_t start, uint32_t end, bool mapPastEnd) {
  uint32_t i = 0;
  uint64_t phys = start;  // may run past the device: the entry says so
  for (uint32_t log = start; log <= end && log < devBlocks; ++log, ++phys) {
    while (i < nBad && sortedBad[i] < phys) ++i;
    // The inner loop drops repeated entries: for a list 5, 5, 6, phys goes from 5 to 7. Without it
    // the second 5 would stop the loop at bad block 6.
    while (i < nBad && sortedBad[i] == phys) {
      ++phys;
      ++i;
      while (i < nBad && sortedBad[i] < phys) ++i;
    }
    if (mapPastEnd || phys <= end) map[log] = phys > 0xFFFFFFFFu ? kUnmapped : uint32_t(phys);
  }
}

}  // namespace qmp
