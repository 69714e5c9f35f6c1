// Flash bad-block tables ("Bbt0" main, "1tbB" mirror, two bits per block)
// and the helpers every scheme that writes or reads one shares.
//
// The page: table byte i holds blocks 4i .. 4i + 3, block b in bits
// 2 (b & 3) and 2 (b & 3) + 1 of table byte b >> 2; 11 = good, 00 = bad.
// Where the table bytes lie in the page buffer (EntryLayout) and where the
// signature sits (its first byte q) are a writer's placement:
//
//   EntryLayout::Contiguous()  table byte i at page byte i
//   EntryLayout::Sectors528()  table byte i at i + 16 (i / 512): the data
//                              bytes of 528-byte controller sectors
//
//   signature  q .. q + 3 the pattern, q + 4 the version 0x01, then the
//              writer's explicit 0xFF bytes
//
// Read-back pages arrive as one 16-bit unit per device word (high byte
// first in memory); Flexmemcpy turns them into page bytes.
#pragma once
#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace fbbt {

constexpr uint8_t kMainPattern[4] = {0x42, 0x62, 0x74, 0x30};    // "Bbt0"
constexpr uint8_t kMirrorPattern[4] = {0x31, 0x74, 0x62, 0x42};  // "1tbB"
constexpr uint8_t kVersion = 0x01;
constexpr uint32_t kSignatureBytes = 6;  // pattern, version, one 0xFF: what a reader tests

// Where the table bytes of a page lie.
struct EntryLayout {
  uint32_t run = 0;  // 0: back to back; else runs of `run` bytes ...
  uint32_t gap = 0;  // ... each followed by `gap` other bytes

  static constexpr EntryLayout Contiguous() { return EntryLayout{0, 0}; }
  static constexpr EntryLayout Sectors528() { return EntryLayout{512, 16}; }

  // Page byte of table byte i.
  constexpr uint32_t Offset(uint32_t i) const { return run == 0 ? i : i + gap * (i / run); }
  // Page byte holding block b's pair.
  constexpr uint32_t PairByte(uint32_t b) const { return Offset(b >> 2); }
};

// Sets block b's pair to 00 (bad); returns the page byte it lies in.
uint32_t PairMarkBad(uint8_t* page, const EntryLayout& layout, uint32_t b);

// Writes the pattern (mirror: "1tbB") at q, the version at q + 4 and
// `ffAfter` bytes of 0xFF after it.
void SignatureWrite(uint8_t* page, uint32_t q, bool mirror, uint32_t ffAfter);
// The six bytes at q are the pattern, 0x01, 0xFF.
bool SignatureIs(const uint8_t* page, uint32_t q, const uint8_t pattern[4]);

// Calls bad(b, i) for every block b below devBlocks whose pair reads
// `pair` (00 in these tables; a writer with a code of its own names its
// bad pair), reading the table bytes i while i < tableBytes and
// 4i < devBlocks; a table byte of 0xFF is passed over.
template <class F>
void ForEachPairReading(const uint8_t* page, const EntryLayout& layout, uint32_t tableBytes,
                        uint32_t devBlocks, uint32_t pair, F bad) {
  for (uint32_t i = 0; i < tableBytes && 4ull * i < devBlocks; ++i) {
    const uint8_t v = page[layout.Offset(i)];
    if (v == 0xFF) continue;
    for (uint32_t j = 0; j < 4; ++j)
      if (((v >> (2 * j)) & 3u) == pair && 4 * i + j < devBlocks) bad(4 * i + j, i);
  }
}
template <class F>
void ForEachBadPair(const uint8_t* page, const EntryLayout& layout, uint32_t tableBytes, uint32_t devBlocks,
                    F bad) {
  ForEachPairReading(page, layout, tableBytes, devBlocks, 0, bad);
}

// The highest-good-block walk: up to `want` blocks that are not in the
// ascending list sortedBad[0 .. nBad-1], from `top` down to `bottom`
// (inclusive), highest first, into out[]; answers how many were found.
uint32_t HighestGoodBlocks(const uint32_t* sortedBad, uint32_t nBad, uint32_t top, uint32_t bottom,
                           uint32_t want, uint32_t* out);

// Exchanges the two bytes of every whole 16-bit word of p[0 .. len-1].
void SwapEndianBuff(uint8_t* p, uint32_t len);

// Read-back units into page bytes: width 16 copies n 16-bit units, width 8
// takes the low byte of each; width 0 is the device's, n 0 the page's words
// with spare.  Another width is the scheme's error 553 "Flexmemcpy Error\n".
void Flexmemcpy(BadBlockMgr& scheme, uint8_t* dst, uint8_t* src, uint32_t n, uint8_t width);

// The mixed-device refusal of a read-back: when a table was recognised on
// some socket (foundIndex not -1), every active socket with foundBlk 0 is
// posted "Fresh and Reprogram devices are mixed %x" (foundIndex) and
// reported (DEV_OP_ACCESS, 1 << s, 0x4242, 1).
void MixedDevicesRefuse(FlashProgAPI* host, uint32_t activeMask, const uint32_t foundBlk[4],
                        int32_t foundIndex);

// A data block on a table block: the data blocks of the used partitions
// (Start .. Start + Length - 1 of partition p, while below firstTable, the
// first logical table block) whose entry in socket s's map is one of the
// socket's physical table blocks.  The first one found is posted as
// "BB-Table block %d holds data of partition %d on SKT %d \n" (the table
// block, the 0-based partition, the socket's label) and the socket reported
// (DEV_OP_ACCESS, 1 << s, 0, 1); answers whether one was.
bool TableCollisionReport(FlashProgAPI* host, const uint32_t* starts, const uint32_t* lengths,
                          uint32_t partitions, const uint32_t* map, uint32_t firstTable,
                          const uint32_t* tableBlocks, uint32_t nTable, int s);

// ---------------------------------------------------------------------------
// The special bad-block-mark table of 64 entries (spare positions 0 .. 62,
// entry 63 the end code).

constexpr uint32_t kSpecialMarkEntries = 64;

enum class MarkRules {
  // The device's own position (8-bit: 5 on 512-byte pages, else 0, low byte
  // AND; 16-bit: 0, and 5 on 256-word pages, word AND) and, with "Special
  // BB Mark Valid", "Bad Block Marker Offset" (8-bit low byte AND; 16-bit
  // word AND, or with "Bad Block Mark Masks" 1 / 2 the low / high byte AND
  // at the offset and at the device's positions).
  kFamily,
  // The default position d (5 on 8-bit 512-byte pages, else 0) and the
  // offset v ("Bad Block Marker Offset", d when missing): 8-bit entries d
  // and v low byte AND, 16-bit entries d and v / 2 word AND.
  kOffsetOnly,
};

// Fills table[0 .. 63].  A width other than 8 or 16 bits is error 553
// "device data width specified <widthWord> 16 nor 8!?" (the two rule sets
// spell it "nither" and "niether"); an offset whose entry would lie past
// entry 62 is error 553 naming "Bad Block Marker Offset" and its value
// (errors of `scheme`, whose host gives the features).
void SpecialMarkTable64(uint16_t* table, MarkRules rules, uint32_t wordSize, uint32_t pageWords,
                        const BadBlockMgr& scheme);

}  // namespace fbbt
