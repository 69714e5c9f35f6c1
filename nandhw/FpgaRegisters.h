// The programmer FPGA as the access layer addresses it: the host's register
// numbers (FlashProgAPI::RegAddrGet), the offsets of the sequencer block
// and its RAMs from the block's base (the 64 KB page of the NAND control
// register), the fixed board addresses of the mass-storage loader and the
// free-running counter, and the register bits the layer sets and tests.
#pragma once
#include <cstdint>

#include "platform/Bus.h"

namespace fpga {

// ---- FPGA versions (the version register's low half) ----
// Standard FPGAs have version 8 to 0x0FFF (the top nibble clear).
constexpr uint16_t VERSION_KIND_MASK = 0xF000;
constexpr uint16_t VERSION_STANDARD_MIN = 8;
constexpr uint16_t VERSION_NANDX16_TSOP = 0xF019;
constexpr uint16_t VERSION_ACCEL = 0xF110;           // sequencer
constexpr uint16_t VERSION_ACCEL_B = 0xF111;         // sequencer
constexpr uint16_t VERSION_ACCEL_BITERR = 0xF116;    // sequencer with a bit-error table
constexpr uint16_t VERSION_PAGEBUF = 0xF112;         // page buffer and mass-storage loader
constexpr uint16_t VERSION_PAGEBUF_BITERR = 0xF117;  // the same with a bit-error table
constexpr uint8_t ACCEL_MIN_REVISION = 3;            // older sequencer FPGAs are refused
constexpr uint8_t PAGEBUF_MIN_REVISION = 2;

// ---- host register numbers ----
constexpr uint32_t REG_DUT_DRIVE0 = 0;  // per-DUT drive registers, DUT 0..3 = 0..3
constexpr uint32_t REG_NAND_CTRL = 4;   // CE, CLE and ALE bits; its page is the sequencer block
constexpr uint32_t REG_MODE = 5;
constexpr uint32_t REG_DUT_OVERRIDE = 7;
constexpr uint32_t REG_LEGACY_PINS = 8;
constexpr uint32_t REG_AUX = 9;
constexpr uint32_t REG_VERSION = 12;    // version in bits 0-15, revision in bits 24-31
constexpr uint32_t REG_DUT_READ0 = 13;  // per-DUT data reads, DUT 0..3 = 13..16
constexpr uint32_t REG_PIN_FUNC = 21;
constexpr uint32_t REG_NAND_CFG = 26;

// ---- the sequencer block: offsets from its base ----
constexpr bus::addr_t BLOCK_BASE_MASK = 0xFFFF0000u;
constexpr bus::addr_t SM_CTRL = 0x80;
constexpr bus::addr_t SM_CONFIG = 0x84;
constexpr bus::addr_t SM_COUNT = 0x88;
constexpr bus::addr_t SM_COMP_Q = 0x8C;        // compare result, one bit per DUT
constexpr bus::addr_t SM_SWITCH_MASK0 = 0x90;  // three switch masks, 4 bytes apart
constexpr bus::addr_t SM_PIN_SWITCH = 0xA0;
constexpr bus::addr_t SM_BITERR_STATUS = 0xA4;
constexpr bus::addr_t DUT_CE = 0xA8;              // DUT-specific CE lines
constexpr bus::addr_t SM_BUSYWAIT = 0xAC;         // delay before the busy poll, 48 MHz clocks
constexpr bus::addr_t PAGEBUF_START = 0xB0;       // page-buffer FPGA: start of the page
constexpr bus::addr_t MS_BRAM_ADDR = 0x250;       // loader's page-RAM address (in units of 2)
constexpr bus::addr_t PAGE_RAM = 0x10000;         // page buffer 0 (buffer 1 at +0x1000 before revision 4)
constexpr bus::addr_t ADDR_RAM = 0x12000;         // two address sets of five words, 0x20 apart
constexpr bus::addr_t PAGE_RAM2 = 0x14000;        // page buffer 1 from revision 4
constexpr bus::addr_t BITERR_TABLE = 0x16000;     // 0xF116 and 0xF117 only
constexpr bus::addr_t VZ_PAGE_RAM = 0x18000;      // page-buffer FPGA: the loader's ring
constexpr bus::addr_t VZ_PAGE_RAM2 = 0x1A400;     // its second half
constexpr bus::addr_t ADDR_SET1 = 0x20;           // second address set in ADDR_RAM
constexpr bus::addr_t PAGE_RAM_BUFFER1 = 0x1000;  // second page buffer in PAGE_RAM before revision 4

// ---- fixed board addresses ----
constexpr bus::addr_t MS_CTRL_ADDR = 0xFA800218u;
constexpr bus::addr_t MS_REG_ADDR[8] = {0xFA800224u, 0xFA800228u, 0xFA800230u, 0xFA800234u,
                                        0xFA80023Cu, 0xFA800240u, 0xFA800248u, 0xFA80024Cu};
constexpr bus::addr_t FREE_RUN_COUNTER = 0xFA20099Cu;
// CPU window onto the loader's page RAM (addresses wrap at its size).
constexpr bus::addr_t LOADER_WINDOW_ADDR = 0xFA824000u;

// ---- SM_CTRL ----
constexpr uint32_t SM_CTRL_BUSY = 0x1;
constexpr uint32_t SM_CTRL_DUT_TIMEOUT = 0xF0;  // DUTs that never became ready, bits 4-7
constexpr uint32_t SM_CTRL_RUNNING = 0xFF;      // busy or a DUT not done
constexpr uint32_t SM_CTRL_PROGRAM = 0x100;
constexpr uint32_t SM_CTRL_COMPARE_FIRST = 0x200;  // compare, the read command first
constexpr uint32_t SM_CTRL_COMPARE = 0x400;
constexpr uint32_t SM_CTRL_RESET = 0x10000;
constexpr uint32_t SM_CTRL_DATA_INPUT = 0x20000;  // data from the loader, not the CPU
// ---- SM_CONFIG ----
constexpr uint32_t SM_CONFIG_ADDR_BYTES = 0x7;
constexpr uint32_t SM_CONFIG_TWO_BYTE_READ = 0x10;
constexpr uint32_t SM_CONFIG_INTERLEAVED_VERIFY = 0x20;
constexpr uint32_t SM_CONFIG_WIDTH8 = 0x300;
constexpr uint32_t SM_CONFIG_WIDTH16 = 0x400;
constexpr uint32_t SM_CONFIG_WAIT_SHIFT = 12;
constexpr uint32_t SM_CONFIG_WAIT_FIELD = 0x7000;
// ---- SM_COUNT ----
constexpr uint32_t SM_COUNT_WORDS = 0xFFFF;
constexpr uint32_t SM_COUNT_SECOND_BUF_SHIFT = 16;
constexpr uint32_t SM_COUNT_SECOND_BUF = 0x20000000u;  // address set and page buffer 1
// ---- MS_CTRL (the mass-storage loader) ----
constexpr uint32_t MS_BUSY = 0x400;
constexpr uint32_t MS_ERRORS[3] = {0x800, 0x1000, 0x2000};
constexpr uint32_t MS_CUR_BUF = 0x4000;
constexpr uint32_t MS_START = 0x20000;
constexpr uint32_t MS_WRAP = 0x800000;
constexpr uint32_t MS_PAGES = 0x3F000000;  // pages per load - 1, bits 24-29
constexpr uint32_t MS_PAGES_SHIFT = 24;
constexpr uint32_t MS_BRAM_MUX = 0xC0000000u;
constexpr uint32_t MS_BRAM_MUX_LOADER = 0x80000000u;
// ---- host registers' bits ----
constexpr uint16_t NAND_CFG_COMPARE_OWN_DRIVE = 0x0008;  // each DUT compares with its drive register
constexpr uint16_t NAND_CFG_LEGACY_PINS = 0x0100;
constexpr uint16_t MODE_DUT_CE = 0x4000;

}  // namespace fpga
