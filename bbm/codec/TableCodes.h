// The check codes of the pages the bad-block-table skip schemes generate
// (table pages, signature pages, boot and map pages), each a pure function on
// the codec toolkit (EccToolkit.h, HammingKernel.h) with its format's exact
// bit order and packing.  The schemes' member functions of the formats' own
// names (Ecc_bch_1kIn_Out32Byte, bch_encoder, ecc_caculator,
// BCH12::encode_ecc_byte, CalcBCH8m3ECC, NAND_m_Ecc1Calculate) call them.
//
//   uint8_t ecc[32];
//   ecc::table::Bch18Sector(sector, ecc);           // 1024 bytes in, 32 out
//   const uint16_t c = ecc::table::Hamming16(chunk); // 256 bytes in
//
// The engines are built on first use and only read afterwards; nothing else
// is kept between calls, and the results are the same bytes on every
// machine.  A size outside a code's range that the caller cannot have been
// given from outside (a programming error) throws std::invalid_argument;
// sizes and parameters that come from a job are answered with a refusal.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bbm/codec/EccToolkit.h"

namespace ecc {
namespace table {

// ---------------------------------------------------------------------------
// BCH-18 of 1 KiB sectors
//
// Binary BCH over GF(2^14) with x^14 + x^5 + x^3 + x + 1 (0x402B), t = 18:
// g(x) = lcm of the minimal polynomials of alpha^1 .. alpha^36, degree 252.
// Message bit i = bit i % 8 of sector byte i / 8 (least significant first),
// bit 0 the highest coefficient; r(x) = x^252 m(x) mod g(x); parity bit
// r[i] = the coefficient of x^(251 - i); ECC byte j bit k = r[8j + k], the
// top four bits of byte 31 zero.
constexpr uint32_t kBch18SectorBytes = 1024;
constexpr uint32_t kBch18EccBytes = 32;
constexpr int kBch18ParityBits = 252;
constexpr int kBch30ParityBits = 420;

void Bch18Sector(const uint8_t* sector, uint8_t* ecc);

// The generator tables, one coefficient (0 or 1) per entry, highest degree
// first: selector 0 the t = 18 code (253 entries), any other selector the
// t = 30 code of the same field (421 entries).
const std::vector<uint8_t>& Bch18Generator(int selector);

// Bit arrays of one byte per bit: out[8i + k] = bit k of in[i]; and back,
// out[i] = the sum of (in[8i + k] & 1) << k.
void BitsExpand(const uint8_t* in, uint8_t* out, size_t bytes);
void BitsContract(const uint8_t* in, uint8_t* out, size_t bytes);

// The systematic encoder on bit arrays: codeword[0 .. k-1] = bits[0 .. k-1],
// codeword[k .. n-1] = the parity bits of the selected code, highest
// coefficient first.  n - k must be that code's parity length (252 or 420).
void Bch18Encode(uint8_t* codeword, const uint8_t* bits, int selector, int k, int n);

// ---------------------------------------------------------------------------
// BCH-4 of up to 520 bytes, 7 code bytes
//
// GF(2^13) with x^13 + x^4 + x^3 + x + 1 (0x201B), t = 4, g = 0x14523043AB86AB
// (degree 52); bytes in order, each most significant bit first; the 52
// parity bits from x^51 down, left-justified in 7 bytes (the low four bits of
// byte 6 zero).  Answers -1 for more than 520 bytes (nothing written), else 0.
constexpr uint32_t kBch4MaxBytes = 520;
constexpr uint32_t kBch4CodeBytes = 7;
int Bch4Code7(const uint8_t* data, uint32_t len, uint8_t* code);

// ---------------------------------------------------------------------------
// BCH-12 of 518-byte sectors, 20 parity bytes
//
// GF(2^13) with 0x201B, t = 12, g = lcm of the minimal polynomials of
// alpha^1 .. alpha^24 (degree 156); bytes most significant bit first; the
// 156 parity bits from x^155 down, left-justified in 20 bytes.
constexpr uint32_t kBch12SectorBytes = 518;
constexpr uint32_t kBch12ParityBytes = 20;
void Bch12Sector(const uint8_t* sector, uint8_t* parity);
// g, index = degree (157 entries).
const BinPoly& Bch12Generator();

// ---------------------------------------------------------------------------
// Table-driven BCH over GF(2^13) (0x201B, field 0) or GF(2^14) (0x402B,
// field 1) for t = 2, 4, .. 40
//
// The generator of (m, t) as a string of m t + 1 characters '0' and '1',
// character i the coefficient of x^i, computed by rule; nullptr for a t or m
// outside the table.
const std::string* GeneratorString(int m, int t);

// The rounding step of the output length: for x > 0 the integer part plus
// one (an exact integer is raised too), 0 for 0, the integer part below 0.
float Ceil01(float x);

// The parity of the first nbits (at most 8192) bits of data, bit i = bit
// i % 8 of byte i / 8, bit 0 the highest coefficient: out byte k bit b = the
// coefficient of x^(mt - 1 - 8k - b) while that is not negative, then zero
// bits, over 32-bit words of the length Ceil01 gives (16 bytes for m 13,
// t 8).  Answers the number of bytes written (at most kTableBchMaxOut), or
// -1 when t, field or nbits is refused (nothing written).
constexpr uint32_t kTableBchMaxBits = 8192;
constexpr int kTableBchMaxOut = 80;
int TableBch(int t, uint32_t nbits, int field, const uint8_t* data, uint8_t* out);

// ---------------------------------------------------------------------------
// The 16-bit code of 256 bytes (one per chunk of a QJ table page)
//
// Data bit p = 8 byte + bit (bit 0 the least significant, p = 0 .. 2047):
// bits 0..10 the XOR of the positions of the bits that are 1, bit 11 0,
// bit 12 the parity of the bits at even positions, bit 13 the parity of the
// bits whose position has bit 1 clear, bit 14 0, bit 15 the parity of bits
// 1..10 and 13 of the code.
constexpr uint32_t kHamming16ChunkBytes = 256;
uint16_t Hamming16(const uint8_t* chunk);

}  // namespace table
}  // namespace ecc
