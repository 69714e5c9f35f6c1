// Device definition of this build: 29F4G08ABADA, 4 Gbit NAND (manufacturer
// 0x2C, device 0xDC) in TSOP48 on socket adapter 7741; 4096 blocks of 64
// pages of 2048 data and 64 spare bytes, 8-bit bus, on-chip ECC per block.
#pragma once
#include "algorithm/DevRecords.h"

class QuarnAlgorithm;

constexpr uint32_t kDevBlocks = 4096;
constexpr uint32_t kPagesPerBlock = 64;
constexpr uint32_t kPageDataBytes = 2048;
constexpr uint32_t kSpareBytes = 64;
constexpr uint32_t kPinCount = 48;

extern DEVPARMS _parms;
extern DEVPINS _pins[kPinCount];
extern DEVSECTORS _sects[kDevBlocks];
extern StdNandParamsPins alg_params;

// Creates the algorithm object of this device in the static pool and
// returns its QuarnAlgorithm view (null when none was made).
QuarnAlgorithm* AlgoCreate();
