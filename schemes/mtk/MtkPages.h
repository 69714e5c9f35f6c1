// The MTK page core: the records the MTK layout schemes write into the pages
// they rewrite, their spare-area values, and the FDM 4 file-system walk over
// 256-block regions with its pattern pages.  Everything here works on one
// page or one socket's map; the schemes decide which page gets what.
//
// Byte order.  Every number these records hold is little-endian in the
// device's byte order.  On a 16-bit device a page buffer holds each byte
// pair swapped (the even byte goes out as the word's high byte), so the
// schemes swap a page into the device's order, write the records and the
// spare values, and swap it back.
//
// Spare values (SpareValues, SpareValuesVer2): a sector is 512 main bytes;
// its sector code is the 4-byte GetECCVal, the version-2 codes the 3-byte
// make_ecc_256_ECC2 of each half sector and the 2-byte make_ecc_8_ECC2 of a
// slice's eight metadata bytes (bbm/codec/HammingCodes.h).  With four
// sectors (a large page):
//   version 1, code page  code of sector i at 44 + 4i, then the checksum
//   version 1, FS page    value at 4..7, code of sector i at 16i + 8
//   version 2             per sector i the slice at 16i: half-sector codes
//                         at 8..10 and 11..13, on FS pages the metadata code
//                         of bytes 0..7 at 14..15
// With one sector (any other page): version 1 code page code at 8..11 and
// the checksum; version 1 FS page code at 0..3 and the value at 12..15;
// version 2 the slice at spare byte 0.  The checksum is the low 16 bits of
// the sum of the spare's 16-bit little-endian words but the last, stored in
// the last two spare bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "bbm/BadBlockMgr.h"
#include "bbm/ByteOrder.h"

namespace mtk {

constexpr uint32_t kUnmapped = 0xFFFFFFFFu;
constexpr uint32_t kSectorBytes = 512;

// FDM 4 file systems: regions of 256 physical blocks, each holding a pattern
// block (its first good block) and at most 244 minus its bad blocks data
// blocks; the pattern page carries the region's bad blocks + 12.
constexpr uint32_t kRegionBlocks = 256;
constexpr uint32_t kRegionDataBlocks = 244;
constexpr uint32_t kPatternValueBase = 12;
constexpr uint32_t kPatternValueAt[2] = {64, 320};  // main bytes of the value

// The FOTA super-block header: 31 characters, no terminator.
constexpr char kFotaSignature[] = "MTK_FOTA_SUPER_BLOCK_HEADER_V01";
constexpr uint32_t kFotaSignatureBytes = sizeof kFotaSignature - 1;

// Partition tags of the list pages.
constexpr char kTagEnfb[] = "ENFB";  // carries a block table
constexpr char kTagResb[] = "RESB";  // reserved

// ---------------------------------------------------------------------------
// Little-endian numbers

using byteorder::GetLe32;
using byteorder::PutLe16;
using byteorder::PutLe32;
// Exchanges the bytes of every 16-bit unit (n even).
void SwapPairs(uint8_t* p, size_t n);

// A logical block's physical block on each socket: phys[s] = at(s) when that
// lies inside the device (devBlocks blocks); else unused(s) is told and
// phys[s] becomes the device's last block, unless programmed(s) says the
// block would be programmed there, beside another logical block: then that
// socket is returned at once, for the scheme to refuse the job.  -1 when no
// socket needs refusing.
template <class At, class Unused, class Programmed>
int TranslateOrRefuse(uint32_t phys[4], uint32_t devBlocks, At at, Unused unused, Programmed programmed) {
  for (int s = 0; s < 4; ++s) {
    phys[s] = at(s);
    if (phys[s] < devBlocks) continue;
    unused(s);
    if (programmed(s)) return s;
    phys[s] = devBlocks - 1;
  }
  return -1;
}

// The refusal's text for logical block logBlk on the socket numbered
// socketNum (as the host counts sockets).
std::string UnmappedBlockMessage(uint32_t logBlk, uint32_t socketNum);

// Hands every socket its own copy of the image page (pageBytes bytes) in
// pageBufs[s], edited by edit(s, main) in the device's byte order.
template <class Edit>
void SocketPages(uint8_t* const pageBufs[4], const uint8_t* image, uint32_t pageBytes, bool wide,
                 uint8_t* bufs[4], Edit edit) {
  for (int s = 0; s < 4; ++s) {
    uint8_t* p = pageBufs[s];
    for (uint32_t i = 0; i < pageBytes; ++i) p[i] = image[i];
    if (wide) SwapPairs(p, pageBytes);
    edit(s, p);
    if (wide) SwapPairs(p, pageBytes);
    bufs[s] = p;
  }
}

// ---------------------------------------------------------------------------
// Spare values

struct SpareLayout {
  uint32_t mainBytes;
  uint32_t spareBytes;
  bool fourSectors;     // the large-page layout (the scheme decides when)
  uint32_t fsSectors;   // sectors coded on FS pages of the large layout: 2 or 4
  bool fsValueInSpare;  // version-1 FS pages carry the value in the spare
};

// Version 1: the sector codes, the FS value, the checksum of code pages.
// False (nothing written) when the layout does not fit the page.
bool SpareValues(const SpareLayout& l, const uint8_t* main, uint8_t* spare, bool fsPage, uint32_t value);
// Version 2: the half-sector codes and, on FS pages, the metadata codes.
bool SpareValuesVer2(const SpareLayout& l, const uint8_t* main, uint8_t* spare, bool fsPage);
// The checksum into the last two of spareBytes (even, at least 2).
void SpareChecksum(uint8_t* spare, uint32_t spareBytes);

// ---------------------------------------------------------------------------
// Page records

// The 32-bit sum of the 67 little-endian words at bytes 0..267.
uint32_t Sum67(const uint8_t* page);
constexpr uint32_t kSum67At = 268;

// The FOTA super-block signature at byte 0.
void WriteFotaHeader(uint8_t* main);

// A list page: ten 16-byte records, record k at 16k: its block at 16k + 8
// (when `set`; also at byte 8 when `alsoFirst`, so that a later record of
// that kind wins), its tag at 16k + 12 (null: the image's bytes), then the
// count at byte 160 in countBytes (2 or 4) bytes.
struct ListRecord {
  bool set = false;
  uint32_t block = 0;
  bool alsoFirst = false;
  const char* tag = nullptr;
};
constexpr int kListRecords = 10;
constexpr uint32_t kListCountAt = 160;
void WriteListPage(uint8_t* main, const ListRecord (&rec)[kListRecords], uint32_t count, uint32_t countBytes);

// A space page (the FOTA partition table): 12-byte records {first block,
// last block, last reserved block}, records 0..9 at 8 + 12k, a 16-byte
// record at 128 (`inserted`), records 10.. at 144 + 12(k - 10); the count
// at 4..7 when given; bytes 192..267 zero when `zeroTail` (at most 14
// records then); the sum of the 67 words at 268.  At most 20 records.
struct SpaceRecord {
  enum Kind { kKeep, kZero, kSet } kind = kKeep;
  uint32_t first = 0, last = 0, reserveLast = 0;
};
constexpr uint32_t kSpaceInsertAt = 128;
void WriteSpacePage(uint8_t* main, const SpaceRecord* rec, size_t n, const uint8_t* inserted16,
                    const uint32_t* count, bool zeroTail);

// Entries a block-table page p holds, n to a page, for a table of `size`
// entries; 0 = the page is the image's.
inline uint32_t TableEntriesOnPage(uint32_t p, uint32_t n, uint32_t size) {
  const uint64_t from = uint64_t(p) * n;
  if (n == 0 || from >= size) return 0;
  return size - from < n ? uint32_t(size - from) : n;
}

// ---------------------------------------------------------------------------
// One socket's bad blocks, ascending (the framework's list)

class BadList {
 public:
  BadList(const BadBlockMgr::BadBlkTable* list, uint32_t n) : m_list(list), m_n(list ? n : 0) {}
  bool Has(uint32_t b) const;
  // Listed bad blocks in first..last (inclusive).
  uint32_t CountIn(uint64_t first, uint64_t last) const;
  // x advanced past the run of listed bad blocks that begins at it.
  uint64_t FirstGoodFrom(uint64_t x) const;

