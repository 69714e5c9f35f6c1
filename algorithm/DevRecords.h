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

// NAND geometry and FPGA pins of a device definition (72 bytes on the
// controller).  Pin fields hold PIN_NAME_E numbers.
struct StdNandParamsPins {
  uint32_t dev_blocks;  // blocks of the device
  uint32_t img_blocks;  // blocks the image may fill
  uint32_t pages_per_blk;
  uint32_t blk_bad_max;   // maximum bad blocks per device
  uint32_t page_size;     // page data size in bus words
  uint32_t spare_size;    // spare size in bus words
  uint32_t ale_style;     // address kind 0..7
  uint32_t read_timeout;  // read busy polls
  uint32_t reset_polls;   // reset busy polls
  uint32_t pin_we;
  uint32_t pin_oe;
  uint32_t pin_ale;
  uint32_t pin_cle;
  uint32_t pin_ce;
  uint32_t pin_se;
  const char* bb_type_sf_name;  // null: "Bad block handling type"
  uint32_t block_base;          // added to block numbers of the block-enable lists
  uint8_t b68;
  uint8_t fpga_wait_states;  // for the sequencer parameters
  uint8_t b70[2];
};

// The parameter set of device definitions before the pins were added; no
// longer accepted.
struct StdNandParams {
  uint32_t dev_blocks;
  uint32_t img_blocks;
  uint32_t pages_per_blk;
  uint32_t blk_bad_max;
  uint32_t page_size;
  uint32_t spare_size;
  uint32_t ale_style;
  uint32_t read_timeout;
  uint32_t reset_polls;
};

// One die of a multi-die device.
struct NandDieInfo {
  uint16_t device_id;    // device id the die answers with
  uint32_t ce_pin;       // PIN_NAME_E of the die's chip enable
  uint32_t first_block;  // first physical block of the die
  uint32_t last_block;   // last physical block of the die
};

// One OTP sector of a device with an OTP area.
struct NAND_OTP_Sector {
  uint32_t image_sector;  // image sector (block) number
  uint32_t dev_block;     // device block
  uint32_t first_page;
  uint32_t column;  // column address of the sector
};

// The OTP area of a device: how to enter it and where its sectors lie.
struct NAND_OTP_Info {
  uint32_t num_sectors;
  uint32_t entry_len;         // bytes of the entry command sequence
  const uint8_t* entry_cmds;  // the entry command bytes
  uint32_t flags;             // bit 0: read confirm after the address; bit 1: program confirm
  uint8_t read_confirm;
  uint8_t prog_confirm;
  const NAND_OTP_Sector* sectors;
};
