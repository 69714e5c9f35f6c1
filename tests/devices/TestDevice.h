// Test device definitions of other geometries: this build's device records
// with another number of blocks, pages per block, data and spare bytes (the
// chips keep the five-cycle addressing of the simulated NAND).  A job of a
// scheme laid out for such pages runs on one through the job runner:
//
//   testdevice::Use(testdevice::kSmallPage);    // the module's creator
//   opt.chip_geometry = testdevice::Chips(testdevice::kSmallPage);
//   ... run the job ...
//   testdevice::UseBuildDevice();
#pragma once
#include <cstdint>

#include "sim/SimNand.h"

namespace testdevice {

struct Device {
  uint32_t blocks, pages, data_bytes, spare_bytes, blk_bad_max;
};

// 256 blocks of 32 pages of 512 + 16 bytes.
constexpr Device kSmallPage = {256, 32, 512, 16, 8};
// 2048 blocks of 64 pages of 2048 + 64 bytes: this build's page on half
// the blocks.
constexpr Device kHalfDevice = {2048, 64, 2048, 64, 40};

sim::NandGeometry Chips(const Device& d);
// Makes the module create the algorithm object of device d.
void Use(const Device& d);
// Back to this build's device definition.
void UseBuildDevice();

}  // namespace testdevice