 private:
  const BadBlockMgr::BadBlkTable* m_list;
  uint32_t m_n;
};

// ---------------------------------------------------------------------------
// FDM 4 regions
//
// Region r covers physical blocks physStart + 256 r .. + 255.  FS data block
// j (logical block logicalStart + j) goes into the region its placement
// value v names: the number of regions whose cumulative capacity C[r] (the
// sum of 244 - bad blocks up to r) is at most v; inside the region the data
// blocks take its good blocks in order after the pattern block.  The pattern
// block of region r (logical block patternBase + r) is the region's first
// good block; a region before the last one holding data gets it when data
// first lands beyond it, the regions after it at the end (a region 0 that
// receives no data keeps none).

struct Fdm4Area {
  uint32_t physStart;
  uint32_t regions;
  uint32_t logicalStart;
  uint32_t dataBlocks;
  uint32_t patternBase;
  uint32_t devBlocks;
};

enum class Fdm4Fault {
  kNone,
  kPastLastRegion,  // a placement value beyond the socket's last region
  kOutOfOrder,      // a placement value naming a region before the current one
  kPastRegionEnd,   // a block that would leave its region (or the device)
};
struct Fdm4Outcome {
  Fdm4Fault fault = Fdm4Fault::kNone;
  uint32_t block = 0;  // the logical block that could not be placed
  uint32_t value = 0;  // its placement value (data blocks)
};

enum class Fdm4Event {
  kBadInRegion,     // region, bad blocks
  kCapacity,        // region, cumulative capacity
  kRegionStart,     // region, first block
  kPatternBetween,  // region, logical block, physical block
  kPattern,
  kPatternLast,
};
using Fdm4Trace = std::function<void(Fdm4Event, uint32_t, uint32_t, uint32_t)>;

// Maps the FS data and pattern blocks of one socket into map (devBlocks
// entries) and counts each region's bad blocks into badPerRegion; stops at
// the first block it cannot place.  value(j) is the placement value of FS
// data block j; walk(v, start) the scheme's skip walk.
Fdm4Outcome Fdm4Map(const Fdm4Area& a, const BadList& bad, const std::function<uint32_t(uint32_t)>& value,
                    const std::function<uint32_t(uint32_t, uint32_t)>& walk, uint32_t* map,
                    uint32_t* badPerRegion, const Fdm4Trace& trace);

}  // namespace mtk
