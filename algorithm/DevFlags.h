// The device-flag words of DEVPARMS (reserved2, reserved3, reserved4): each
// bit switches a device quirk on in the algorithm.  A device definition sets
// them; "SFSPCFY: reserved2".. "SFSPCFY: reserved4" override them per job.
#pragma once
#include <cstdint>

namespace devflag {

// ---- reserved2 ----
// The read needs the confirm command (READ 00h, address, 30h): either bit.
constexpr uint32_t R2_TWO_CYCLE_READ = 0x1 | 0x10;
// Interrupts masked while page data are written; after the status poll of
// the mark scan the read confirm (30h) is repeated.
constexpr uint32_t R2_MASK_IRQ_DATA = 0x10;
constexpr uint32_t R2_REPEAT_READ_CONFIRM = R2_MASK_IRQ_DATA;
// Interrupts masked around each address cycle.
constexpr uint32_t R2_MASK_IRQ_ADDR = 0x100;
// The program status is collected right after every page.
constexpr uint32_t R2_STATUS_EVERY_PAGE = 0x1000;
// CE pulsed after the command byte of an addressed command.
constexpr uint32_t R2_CE_PULSE_AFTER_CMD = 0x10000;
// CE pulsed before each ID check of the page-check scan.
constexpr uint32_t R2_CE_PULSE_BEFORE_ID = 0x20000;
// The ready bit of the status byte is 1 << (bits 20-22), not 0x40.
constexpr uint32_t R2_READY_BIT_GIVEN = 0x800000;
constexpr uint32_t R2_READY_BIT_SHIFT = 20;
constexpr uint32_t R2_READY_BIT_FIELD = 0x7;
// The ID check compares the low byte only, whatever the bus width.
constexpr uint32_t R2_ID_LOW_BYTE_ONLY = 0x1000000;

// ---- reserved3 ----
// The devices are reset before a page-program command.
constexpr uint32_t R3_RESET_BEFORE_PROGRAM = 0x1;
// The die is reset after each safety ID check.
constexpr uint32_t R3_RESET_AFTER_ID_CHECK = 0x2;
// The devices are reset before a read command.
constexpr uint32_t R3_RESET_BEFORE_READ = 0x4;
// No die reset after each block erase: one reset of all dies at the end.
constexpr uint32_t R3_RESET_AFTER_ERASE_ONLY = 0x8;
// The die is reset after every verified block.
constexpr uint32_t R3_RESET_AFTER_VERIFY_BLOCK = 0x10;
// 0xFF is written to the data port before the sockets are switched.
constexpr uint32_t R3_IDLE_DATA_BEFORE_SWITCH = 0x20;
// The devices are reset before each bad-block-mark read.
constexpr uint32_t R3_RESET_BEFORE_MARK_READ = 0x40;
// Status pre-delay: 50 x (2^n - 1) microseconds, n = bits 8-11.
constexpr uint32_t R3_BUSY_DELAY_SHIFT = 8;
constexpr uint32_t R3_BUSY_DELAY_FIELD = 0xF;

// ---- reserved4 ----
// Interrupts masked around the command and address of a two-cycle read.
constexpr uint32_t R4_MASK_IRQ_READ = 0x40000000u;
// Erase through the scheme (block by block, as it allows).
constexpr uint32_t R4_ERASE_THROUGH_SCHEME = 0x1;
// READ STATUS re-issued before every status poll; READ ID issued twice in
// the ID check; the ID check of the block after a marked block skipped in
// the scan.
constexpr uint32_t R4_REPEAT_STATUS_AND_ID = 0x2;
// The CPU drives the devices even on an accelerated FPGA.
constexpr uint32_t R4_CPU_ONLY = 0x4;
// Pages that carry the factory bad-block mark; with none of them set the
// mark is on pages 0 and 1.
constexpr uint32_t R4_MARK_PAGE_FIRST = 0x40;         // page 0
constexpr uint32_t R4_MARK_PAGE_SECOND = 0x2000;      // page 1
constexpr uint32_t R4_MARK_PAGE_LAST_BUT_ONE = 0x20;  // pages per block - 2
constexpr uint32_t R4_MARK_PAGE_LAST = 0x10;          // pages per block - 1
constexpr uint32_t R4_MARK_PAGE_BITS =
    R4_MARK_PAGE_FIRST | R4_MARK_PAGE_SECOND | R4_MARK_PAGE_LAST_BUT_ONE | R4_MARK_PAGE_LAST;
// A mark value of 0x00 means bad, any other value good (the default is the
// other way round: 0xFF good, anything else bad).
constexpr uint32_t R4_MARK_ZERO_IS_BAD = 0x80;
// Number of dies - 1, bits 8-11.
constexpr uint32_t R4_DIES_SHIFT = 8;
constexpr uint32_t R4_DIES_FIELD = 0xF;
// Block numbers of the die table are die-relative.
constexpr uint32_t R4_DIE_RELATIVE_BLOCKS = 0x1000;
// At power-up VIH is applied before VCC.
constexpr uint32_t R4_VIH_BEFORE_VCC = 0x80000000u;

}  // namespace devflag
