// Test device definitions: this build's device records with fewer blocks
// (and, for the 4 KiB-page layouts, pages of 4096 + 224 bytes), so that
// the skip schemes writing the device's top blocks run whole jobs on small
// devices; or on a 16-bit bus.
#pragma once
#include <cstdint>

#include "sim/SimNand.h"

class QuarnAlgorithm;

namespace skipdevice {

struct Shape {
  uint32_t blocks;
  uint32_t pages;
  uint32_t data;   // bytes
  uint32_t spare;  // bytes
  uint32_t blk_bad_max;
  uint8_t width = 8;  // bus width in bits
};

// 64 blocks of 16 pages of 2048 + 64 bytes, at most 8 bad blocks.
constexpr Shape kSmall2K{64, 16, 2048, 64, 8};
// 64 blocks of 16 pages of 4096 + 224 bytes, at most 8 bad blocks.
constexpr Shape kSmall4K{64, 16, 4096, 224, 8};
// 64 blocks of 16 pages of 2048 + 128 bytes, at most 8 bad blocks.
constexpr Shape kSmall2K128{64, 16, 2048, 128, 8};
// This build's device on a 16-bit bus: 4096 blocks of 64 pages of 1024 + 32
// words.
constexpr Shape kWide16{4096, 64, 2048, 64, 80, 16};
// 64 blocks of 64 pages of 1024 + 32 words.
constexpr Shape kSmallWide16{64, 64, 2048, 64, 8, 16};

// The chips of a shape.
sim::NandGeometry Chips(const Shape& s);
// The module's device creator for `s` (LmAlgSetCreator); the shape is held
// until the next call.
using Creator = QuarnAlgorithm* (*)();
Creator CreatorOf(const Shape& s);

}  // namespace skipdevice
