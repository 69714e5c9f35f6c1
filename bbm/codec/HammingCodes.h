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

// The 16-bit-word sector code of the GBBM2 XSR pages: 3 bytes over one
// 512-byte sector given as 128 32-bit words whose first byte is the most
// significant; 16-bit word w is the low half of 32-bit word w / 2 for even
// w and its high half for odd w.  Over the 256 words, line parity LP(2k) /
// LP(2k + 1) of the words whose index has bit k clear / set (k = 0..7),
// column parity CP(2k) / CP(2k + 1) of the bit positions 0..15 with bit k
// clear / set (k = 0..3); ecc[0] = ~(LP7 .. LP0), ecc[1] = ~(LP15 .. LP8),
// ecc[2] = ~(CP7 .. CP0), bit 7 first.  Width 0 (and every width but 8)
// selects this code; the byte-wise code of width 8 is not built and throws
// std::invalid_argument.
void ECC_GenM(uint8_t* ecc, const uint8_t* data, uint8_t width);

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

// The page codes of the GBBM 2.2 and XSR control pages, over 512 bytes,
// with LP(2j) / LP(2j + 1) the parity of the bytes whose index has bit j
// clear / set (j = 0..8) and CP0 .. CP5 the column parities of the bits
// 0 2 4 6, 1 3 5 7, 0 1 4 5, 2 3 6 7, 0-3, 4-7.
// GbbmPageEcc4: 4 bytes, ~(LP7 .. LP0), ~(LP15 .. LP8),
// ~(CP5 .. CP0 LP17 LP16) (the complemented EccGen3), then 0xF0 when the
// 512 bytes hold an even number of one bits, 0xA0 when odd.
void GbbmPageEcc4(const uint8_t* data, uint8_t* ecc);
// XsrPageEcc3: 3 bytes, ~(LP13 .. LP6), ~(CP3 CP2 CP1 CP0 LP17 .. LP14),
// ~(LP5 .. LP0 CP5 CP4).
void XsrPageEcc3(const uint8_t* data, uint8_t* ecc);
// The FlashFX one-bit-correcting code of `count` bytes (512 at every call
// site), every parity complemented: bits 0-5 CP0 .. CP5, bit 6 + 2j the
// line parity of the bytes whose index has bit j clear (LPj_0), bit 7 + 2j
// of those with it set (LPj_1), j = 0 .. 12.
uint32_t DclEccGenerate(const uint8_t* data, uint32_t count);

// Bit-pair parities by bit position.  Bit q (0 = least significant) of data
// byte i has the position p = 8 i + q; Pk1 is the XOR of the bits whose p
// has bit k set, Pk0 of those whose p has bit k clear.

// 4 bytes over one 256-byte chunk (k = 0..10), not complemented: the words
// A = sum Pk1 2^k and B = sum Pk0 2^k, each 16-bit little-endian, A first.
void BitPairs256(const uint8_t* chunk, uint8_t code[4]);

// 3 bytes over 512 bytes (k = 0..11), every parity complemented, placed by
// the bus width (byte.bit of Pk1, Pk0; Pk0 the lower bit of each pair):
//   8-bit:  k = 0 at 1.7/1.6, k = 1..4 at 2.1/2.0 .. 2.7/2.6,
//           k = 5..8 at 0.1/0.0 .. 0.7/0.6, k = 9..11 at 1.1/1.0 .. 1.5/1.4
//   16-bit: k = 0, 1 at 1.5/1.4, 1.7/1.6, k = 2..5 at 2.1/2.0 .. 2.7/2.6,
//           k = 6..9 at 0.1/0.0 .. 0.7/0.6, k = 10, 11 at 1.1/1.0, 1.3/1.2
// All-0x00 and all-0xFF data give FF FF FF.
void BitPairs512(const uint8_t* data, uint8_t ecc[3], bool wideBus);

// Over 512 bytes (k = 0..11): the XOR of the bit positions of the 1 bits in
// bits 0-11 (Pk1) and of their complements in bits 16-27 (Pk0), not
// complemented.  All-zero data gives 0.
uint32_t AddressPairs512(const uint8_t* data);

// 3 bytes over 512 bytes, every parity complemented, listed bit 7 first:
// byte 0 P6_1 P6_0 P5_1 P5_0 P4_1 P4_0 P3_1 P3_0, byte 1 P10 .. P7, byte 2
// P2 P1 P0 P11.  All-0x00 and all-0xFF data give FF FF FF.
void AddressParity3(const uint8_t* data, uint8_t ecc[3]);

// The 16-bit fragment code of the header-copy pages, over `len` bytes (a
// multiple of 4, at most 65536): with x_k the parity of bit k over all bytes,
// bit 0 x0^x1^x5^x6^x7, bit 1 x1^x3^x4^x7, bit 2 x0^x1^x2^x4^x6, bit 3
// x0^x2^x3^x5, bits 4-15 the low 12 bits of the XOR of the indices of the
// bytes of odd parity.  The schemes' mphalnand_ECCCalculate calls it.
uint16_t HeaderFragmentCode(const uint8_t* data, uint32_t len);

// The MTK sector code: 4 bytes over 512 bytes, not complemented.  With Ck0 /
// Ck1 the column parities of the bit numbers whose bit k is 0 / 1 (k = 0..2)
// and Rk0 / Rk1 the line parities of the byte indices whose bit k is 0 / 1
// (k = 0..8), from bit 0 up: byte 0 C00 C10 C20 R00 R10 R20 R30 R40, byte 1
// R50 R60 R70 R80 and four zero bits, bytes 2 and 3 the same of the odd
// parities.
void GetECCVal(const uint8_t* data512, uint8_t* ecc4);

// The MTK half-sector code (spare layout version 2): 3 bytes over 256 bytes,
// every parity complemented; from bit 0 up: byte 0 ~R10 .. ~R70 and a zero
// bit, byte 1 ~R51 ~R61 ~R71, a zero bit, ~C00 ~C10 ~C20 ~R00, byte 2 ~C01
// ~C11 ~C21 ~R01 .. ~R41.  256 erased bytes give 7F F7 FF.
void make_ecc_256_ECC2(uint8_t* ecc3, const uint8_t* data256);

// The MTK metadata code: 2 bytes over 8 bytes, complemented; byte 0 ~C00
// ~C10 ~C20 ~R00 ~R10 ~R20 ~R30 and a zero bit, byte 1 ~C01 ~C11 ~C21 ~R01
// ~R11 ~R21, a one bit and a zero bit (R30 covers all eight bytes, R31
// none).  Eight erased bytes give 7F 7F.
void make_ecc_8_ECC2(uint8_t* ecc2, const uint8_t* data8);

// The 3-byte code of the table pages over 512 bytes: every data bit has
// the 12-bit address 8 * i + bit, i the byte's index (its index XOR 1 when
// width is 2, a 16-bit device); bit k of ecc[0] / ecc[1] is the XOR of the
// bits whose address bit k is 0 / 1 (k = 0..7), bits 0-3 / 4-7 of ecc[2]
// those whose address bit 8 + k is 0 / 1 (k = 0..3).  Not complemented.
// The schemes' ECC_Hamming_3BYTE calls it.
void Hamming3Byte(const uint8_t* data, uint8_t* ecc, uint8_t width);

}  // namespace hamming
}  // namespace ecc
