// A test device definition of small pages: this build's device records
// with 256 blocks of 32 pages of 512 + 16 bytes (the chips keep the
// five-cycle addressing of the simulated NAND).  For jobs of schemes laid
// out for 512 + 16-byte pages.
#pragma once
#include <cstdint>

#include "sim/SimNand.h"

class QuarnAlgorithm;

namespace testdevice {

constexpr uint32_t kSmallBlocks = 256;
constexpr uint32_t kSmallPages = 32;
constexpr uint32_t kSmallData = 512;
constexpr uint32_t kSmallSpare = 16;

// The chips' geometry of the device.
sim::NandGeometry SmallPageGeometry();
// Creates the algorithm object of the device (the module's creator while a
// test runs it; LmAlgSetCreator).
QuarnAlgorithm* CreateSmallPageDevice();

}  // namespace testdevice
