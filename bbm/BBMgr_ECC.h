// Shared spare-area ECC helpers of the bad-block schemes.
//
// Hamming codes (single-error-correcting line/column parities):
//   EccGen3, EccGen_S, make_ecc_512  -- 3 bytes over 512 data bytes
//   yaffs_ECCCalculate, stream_split, EccGen_OXA6B -- two 256-byte streams
//
// Table-driven binary BCH encoder over GF(2^13) / GF(2^14), t = 1..40:
//   gtx13_1 .. gtx13_40, gtx14_1 .. gtx14_40, BRCM_bch, BCH_ECC_General
// and the 32-bit byte reversal Swap4Byte.
//
// Parity notation (512-byte block, byte index i, bit number b):
//   Ak=v  parity of all bits of the bytes whose index has bit k equal to v
//   Bk=v  parity, over all bytes, of the bits whose number has bit k equal to v
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

// 3-byte ECC of 512 bytes into ecc[0..2], every bit complemented when invert:
//   byte 0: A3=1 A3=0 A2=1 A2=0 A1=1 A1=0 A0=1 A0=0   (bit 7 .. bit 0)
//   byte 1: A7=1 A7=0 A6=1 A6=0 A5=1 A5=0 A4=1 A4=0
//   byte 2: B2=1 B2=0 B1=1 B1=0 B0=1 B0=0 A8=1 A8=0
void EccGen3(const uint8_t* data, bool invert, uint8_t* ecc);
// EccGen3 with invert, written to ecc[0..2].
void EccGen_S(uint8_t* data, uint8_t* ecc);
// EccGen3 without complement over the data taken as big-endian 32-bit words
// whose bytes are numbered from the least significant one (index i XOR 3),
// into ecc[0..2].
void make_ecc_512(uint8_t* data, uint8_t* ecc);

// ECC of two 256-byte streams into a 16-byte spare image: bytes 0..7, 14 and
// 15 are 0xFF; bytes 8..13 carry stream A's parities on the odd and stream
// B's on the even bit positions (not complemented).
void yaffs_ECCCalculate(const uint8_t* streamA, const uint8_t* streamB, uint8_t* out);
// Splits 256 16-bit words (first byte in memory = low 8 bits): bit 2j+1 of
// word i becomes bit j of streamA[i], bit 2j bit j of streamB[i].
void stream_split(uint16_t* words, uint8_t* streamA, uint8_t* streamB);
// stream_split of 256 words, then yaffs_ECCCalculate into out[0..15].
void EccGen_OXA6B(uint16_t* words, uint8_t* out);

// Generator polynomials of the narrow-sense binary BCH codes correcting t
// errors over GF(2^13) (x^13 + x^4 + x^3 + x + 1) and GF(2^14)
// (x^14 + x^12 + x^11 + x + 1): gtx{m}_{t}[j] = coefficient of x^j (0 or 1),
// m*t + 1 entries.  Computed at compile time from the field polynomial.
#define BBM_GTX_DECLARE(M, T) extern const std::array<int, (M) * (T) + 1> gtx##M##_##T;
// clang-format off
#define BBM_GTX_FOR_T(X, M) \
  X(M, 1) X(M, 2) X(M, 3) X(M, 4) X(M, 5) X(M, 6) X(M, 7) X(M, 8) X(M, 9) X(M, 10) \
  X(M, 11) X(M, 12) X(M, 13) X(M, 14) X(M, 15) X(M, 16) X(M, 17) X(M, 18) X(M, 19) X(M, 20) \
  X(M, 21) X(M, 22) X(M, 23) X(M, 24) X(M, 25) X(M, 26) X(M, 27) X(M, 28) X(M, 29) X(M, 30) \
  X(M, 31) X(M, 32) X(M, 33) X(M, 34) X(M, 35) X(M, 36) X(M, 37) X(M, 38) X(M, 39) X(M, 40)
// clang-format on
BBM_GTX_FOR_T(BBM_GTX_DECLARE, 13)
BBM_GTX_FOR_T(BBM_GTX_DECLARE, 14)

// gtx{m}_{t}.data() for m 13 or 14 and t 1..40, else nullptr.
const int* BchGeneratorTable(int m, int t);

// Writes eccBytes parity bytes of the BCH code (m, t) with n code bits and k
// data bits for dataBytes data bytes (first byte's bit 7 = highest message
// coefficient; when 8*dataBytes < k the lowest message cells are 0).  The
// parity x^(n-k) d(x) mod g(x) goes out as a big-endian number: ecc[0]
// carries the highest positions; positions n-k and up are the lowest data
// cells.  Refused with error 39 (ERR_RANGE): m not 13/14, t not 1..40, and
// sizes that would leave the cell arrays (n-k not in 1..m*t, 8*dataBytes > k,
// 8*eccBytes > n, negative counts).
void BRCM_bch(const uint8_t* data, uint8_t* ecc, int m, int n, int k, int t, int dataBytes, int eccBytes);
// 528-byte codeword over GF(2^14): k = 4224 - 14t, dataBytes = k / 8,
// eccBytes = 528 - dataBytes (also stored in *eccBytesOut).
void BCH_ECC_General(const uint8_t* data, uint8_t* ecc, int t, uint8_t* eccBytesOut);

// Copies len bytes from src to dst (when dst is given) and reverses the four
// bytes of every 32-bit unit of dst (or of src); false when len is not a
// multiple of 4 (the copy is made, nothing is reversed).
bool Swap4Byte(uint8_t* src, uint32_t len, uint8_t* dst);
