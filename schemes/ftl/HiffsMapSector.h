// The HiFFS map sector: 512 bytes that describe the blocks of a reserve area,
// written at the start of a map page by the HiFFS schemes.
//
//   0..3      0E C7 B3 5D
//   4..7      sequence number (32 bits, little-endian)
//   8..11     page index of the sector within its map table
//   12..491   120 slots of 4 bytes: an entry (little-endian, below 2^24)
//             or FF FF FF FF past the table's entries
//   492..507  0
//   508..511  the sum modulo 2^32 of the 127 little-endian words at 0..507
//
// Entries: kFree a free good block, kMapBlock a map block, kBad a bad block,
// any other value the user block the reserve block replaces.
#pragma once
#include <cstdint>

namespace hiffs {

constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kSlots = 120;
constexpr uint32_t kFree = 0x00FFFFFF;
constexpr uint32_t kMapBlock = 0x00FFFFFC;
constexpr uint32_t kBad = 0x00FFFFF9;
constexpr uint32_t kNoEntry = 0xFFFFFFFF;

// Writes one sector at dst: slot i = entries[i] for i < count (at most
// kSlots are taken), kNoEntry past them.
void MapSectorWrite(uint8_t* dst, uint32_t sequence, uint32_t pageIndex, const uint32_t* entries,
                    uint32_t count);

}  // namespace hiffs
