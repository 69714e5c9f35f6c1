#include "devices/MTI_29F4G08ABADA_TSOP48_W7741.h"

#include "algorithm/DevFlags.h"
#include "algorithm/StdNand.h"
#include "loadmodule/lm_alg.h"

// clang-format off
DEVPARMS _parms = {
    1,       // parms_kind
    7741,    // adapter_id
    0x64, 0,
    0x2C,    // manufacturer_id
    0xDC,    // device_id
    8,       // data_width
    0, 0x21, {0, 0, 0},
    kDevBlocks,  // sector_count
    kPinCount,   // pin_count
    330,     // voltage_vcc (3.30 V)
    800,     // voltage_vpp
    300,     // voltage_vih
    0,       // voltage_ref
    0,
    30000,   // erase_polls
    750,     // status_polls
    3,
    0x8000,  // reserved1: mark at spare byte 0
    0x1,     // reserved2: two-cycle read command (devflag::R2_TWO_CYCLE_READ)
    0,       // reserved3
    devflag::R4_MARK_PAGE_FIRST,  // reserved4: the mark is on page 0
    0, 0, 0, 0, 0, 0, 0, 0, 0,
    0,
};
// clang-format on

namespace {

// Pins not listed are not connected (identifier 31, kind 0).
struct PinTable {
  DEVPINS pins[kPinCount];
  constexpr PinTable() : pins() {
    for (uint32_t i = 0; i < kPinCount; ++i) pins[i] = {31, 0};
    set(7, 15, 1);  // ready/busy
    set(8, 9, 4);   // read enable
    set(9, 8, 1);   // chip enable
    set(10, 226, 1);
    set(12, 1, 10);  // VCC
    set(37, 1, 10);
    set(13, 3, 11);  // ground
    set(36, 3, 11);
    set(16, 189, 1);                                          // CLE
    set(17, 188, 1);                                          // ALE
    set(18, 10, 4);                                           // write enable
    set(19, 12, 1);                                           // write protect
    for (uint32_t k = 0; k < 4; ++k) set(29 + k, 32 + k, 4);  // data lines 0-3
    for (uint32_t k = 0; k < 4; ++k) set(41 + k, 36 + k, 4);  // data lines 4-7
  }
  constexpr void set(uint32_t packagePin, uint32_t id, uint32_t kind) { pins[packagePin - 1] = {id, kind}; }
};

// Block i spans i * 135168 .. i * 135168 + 135167 (64 pages of 2112 bytes).
struct SectorTable {
  DEVSECTORS sects[kDevBlocks];
  constexpr SectorTable() : sects() {
    constexpr uint32_t kBlockBytes = kPagesPerBlock * (kPageDataBytes + kSpareBytes);
    for (uint32_t i = 0; i < kDevBlocks; ++i) sects[i] = {i * kBlockBytes, i * kBlockBytes + kBlockBytes - 1};
  }
};

constexpr PinTable kPinTable;
constexpr SectorTable kSectorTable;

template <typename T, size_t N>
void copy_table(T (&dst)[N], const T (&src)[N]) {
  for (size_t i = 0; i < N; ++i) dst[i] = src[i];
}

}  // namespace

DEVPINS _pins[kPinCount];
DEVSECTORS _sects[kDevBlocks];

StdNandParamsPins alg_params = {
    kDevBlocks,      // device blocks
    kDevBlocks,      // image blocks
    kPagesPerBlock,  // pages per block
    80,              // maximum bad blocks
    kPageDataBytes,  // page data words
    kSpareBytes,     // spare words
    3,               // address kind: five cycles
    30,              // read busy polls
    500,             // reset busy polls
    10,              // WE
    9,               // OE
    188,             // ALE
    189,             // CLE
    8,               // CE
    0,               // SE
    nullptr,         // "Bad block handling type"
    0,               // block base
    0,
    0,  // FPGA wait states
    {0, 0},
};

QuarnAlgorithm* AlgoCreate() {
  StdNand* alg = StdNand::CreateObj(&_parms, _pins, _sects, &alg_params, 0, 0, 0, 0, 0, false);
  return alg != nullptr ? alg->QuarnView() : nullptr;
}

namespace {
// Fills the records before anything runs and installs this device's
// AlgoCreate as the module's creator.
struct DeviceRegistration {
  DeviceRegistration() {
    copy_table(_pins, kPinTable.pins);
    copy_table(_sects, kSectorTable.sects);
    LmAlgSetCreator(AlgoCreate);
  }
};
const DeviceRegistration s_device_registration;
}  // namespace
