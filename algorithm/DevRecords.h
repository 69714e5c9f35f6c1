// The device-definition records the host and the algorithm read.
#pragma once
#include <cstdint>

struct DEVPARMS {
  uint32_t parms_kind;
  uint32_t adapter_id;
  uint8_t parm8a;
  uint8_t parm8b;
  uint16_t manufacturer_id;
  uint16_t device_id;
  uint8_t data_width;
  uint8_t pad15;
  uint8_t parm16;
  uint8_t pad17[3];
  uint32_t sector_count;
  uint16_t pin_count;
  uint16_t voltage_vcc;
  uint16_t voltage_vpp;
  uint16_t voltage_vih;
  uint16_t voltage_ref;
  uint16_t pad34;
  uint32_t erase_polls;
  uint32_t status_polls;
  uint32_t parm44;
  uint32_t reserved1;
  uint32_t reserved2;
  uint32_t reserved3;
  uint32_t reserved4;
  uint16_t voltage_vcc_high;
  uint16_t voltage_vpp_high;
  uint16_t voltage_vih_high;
  uint16_t voltage_vcc_low;
  uint16_t voltage_vpp_low;
  uint16_t voltage_vih_low;
  uint16_t voltage_vcc_prog;
  uint16_t voltage_vpp_prog;
  uint16_t voltage_vih_prog;
  uint16_t pad82;
};

// One package pin: identifier (PIN_NAME_E) and kind.
struct DEVPIN {
  uint32_t id;
  uint32_t kind;
};
using DEVPINS = DEVPIN;

// One block of the device's linear address space (data and spare bytes);
// the device definition holds one record per block.
struct DEVSECTORS {
  uint32_t first;
  uint32_t last;
};

struct DEVSECTORGROUPS;
struct DEVPARMS_64;
