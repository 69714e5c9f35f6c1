// The NAND command bytes the algorithm writes to the devices (with CLE
// raised), and the bits of the status byte it reads back.
#pragma once
#include <cstdint>

namespace nandcmd {

constexpr uint8_t READ = 0x00;             // read: column and row address follow
constexpr uint8_t READ_CONFIRM = 0x30;     // starts the array read of a two-cycle read
constexpr uint8_t READ_SPARE = 0x50;       // small-page read of the spare area
constexpr uint8_t PROGRAM = 0x80;          // page program: address and data follow
constexpr uint8_t PROGRAM_CONFIRM = 0x10;  // starts programming the page register
constexpr uint8_t ERASE = 0x60;            // block erase: row address follows
constexpr uint8_t ERASE_CONFIRM = 0xD0;    // starts the erase
constexpr uint8_t READ_STATUS = 0x70;      // the status byte follows on every read
constexpr uint8_t READ_ID = 0x90;          // address 00h, then the ID bytes
constexpr uint8_t SET_FEATURES = 0xEF;     // feature address, then four parameters
constexpr uint8_t GET_FEATURES = 0xEE;     // feature address, then four parameters read
constexpr uint8_t RESET = 0xFF;

// Feature address of the array operation mode; parameter P1 bit 3 switches
// the on-chip ECC on.
constexpr uint8_t FEATURE_ARRAY_MODE = 0x90;
constexpr uint8_t ARRAY_MODE_ECC_ON = 0x08;

// Status byte.
constexpr uint8_t STATUS_FAIL = 0x01;           // the last program or erase failed
constexpr uint8_t STATUS_READY = 0x40;          // default ready bit (a device flag may move it)
constexpr uint8_t STATUS_NOT_PROTECTED = 0x80;  // write protect is off

}  // namespace nandcmd
