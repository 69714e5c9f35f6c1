// The named Hamming-family codes of the spare areas, each a pure function on
// the kernel of HammingKernel.h with its format's exact packing.  The schemes'
// own member functions of these names call them.
#pragma once
#include <cstdint>

// The Monahans 6-byte sector code: 6 bytes over one 512-byte sector, read
// as 256 16-bit words (width 1: low byte first; width 2: high byte first),
// split into the streams of even and odd bits; per stream the column
// parities CP0..CP5 and the line parities LP0..LP15 over the 256 words,
// packed two by two (even stream in the lower bit of each pair), not
// complemented; the top four bits of byte 5 are 0.  The schemes' members of
// this name call it.
void ECC_Monahans_6BYTE(const uint8_t* data, uint8_t* ecc, uint8_t width);

namespace ecc {
namespace hamming {

// 3 bytes over 256 bytes, complemented: the XOR of the indices of the bytes
// of odd parity (LO) and of their complements (LE) interleaved in bytes 0
// and 1, the column parities (CO, CE) in bits 7..2 of byte 2.
void Compute256(const uint8_t* data, uint8_t* code);

// 6 bytes over 512: Compute256 of each 256-byte half taken with the bytes of
// every pair exchanged.
void ECC_Monahans_2_3BByte(const uint8_t* data, uint8_t* ecc);

// The software ECC of 512-byte sectors as a 24-bit number, not
// complemented: bits 0-2 CP1 CP3 CP5, bits 3 + j LPj_1 (j = 0..8), bits
// 12-14 CP0 CP2 CP4, bits 15 + j LPj_0; bits 24-31 zero.  `count` bytes
// (512 for every caller).
uint32_t NANDCalcSwEcc(const uint8_t* data, uint32_t count);

// The FlashFX one-bit-correcting code of `count` bytes (512 at every call
// site), every parity complemented: bits 0-5 CP0 .. CP5, bit 6 + 2j the
// line parity of the bytes whose index has bit j clear (LPj_0), bit 7 + 2j
// of those with it set (LPj_1), j = 0 .. 12.
uint32_t DclEccGenerate(const uint8_t* data, uint32_t count);

}  // namespace hamming
}  // namespace ecc
