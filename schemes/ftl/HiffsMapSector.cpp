#include "schemes/ftl/HiffsMapSector.h"

namespace hiffs {

namespace {
constexpr uint8_t kMagic[4] = {0x0E, 0xC7, 0xB3, 0x5D};
constexpr uint32_t kSumOffset = 508;

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
}  // namespace

void MapSectorWrite(uint8_t* dst, uint32_t sequence, uint32_t pageIndex, const uint32_t* entries,
                    uint32_t count) {
  for (int i = 0; i < 4; ++i) dst[i] = kMagic[i];
  Put32(dst + 4, sequence);
  Put32(dst + 8, pageIndex);
  for (uint32_t i = 0; i < kSlots; ++i) Put32(dst + 12 + 4 * i, i < count ? entries[i] : kNoEntry);
  for (uint32_t i = 12 + 4 * kSlots; i < kSumOffset; ++i) dst[i] = 0;
  uint32_t sum = 0;
  for (uint32_t i = 0; i < kSumOffset; i += 4) sum += Get32(dst + i);
  Put32(dst + kSumOffset, sum);
}

}  // namespace hiffs
