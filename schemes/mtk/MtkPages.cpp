#include "schemes/mtk/MtkPages.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "bbm/codec/HammingCodes.h"

namespace mtk {

void SwapPairs(uint8_t* p, size_t n) {
  for (size_t i = 0; i + 1 < n; i += 2) {
    const uint8_t t = p[i];
    p[i] = p[i + 1];
    p[i + 1] = t;
  }
}

std::string UnmappedBlockMessage(uint32_t logBlk, uint32_t socketNum) {
  char msg[96];
  std::snprintf(msg, sizeof msg, "Logical block %u has no physical block on DUT%u.", logBlk, socketNum);
  return msg;
}

// ---------------------------------------------------------------- spare

namespace {
constexpr uint32_t kLargeMainBytes = 4 * kSectorBytes;
constexpr uint32_t kLargeSpareBytes = 64;
constexpr uint32_t kSliceBytes = 16;

bool Fits(const SpareLayout& l) {
  if (l.fourSectors)
    return l.mainBytes >= kLargeMainBytes && l.spareBytes >= kLargeSpareBytes && l.fsSectors <= 4;
  return l.mainBytes >= kSectorBytes && l.spareBytes >= kSliceBytes;
}
}  // namespace

void SpareChecksum(uint8_t* spare, uint32_t spareBytes) {
  const uint32_t words = spareBytes / 2;
  uint32_t sum = 0;
  for (uint32_t w = 0; w + 1 < words; ++w) sum += uint32_t(spare[2 * w]) | uint32_t(spare[2 * w + 1]) << 8;
  PutLe16(spare + 2 * (words - 1), sum);
}

bool SpareValues(const SpareLayout& l, const uint8_t* main, uint8_t* spare, bool fsPage, uint32_t value) {
  if (!Fits(l)) return false;
  if (l.fourSectors) {
    if (fsPage) {
      if (l.fsValueInSpare) PutLe32(spare + 4, value);
      for (uint32_t i = 0; i < l.fsSectors; ++i)
        ecc::hamming::GetECCVal(main + kSectorBytes * i, spare + kSliceBytes * i + 8);
      return true;
    }
    for (uint32_t i = 0; i < 4; ++i) ecc::hamming::GetECCVal(main + kSectorBytes * i, spare + 44 + 4 * i);
  } else {
    if (fsPage) {
      ecc::hamming::GetECCVal(main, spare);
      if (l.fsValueInSpare) PutLe32(spare + 12, value);
      return true;
    }
    ecc::hamming::GetECCVal(main, spare + 8);
  }
  SpareChecksum(spare, l.spareBytes);
  return true;
}

bool SpareValuesVer2(const SpareLayout& l, const uint8_t* main, uint8_t* spare, bool fsPage) {
  if (!Fits(l)) return false;
  const uint32_t sectors = !l.fourSectors ? 1 : fsPage ? l.fsSectors : 4;
  for (uint32_t i = 0; i < sectors; ++i) {
    uint8_t* slice = spare + kSliceBytes * i;
    const uint8_t* sector = main + kSectorBytes * i;
    ecc::hamming::make_ecc_256_ECC2(slice + 8, sector);
    ecc::hamming::make_ecc_256_ECC2(slice + 11, sector + kSectorBytes / 2);
    if (fsPage) ecc::hamming::make_ecc_8_ECC2(slice + 14, slice);
  }
  return true;
}

// ---------------------------------------------------------------- records

uint32_t Sum67(const uint8_t* page) {
  uint32_t sum = 0;
  for (uint32_t w = 0; w < kSum67At / 4; ++w) sum += GetLe32(page + 4 * w);
  return sum;
}

void WriteFotaHeader(uint8_t* main) { std::memcpy(main, kFotaSignature, kFotaSignatureBytes); }

void WriteListPage(uint8_t* main, const ListRecord (&rec)[kListRecords], uint32_t count,
                   uint32_t countBytes) {
  for (int k = 0; k < kListRecords; ++k) {
    const ListRecord& r = rec[k];
    uint8_t* at = main + 16 * k;
    if (r.set) {
      PutLe32(at + 8, r.block);
      if (r.alsoFirst) PutLe32(main + 8, r.block);
    }
    if (r.tag != nullptr) std::memcpy(at + 12, r.tag, 4);
  }
  if (countBytes == 2)
    PutLe16(main + kListCountAt, count);
  else
    PutLe32(main + kListCountAt, count);
}

void WriteSpacePage(uint8_t* main, const SpaceRecord* rec, size_t n, const uint8_t* inserted16,
                    const uint32_t* count, bool zeroTail) {
  constexpr uint32_t kTailFrom = 192;
  if (count != nullptr) PutLe32(main + 4, *count);
  for (size_t k = 0; k < n && k < 20; ++k) {
    uint8_t* at = main + (k < 10 ? 8 + 12 * k : 144 + 12 * (k - 10));
    switch (rec[k].kind) {
      case SpaceRecord::kKeep:
        break;
      case SpaceRecord::kZero:
        std::memset(at, 0, 12);
        break;
      case SpaceRecord::kSet:
        PutLe32(at, rec[k].first);
        PutLe32(at + 4, rec[k].last);
        PutLe32(at + 8, rec[k].reserveLast);
        break;
    }
  }
  if (inserted16 != nullptr) std::memcpy(main + kSpaceInsertAt, inserted16, 16);
  if (zeroTail) std::memset(main + kTailFrom, 0, kSum67At - kTailFrom);
  PutLe32(main + kSum67At, Sum67(main));
}

// ---------------------------------------------------------------- bad list

bool BadList::Has(uint32_t b) const {
  for (uint32_t i = 0; i < m_n; ++i)
    if (m_list[i].block == b) return true;
  return false;
}

uint32_t BadList::CountIn(uint64_t first, uint64_t last) const {
  uint32_t k = 0;
  for (uint32_t i = 0; i < m_n; ++i)
    if (m_list[i].block >= first && m_list[i].block <= last) ++k;
  return k;
}

uint64_t BadList::FirstGoodFrom(uint64_t x) const {
  for (uint32_t i = 0; i < m_n; ++i)
    if (m_list[i].block == x) ++x;
  return x;
}

// ---------------------------------------------------------------- FDM 4

Fdm4Outcome Fdm4Map(const Fdm4Area& a, const BadList& bad, const std::function<uint32_t(uint32_t)>& value,
                    const std::function<uint32_t(uint32_t, uint32_t)>& walk, uint32_t* map,
                    uint32_t* badPerRegion, const Fdm4Trace& trace) {
  auto start = [&](uint32_t r) { return uint64_t(a.physStart) + uint64_t(kRegionBlocks) * r; };
  auto last = [&](uint32_t r) {
    const uint64_t end = start(r) + kRegionBlocks - 1;
    return end < a.devBlocks ? end : uint64_t(a.devBlocks) - 1;
  };
  auto set = [&](uint64_t log, uint64_t phys) {
    if (log < a.devBlocks) map[log] = uint32_t(phys);
  };
  // Cumulative capacities; a region with more than 244 bad blocks lowers it.
  std::vector<int64_t> capacity(a.regions);
  int64_t sum = 0;
  for (uint32_t r = 0; r < a.regions; ++r) {
    badPerRegion[r] = bad.CountIn(start(r), start(r) + kRegionBlocks - 1);
    sum += int64_t(kRegionDataBlocks) - badPerRegion[r];
    capacity[r] = sum;
    if (trace) {
      trace(Fdm4Event::kBadInRegion, r, badPerRegion[r], 0);
      trace(Fdm4Event::kCapacity, r, uint32_t(sum), 0);
      trace(Fdm4Event::kRegionStart, r, uint32_t(start(r)), 0);
    }
  }
  Fdm4Outcome out;
  auto pattern = [&](uint32_t r, Fdm4Event ev) {
    const uint64_t phys = bad.FirstGoodFrom(start(r));
    const uint32_t log = a.patternBase + r;
    if (phys > last(r)) {
      out = {Fdm4Fault::kPastRegionEnd, log, 0};
      return false;
    }
    set(log, phys);
    if (trace) trace(ev, r, log, uint32_t(phys));
    return true;
  };
  uint32_t cur = 0, used = 0;
  for (uint32_t j = 0; j < a.dataBlocks; ++j) {
    const uint32_t v = value(j);
    const uint32_t log = a.logicalStart + j;
    uint32_t target = 0;
    for (uint32_t r = 0; r < a.regions; ++r)
      if (capacity[r] <= int64_t(v)) ++target;
    if (target >= a.regions) return {Fdm4Fault::kPastLastRegion, log, v};
    if (target < cur) return {Fdm4Fault::kOutOfOrder, log, v};
    if (target > cur) {
      used = 0;
      for (uint32_t r = cur + 1; r < target; ++r)
        if (!pattern(r, Fdm4Event::kPatternBetween)) return out;
    }
    if (used == 0 && !pattern(target, Fdm4Event::kPattern)) return out;
    cur = target;
    ++used;
    const uint64_t phys = walk(uint32_t(start(target) + used), uint32_t(start(target)));
    if (phys > last(target)) return {Fdm4Fault::kPastRegionEnd, log, v};
    set(log, phys);
  }
  for (uint32_t r = cur + 1; r < a.regions; ++r)
    if (!pattern(r, Fdm4Event::kPatternLast)) return out;
  return out;
}

}  // namespace mtk
