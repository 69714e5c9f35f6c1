#include "schemes/ftl/HiffsMapSector.h"

#include "bbm/ByteOrder.h"

namespace hiffs {

namespace {
constexpr uint8_t kMagic[4] = {0x0E, 0xC7, 0xB3, 0x5D};
constexpr uint32_t kSumOffset = 508;

using byteorder::GetLe32;
using byteorder::PutLe32;

}  // namespace

void MapSectorWrite(uint8_t* dst, uint32_t sequence, uint32_t pageIndex, const uint32_t* entries,
                    uint32_t count) {
  for (int i = 0; i < 4; ++i) dst[i] = kMagic[i];
  PutLe32(dst + 4, sequence);
  PutLe32(dst + 8, pageIndex);
  for (uint32_t i = 0; i < kSlots; ++i) PutLe32(dst + 12 + 4 * i, i < count ? entries[i] : kNoEntry);
  for (uint32_t i = 12 + 4 * kSlots; i < kSumOffset; ++i) dst[i] = 0;
  uint32_t sum = 0;
  for (uint32_t i = 0; i < kSumOffset; i += 4) sum += GetLe32(dst + i);
  PutLe32(dst + kSumOffset, sum);
}

}  // namespace hiffs
