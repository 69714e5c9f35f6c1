/*
 * Supplies the byte-level steps for flash bad-block tables: marking pairs, writing and testing
 * signatures, choosing good blocks, converting read-back data, reporting sockets that cannot be
 * used, and filling the special mark table. The functions keep no state of their own and work on
 * the caller's buffers, lists and host. HighestGoodBlocks picks the table blocks, and
 * TableCollisionReport compares them with a socket map that must already be complete.
 */
#include "schemes/parttable/FlashBBT.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bbm/BadBlockMarkTable.h"

namespace fbbt {

uint32_t PairMarkBad(uint8_t* page, const EntryLayout& layout, uint32_t b) {
  const uint32_t at = layout.PairByte(b);
  // Clearing with AND makes a repeated block harmless and leaves its three neighbours alone. With
  // Sectors528, block 2050 is in table byte 512, page byte 528, and 0xFF becomes 0xCF.
  page[at] = uint8_t(page[at] & ~(3u << (2 * (b & 3))));
  return at;
}

// The caller guarantees that q + 5 + ffAfter stays within the page. With ffAfter 0, byte q + 5
// keeps its old value, yet SignatureIs expects 0xFF there.
void SignatureWrite(uint8_t* page, uint32_t q, bool mirror, uint32_t ffAfter) {
  std::memcpy(page + q, mirror ? kMirrorPattern : kMainPattern, 4);
  page[q + 4] = kVersion;
  for (uint32_t k = 0; k < ffAfter; ++k) page[q + 5 + k] = 0xFF;
}

bool SignatureIs(const uint8_t* page, uint32_t q, const uint8_t pattern[4]) {
  return std::memcmp(page + q, pattern, 4) == 0 && page[q + 4] == kVersion && page[q + 5] == 0xFF;
}

// The list must be ascending; duplicates and entries above top do no harm. With bad blocks 5, 8,
// 9, top 9, bottom 0 and want 2, out receives 7 and 6. Slots of out beyond the returned count are
// not written.
uint32_t HighestGoodBlocks(const uint32_t* sortedBad, uint32_t nBad, uint32_t top, uint32_t bottom,
                           uint32_t want, uint32_t* out) {
  uint32_t found = 0;
  if (top < bottom) return 0;
  // Cursor on the highest listed block at or below the candidate.
  uint32_t j = uint32_t(std::upper_bound(sortedBad, sortedBad + nBad, top) - sortedBad);
  for (uint32_t c = top; found < want; --c) {
    while (j > 0 && sortedBad[j - 1] > c) --j;
    if (!(j > 0 && sortedBad[j - 1] == c)) out[found++] = c;
    // Leaving before the decrement keeps c from wrapping to 0xFFFFFFFF when bottom is 0.
    if (c == bottom) break;
  }
  return found;
}

void SwapEndianBuff(uint8_t* p, uint32_t len) {
  // An odd last byte stays in place, and a second call restores the buffer.
  for (uint32_t k = 0; k + 1 < len; k += 2) std::swap(p[k], p[k + 1]);
}

void Flexmemcpy(BadBlockMgr& scheme, uint8_t* dst, uint8_t* src, uint32_t n, uint8_t width) {
  // Zero arguments are replaced before the check, so only an explicit odd width or a null pointer
  // is refused. n counts 16-bit units, not bytes.
  if (width == 0) width = uint8_t(8 * scheme.m_dev_word_size);
  if (n == 0) n = scheme.m_page_size + scheme.m_spare_size;
  if ((width != 8 && width != 16) || dst == nullptr || src == nullptr)
    scheme.Fail(ERR_CONFIG, LM_HERE, "Flexmemcpy Error\n");
  scheme.BadBlockMgr::BBTable_Flexmemcpy(dst, src, n, width);
}

bool TableCollisionReport(FlashProgAPI* host, const uint32_t* starts, const uint32_t* lengths,
                          uint32_t partitions, const uint32_t* map, uint32_t firstTable,
                          const uint32_t* tableBlocks, uint32_t nTable, int s) {
  for (uint32_t p = 0; p < partitions; ++p) {
    if (starts[p] == 0xFFFFFFFFu) continue;
    // The sum is taken in 64 bits so that a large length cannot wrap, and the cut at firstTable
    // keeps n off the table entries of the map.
    const uint64_t dataEnd = std::min<uint64_t>(uint64_t(starts[p]) + lengths[p], firstTable);
    for (uint64_t n = starts[p]; n < dataEnd; ++n) {
      const uint32_t phys = map[n];
      if (std::find(tableBlocks, tableBlocks + nTable, phys) == tableBlocks + nTable) continue;
      char line[100];
      std::snprintf(line, sizeof line, "BB-Table block %d holds data of partition %d on SKT %d \n", int(phys),
                    int(p), int(BadBlockMgr::SocketNumChange(uint32_t(s) + 1)));
      host->EvtLogPost(line);
      host->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1);
      // Stops at the first hit, so one call reports a socket at most once.
      return true;
    }
  }
  return false;
}

