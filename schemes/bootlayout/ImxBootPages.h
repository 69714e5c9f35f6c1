// The boot structures of i.MX28 / i.MX6 NAND boot media, byte by byte: the
// BCH page layout the schemes write their own pages in, the firmware
// control block (FCB) they check, the discovered-bad-block table (DBBT)
// header in its two forms, the DBBT table page and the chip-ID page.
//
// BCH page layout (P = page bytes with the spare area, C = P / 512 chunks):
//
//   0 .. 9                      metadata
//   10 + 525j .. + 511          data of chunk j
//   10 + 525j + 512 .. + 524    the 13 BCH-8 parity bytes of chunk j
//   10 + 525C .. P - 1          untouched
//
// Chunk 0's code word covers the metadata and its data (522 bytes), every
// other chunk's its 512 data bytes.  The data order (metadata, then the
// chunks' data, never their parity) is the order in which a table longer
// than chunk 0 continues.
//
// FCB page: bytes 12..15 the complement of the 32-bit sum of bytes 16..523
// (little-endian), bytes 12..523 the control block, byte 524 + i the
// Hamming(13,8) parity of byte 12 + i.
//
// DBBT header page (from the image's template, "DBBT" at 14..17):
//
//   bytes     checksum form                  version form
//   10..13    ~sum of bytes 14..521          0
//   18..21    template                       00 00 00 01
//   22..25    n                              template
//   26..29    4n / 2048 + 1                  ceil(4n / main-area bytes)
//
// DBBT table page: erased to 0x00 (checksum form) or 0xFF (version form),
// byte 0 0x00, 1..9 0xFF, the first spare byte 0xFF, 10..13 0, 14..17 n,
// then n 32-bit block numbers from byte 18 in data order.  A version-form
// page with n = 0 stays 0xFF throughout.  Numbers are little-endian.
//
// Chip-ID page: a 32-byte record moved from bytes 0..31 to 10..41, bytes
// 0..9 0xFF, the image page behind it.
#pragma once
#include <cstdint>
#include <vector>

#include "bbm/ByteOrder.h"

namespace imxboot {

// ---- the BCH page layout ----
constexpr uint32_t kMetaBytes = 10;
constexpr uint32_t kChunkData = 512;
constexpr uint32_t kChunkParity = 13;
constexpr uint32_t kChunkStride = kChunkData + kChunkParity;

constexpr uint32_t Chunks(uint32_t P) { return P / kChunkData; }
constexpr uint32_t ChunkStart(uint32_t j) { return kMetaBytes + kChunkStride * j; }
constexpr uint32_t ParityStart(uint32_t j) { return ChunkStart(j) + kChunkData; }
// Page byte of byte L of the data order.
constexpr uint32_t DataByte(uint32_t L) {
  return L < kMetaBytes ? L : L + kChunkParity * ((L - kMetaBytes) / kChunkData);
}
// Bytes of the data order of a page.
constexpr uint32_t DataBytes(uint32_t P) { return kMetaBytes + kChunkData * Chunks(P); }

// ---- FCB ----
constexpr uint32_t kFcbChecksumAt = 12;
constexpr uint32_t kFcbSumFrom = 16;
constexpr uint32_t kFcbSumCount = 508;
constexpr uint32_t kFcbBlockAt = 12;  // the 512-byte control block
constexpr uint32_t kFcbBlockBytes = 512;
constexpr uint32_t kFcbParityAt = 524;  // one parity byte per control-block byte
constexpr uint32_t kFcbPageBytes = kFcbParityAt + kFcbBlockBytes;

// A page of P bytes holds the layout and the FCB.
constexpr bool PageFits(uint32_t P) {
  return Chunks(P) >= 1 && ChunkStart(Chunks(P)) <= P && P >= kFcbPageBytes;
}

// ---- DBBT ----
enum class DbbtForm : uint8_t {
  kChecksum,  // checksum, count and table pages 4n / 2048 + 1
  kVersion,   // version 1, table pages rounded up, no count
};
constexpr uint32_t kDbbtChecksumAt = 10;
constexpr uint32_t kDbbtSignatureAt = 14;
constexpr uint32_t kDbbtSumFrom = 14;
constexpr uint32_t kDbbtSumCount = 508;
constexpr uint32_t kDbbtVersionAt = 18;
constexpr uint32_t kDbbtCountAt = 22;
constexpr uint32_t kDbbtPagesAt = 26;
constexpr uint32_t kTableCountAt = 14;
constexpr uint32_t kTableEntriesAt = 18;  // in data order
constexpr uint32_t kTableDistance = 4;    // the table page, pages after the header

// "DBBT" at bytes 14..17.
bool DbbtSignatureIs(const uint8_t* page);

using byteorder::GetLe32;
using byteorder::PutLe32;

// The 32-bit sum of count unsigned bytes.
uint32_t Sum32(const uint8_t* p, uint32_t count);

// Entries a table page of P bytes holds in data order.
constexpr uint32_t TableCapacity(uint32_t P) {
  return DataBytes(P) > kTableEntriesAt ? (DataBytes(P) - kTableEntriesAt) / 4 : 0;
}
// n of a socket: its ascending listed blocks up to lastBlk (0: all of them),
// at most what a table page holds.
uint32_t DbbtCount(const std::vector<uint32_t>& sortedBad, uint32_t lastBlk, uint32_t P);

// The header fields of the form (the checksum excepted) into a copy of the
// template.
void DbbtHeaderFields(uint8_t* page, DbbtForm form, uint32_t n, uint32_t mainBytes);
// The table page of n entries without its ECC; false for a version-form
// page of no entry (0xFF throughout, nothing more to do).  markAt is the
// byte kept 0xFF for the bad-block mark.
bool DbbtTableFill(uint8_t* page, uint32_t P, DbbtForm form, uint32_t markAt, const uint32_t* entries,
                   uint32_t n);
// Entry k of a table page.
uint32_t DbbtTableEntry(const uint8_t* page, uint32_t k);

// ---- chip-ID page ----
constexpr uint32_t kChipIdRecordBytes = 32;
constexpr uint32_t kChipIdAt = 10;

// Moves bytes 0..31 to 10..41 and erases 0..9.
void ChipIdRelocate(uint8_t* page);

}  // namespace imxboot
