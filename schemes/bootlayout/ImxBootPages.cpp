#include "schemes/bootlayout/ImxBootPages.h"

#include <algorithm>
#include <cstring>

namespace imxboot {

namespace {
constexpr uint8_t kDbbt[4] = {0x44, 0x42, 0x42, 0x54};  // "DBBT"
}

bool DbbtSignatureIs(const uint8_t* page) { return std::memcmp(page + kDbbtSignatureAt, kDbbt, 4) == 0; }

uint32_t Sum32(const uint8_t* p, uint32_t count) {
  uint32_t sum = 0;
  for (uint32_t i = 0; i < count; ++i) sum += p[i];
  return sum;
}

uint32_t DbbtCount(const std::vector<uint32_t>& sortedBad, uint32_t lastBlk, uint32_t P) {
  uint32_t n = uint32_t(sortedBad.size());
  if (lastBlk != 0)
    n = uint32_t(std::upper_bound(sortedBad.begin(), sortedBad.end(), lastBlk) - sortedBad.begin());
  return std::min(n, TableCapacity(P));
}

void DbbtHeaderFields(uint8_t* page, DbbtForm form, uint32_t n, uint32_t mainBytes) {
  if (form == DbbtForm::kChecksum) {
    PutLe32(page + kDbbtCountAt, n);
    PutLe32(page + kDbbtPagesAt, 4 * n / 2048 + 1);
    return;
  }
  PutLe32(page + kDbbtChecksumAt, 0);
  const uint8_t version[4] = {0x00, 0x00, 0x00, 0x01};
  std::memcpy(page + kDbbtVersionAt, version, 4);
  PutLe32(page + kDbbtPagesAt, mainBytes ? (4 * n + mainBytes - 1) / mainBytes : 0);
}

bool DbbtTableFill(uint8_t* page, uint32_t P, DbbtForm form, uint32_t markAt, const uint32_t* entries,
                   uint32_t n) {
  std::memset(page, form == DbbtForm::kChecksum ? 0x00 : 0xFF, P);
  if (form == DbbtForm::kVersion && n == 0) return false;
  page[0] = 0x00;
  std::memset(page + 1, 0xFF, kMetaBytes - 1);
  if (markAt < P) page[markAt] = 0xFF;
  PutLe32(page + 10, 0);
  PutLe32(page + kTableCountAt, n);
  n = std::min(n, TableCapacity(P));
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t L = kTableEntriesAt + 4 * k;
    for (uint32_t b = 0; b < 4; ++b) page[DataByte(L + b)] = uint8_t(entries[k] >> (8 * b));
  }
  return true;
}

uint32_t DbbtTableEntry(const uint8_t* page, uint32_t k) {
  const uint32_t L = kTableEntriesAt + 4 * k;
  uint32_t v = 0;
  for (uint32_t b = 0; b < 4; ++b) v |= uint32_t(page[DataByte(L + b)]) << (8 * b);
  return v;
}

void ChipIdRelocate(uint8_t* page) {
  std::memmove(page + kChipIdAt, page, kChipIdRecordBytes);
  std::memset(page, 0xFF, kChipIdAt);
}

}  // namespace imxboot