void MixedDevicesRefuse(FlashProgAPI* host, uint32_t activeMask, const uint32_t foundBlk[4],
                        int32_t foundIndex) {
  if (foundIndex == -1) return;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    // With activeMask 0x5 and a table found only on socket 0, socket 2 is refused while the
    // inactive sockets 1 and 3 are passed over.
    if (!(activeMask & (1u << s)) || foundBlk[s] != 0) continue;
    char line[100];
    std::snprintf(line, sizeof line, "Fresh and Reprogram devices are mixed %x", unsigned(foundIndex));
    host->EvtLogPost(line);
    host->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0x4242, 1);
  }
}

namespace {

uint32_t Optional(FlashProgAPI* host, const char* name, uint32_t dflt) {
  uint32_t v = dflt;
  // Restores the default after a failed read, whatever the call left in v.
  if (!host->SFValueGet(name, &v)) v = dflt;
  return v;
}

[[noreturn]] void OffsetRefused(const BadBlockMgr& scheme, uint32_t offset, uint32_t entry) {
  char msg[120];
  std::snprintf(msg, sizeof msg,
                "Bad Block Marker Offset %u names spare entry %u; the mark table holds entries 0 to %u.",
                unsigned(offset), unsigned(entry), unsigned(kSpecialMarkEntries - 2));
  scheme.Fail(ERR_CONFIG, LM_HERE, msg);
}

}  // namespace

void SpecialMarkTable64(uint16_t* t, MarkRules rules, uint32_t wordSize, uint32_t pageWords,
                        const BadBlockMgr& scheme) {
  FlashProgAPI* host = scheme.m_flashapi_p;
  constexpr uint32_t kLast = kSpecialMarkEntries - 2;  // the last spare position
  // Every entry starts unused and entry 63 ends the table; the offset checks below stop at 62, so
  // the end code is never overwritten.
  for (uint32_t i = 0; i < kSpecialMarkEntries; ++i) t[i] = SPECIAL_BBMARK_NONE;
  t[kSpecialMarkEntries - 1] = SPECIAL_BBMARK_END;

  if (rules == MarkRules::kOffsetOnly) {
    const uint32_t d = (wordSize == 1 && pageWords == 512) ? 5 : 0;
    const uint32_t v = Optional(host, "Bad Block Marker Offset", d);
    if (wordSize != 1 && wordSize != 2)
      scheme.Fail(ERR_CONFIG, LM_HERE, "device data width specified niether 16 nor 8!?");
    // Here the offset counts bytes, so on 16-bit devices offset 10 names entry 5.
    const uint32_t entry = wordSize == 1 ? v : v / 2;
    if (entry > kLast) OffsetRefused(scheme, v, entry);
    const uint16_t code = wordSize == 1 ? SPECIAL_BBMARK_LOW_AND : SPECIAL_BBMARK_WORD_AND;
    t[d] = code;
    t[entry] = code;
    return;
  }

  const uint32_t valid = Optional(host, "Special BB Mark Valid", 0);
  const uint32_t offset = Optional(host, "Bad Block Marker Offset", 0);
  const uint32_t masks = Optional(host, "Bad Block Mark Masks", 0);
  if (wordSize != 1 && wordSize != 2)
    scheme.Fail(ERR_CONFIG, LM_HERE, "device data width specified nither 16 nor 8!?");
  // An offset is judged only when the feature is switched on. Unlike the rule set above, this one
  // uses it directly as the entry, without halving on 16-bit devices.
  if (valid != 0 && offset > kLast) OffsetRefused(scheme, offset, offset);
  if (wordSize == 1) {
    if (pageWords == 512)
      t[5] = SPECIAL_BBMARK_LOW_AND;
    else
      t[0] = SPECIAL_BBMARK_LOW_AND;
    if (valid != 0) t[offset] = SPECIAL_BBMARK_LOW_AND;
    return;
  }
  const bool small = pageWords == 256;
  t[0] = SPECIAL_BBMARK_WORD_AND;
  if (small) t[5] = SPECIAL_BBMARK_WORD_AND;
  if (valid == 0) return;
  t[offset] = SPECIAL_BBMARK_WORD_AND;
  if (masks == 1 || masks == 2) {
    // Mask 1 or 2 replaces the word code at every position set so far: with masks 2, offset 3 and
    // 256-word pages, entries 0, 3 and 5 all test the high byte. Other mask values keep the word
    // code.
    const uint16_t code = masks == 1 ? SPECIAL_BBMARK_LOW_AND : SPECIAL_BBMARK_HIGH_AND;
    t[offset] = code;
    t[0] = code;
    if (small) t[5] = code;
  }
}

}  // namespace fbbt
