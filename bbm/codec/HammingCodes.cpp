// Packings of the named Hamming-family codes.  Each table lists the output
// bytes as the format defines them; the kernel supplies the parities.
#include "bbm/codec/HammingCodes.h"

#include "bbm/codec/HammingKernel.h"

#include <stdexcept>

namespace ecc {
namespace hamming {

namespace {

// Monahans 6-byte code, stream 0 = even bits (E), stream 1 = odd bits (O).
// CP0, CP2, CP4 are the column parities over the bit numbers with bit 0, 1, 2
// clear (C0), CP1, CP3, CP5 with it set (C1); LP(2n) = L0(n), LP(2n+1) = L1(n).
constexpr ByteSpec kMonahans6[6] = {
    Lsb(C0(0), C0(0, 1), C0(1), C0(1, 1), C0(2), C0(2, 1), L0(0), L0(0, 1)),  // CP0 CP2 CP4 LP0
    Lsb(L0(1), L0(1, 1), L0(2), L0(2, 1), L0(3), L0(3, 1), L0(4), L0(4, 1)),  // LP2 LP4 LP6 LP8
    Lsb(L0(5), L0(5, 1), L0(6), L0(6, 1), L0(7), L0(7, 1), C1(0), C1(0, 1)),  // LP10 LP12 LP14 CP1
    Lsb(C1(1), C1(1, 1), C1(2), C1(2, 1), L1(0), L1(0, 1), L1(1), L1(1, 1)),  // CP3 CP5 LP1 LP3
    Lsb(L1(2), L1(2, 1), L1(3), L1(3, 1), L1(4), L1(4, 1), L1(5), L1(5, 1)),  // LP5 LP7 LP9 LP11
    Lsb(L1(6), L1(6, 1), L1(7), L1(7, 1), Z(), Z(), Z(), Z()),                // LP13 LP15
};

// Compute256: LOk = L1(k), LEk = L0(k) (the XOR of 255 - i is the XOR of
// i ^ 0xFF), COk = C1(k), CEk = C0(k) (7 - j = j ^ 7); all complemented.
constexpr ByteSpec kCompute256[3] = {
    Not(Msb(L1(7), L0(7), L1(6), L0(6), L1(5), L0(5), L1(4), L0(4))),
    Not(Msb(L1(3), L0(3), L1(2), L0(2), L1(1), L0(1), L1(0), L0(0))),
    Not(Msb(C1(2), C0(2), C1(1), C0(1), C1(0), C0(0), Z(), Z())),
};

// NANDCalcSwEcc as three bytes of a little-endian word.
constexpr ByteSpec kNandSwEcc[3] = {
    Lsb(C1(0), C1(1), C1(2), L1(0), L1(1), L1(2), L1(3), L1(4)),  // CP1 CP3 CP5 LP0_1 .. LP4_1
    Lsb(L1(5), L1(6), L1(7), L1(8), C0(0), C0(1), C0(2), L0(0)),  // LP5_1 .. LP8_1 CP0 CP2 CP4 LP0_0
    Lsb(L0(1), L0(2), L0(3), L0(4), L0(5), L0(6), L0(7), L0(8)),  // LP1_0 .. LP8_0
};

// The lines and columns of 512 bytes: LP(2j) = L0(j), LP(2j + 1) = L1(j);
// CP0 .. CP5 = C0(0) C1(0) C0(1) C1(1) C0(2) C1(2).
constexpr ByteSpec kLp7to0 = Msb(L1(3), L0(3), L1(2), L0(2), L1(1), L0(1), L1(0), L0(0));
constexpr ByteSpec kLp15to8 = Msb(L1(7), L0(7), L1(6), L0(6), L1(5), L0(5), L1(4), L0(4));

constexpr ByteSpec kGbbmPage[3] = {
    Not(kLp7to0), Not(kLp15to8),
    Not(Msb(C1(2), C0(2), C1(1), C0(1), C1(0), C0(0), L1(8), L0(8))),  // CP5 .. CP0 LP17 LP16
};

constexpr ByteSpec kXsrPage[3] = {
    Not(Msb(L1(6), L0(6), L1(5), L0(5), L1(4), L0(4), L1(3), L0(3))),  // LP13 .. LP6
    Not(Msb(C1(1), C0(1), C1(0), C0(0), L1(8), L0(8), L1(7), L0(7))),  // CP3 .. CP0 LP17 .. LP14
    Not(Msb(L1(2), L0(2), L1(1), L0(1), L1(0), L0(0), C1(2), C0(2))),  // LP5 .. LP0 CP5 CP4
};

// ECC_GenM over 256 16-bit words: the same line bytes, CP7 .. CP0 over the
// 16 bit positions.
constexpr ByteSpec kGenM[3] = {
    Not(kLp7to0),
    Not(kLp15to8),
    Not(Msb(C1(3), C0(3), C1(2), C0(2), C1(1), C0(1), C1(0), C0(0))),
};

// DclEccGenerate as four bytes of a little-endian word, all complemented.
constexpr ByteSpec kDclEcc[4] = {
    Not(Lsb(C0(0), C1(0), C0(1), C1(1), C0(2), C1(2), L0(0), L1(0))),  // CP0 .. CP5, LP0_0 LP0_1
    Not(Lsb(L0(1), L1(1), L0(2), L1(2), L0(3), L1(3), L0(4), L1(4))),
    Not(Lsb(L0(5), L1(5), L0(6), L1(6), L0(7), L1(7), L0(8), L1(8))),
    Not(Lsb(L0(9), L1(9), L0(10), L1(10), L0(11), L1(11), L0(12), L1(12))),
};

// BitPairs256: A = P0_1 .. P10_1, B = P0_0 .. P10_0.
constexpr ByteSpec kBitPairs256[4] = {
    Lsb(A1(0), A1(1), A1(2), A1(3), A1(4), A1(5), A1(6), A1(7)),
    Lsb(A1(8), A1(9), A1(10), Z(), Z(), Z(), Z(), Z()),
    Lsb(A0(0), A0(1), A0(2), A0(3), A0(4), A0(5), A0(6), A0(7)),
    Lsb(A0(8), A0(9), A0(10), Z(), Z(), Z(), Z(), Z()),
};

// BitPairs512 by bus width, complemented; each pair Pk0 then Pk1.
constexpr ByteSpec kBitPairs512x8[3] = {
    Not(Lsb(A0(5), A1(5), A0(6), A1(6), A0(7), A1(7), A0(8), A1(8))),
    Not(Lsb(A0(9), A1(9), A0(10), A1(10), A0(11), A1(11), A0(0), A1(0))),
    Not(Lsb(A0(1), A1(1), A0(2), A1(2), A0(3), A1(3), A0(4), A1(4))),
};
constexpr ByteSpec kBitPairs512x16[3] = {
    Not(Lsb(A0(6), A1(6), A0(7), A1(7), A0(8), A1(8), A0(9), A1(9))),
    Not(Lsb(A0(10), A1(10), A0(11), A1(11), A0(0), A1(0), A0(1), A1(1))),
    Not(Lsb(A0(2), A1(2), A0(3), A1(3), A0(4), A1(4), A0(5), A1(5))),
};

// AddressPairs512 as four bytes of a little-endian word.
constexpr ByteSpec kAddressPairs[4] = {
    Lsb(A1(0), A1(1), A1(2), A1(3), A1(4), A1(5), A1(6), A1(7)),
    Lsb(A1(8), A1(9), A1(10), A1(11), Z(), Z(), Z(), Z()),
    Lsb(A0(0), A0(1), A0(2), A0(3), A0(4), A0(5), A0(6), A0(7)),
    Lsb(A0(8), A0(9), A0(10), A0(11), Z(), Z(), Z(), Z()),
};

constexpr ByteSpec kAddressParity3[3] = {
    Not(Msb(A1(6), A0(6), A1(5), A0(5), A1(4), A0(4), A1(3), A0(3))),
    Not(Msb(A1(10), A0(10), A1(9), A0(9), A1(8), A0(8), A1(7), A0(7))),
    Not(Msb(A1(2), A0(2), A1(1), A0(1), A1(0), A0(0), A1(11), A0(11))),
};

// MTK sector code: Ck0 = C0(k), Ck1 = C1(k), Rk0 = L0(k), Rk1 = L1(k).
constexpr ByteSpec kMtkSector[4] = {
    Lsb(C0(0), C0(1), C0(2), L0(0), L0(1), L0(2), L0(3), L0(4)),
    Lsb(L0(5), L0(6), L0(7), L0(8), Z(), Z(), Z(), Z()),
    Lsb(C1(0), C1(1), C1(2), L1(0), L1(1), L1(2), L1(3), L1(4)),
    Lsb(L1(5), L1(6), L1(7), L1(8), Z(), Z(), Z(), Z()),
};

// MTK version-2 codes, complemented but for their constant bits.
constexpr ByteSpec kMtkHalfSector[3] = {
    Lsb(~L0(1), ~L0(2), ~L0(3), ~L0(4), ~L0(5), ~L0(6), ~L0(7), Z()),
    Lsb(~L1(5), ~L1(6), ~L1(7), Z(), ~C0(0), ~C0(1), ~C0(2), ~L0(0)),
    Lsb(~C1(0), ~C1(1), ~C1(2), ~L1(0), ~L1(1), ~L1(2), ~L1(3), ~L1(4)),
};
constexpr ByteSpec kMtkMeta[2] = {
    Lsb(~C0(0), ~C0(1), ~C0(2), ~L0(0), ~L0(1), ~L0(2), ~L0(3), Z()),
    Lsb(~C1(0), ~C1(1), ~C1(2), ~L1(0), ~L1(1), ~L1(2), O(), Z()),
};

void Compute256Of(const uint8_t* data, uint8_t indexXor, uint8_t* code) {
  const Stream s = StreamOf(Accumulate(data, 256, {Unit::Byte, indexXor}));
  Pack(&s, kCompute256, code);
}

}  // namespace

void Compute256(const uint8_t* data, uint8_t* code) { Compute256Of(data, 0, code); }

uint32_t NANDCalcSwEcc(const uint8_t* data, uint32_t count) {
  const Stream s = StreamOf(Accumulate(data, count, {Unit::Byte, 0}));
  return PackWord(&s, kNandSwEcc);
}

uint32_t DclEccGenerate(const uint8_t* data, uint32_t count) {
  const Stream s = StreamOf(Accumulate(data, count, {Unit::Byte, 0}));
  return PackWord(&s, kDclEcc);
}

void BitPairs256(const uint8_t* chunk, uint8_t code[4]) {
  const Stream s = StreamOf(Accumulate(chunk, 256, {Unit::Byte, 0}));
  Pack(&s, kBitPairs256, code);
}

void BitPairs512(const uint8_t* data, uint8_t ecc[3], bool wideBus) {
  const Stream s = StreamOf(Accumulate(data, 512, {Unit::Byte, 0}));
  if (wideBus)
    Pack(&s, kBitPairs512x16, ecc);
  else
    Pack(&s, kBitPairs512x8, ecc);
}

uint32_t AddressPairs512(const uint8_t* data) {
  const Stream s = StreamOf(Accumulate(data, 512, {Unit::Byte, 0}));
  return PackWord(&s, kAddressPairs);
}

void AddressParity3(const uint8_t* data, uint8_t ecc[3]) {
  const Stream s = StreamOf(Accumulate(data, 512, {Unit::Byte, 0}));
  Pack(&s, kAddressParity3, ecc);
}

void ECC_Monahans_2_3BByte(const uint8_t* data, uint8_t* ecc) {
  Compute256Of(data, 1, ecc);
  Compute256Of(data + 256, 1, ecc + 3);
}

void GetECCVal(const uint8_t* data512, uint8_t* ecc4) {
  const Stream s = StreamOf(Accumulate(data512, 512, {Unit::Byte, 0}));
  Pack(&s, kMtkSector, ecc4);
}

void make_ecc_256_ECC2(uint8_t* ecc3, const uint8_t* data256) {
  const Stream s = StreamOf(Accumulate(data256, 256, {Unit::Byte, 0}));
  Pack(&s, kMtkHalfSector, ecc3);
}

void make_ecc_8_ECC2(uint8_t* ecc2, const uint8_t* data8) {
  const Stream s = StreamOf(Accumulate(data8, 8, {Unit::Byte, 0}));
  Pack(&s, kMtkMeta, ecc2);
}

void GbbmPageEcc4(const uint8_t* data, uint8_t* ecc) {
  const Stream s = StreamOf(Accumulate(data, 512, {Unit::Byte, 0}));
  Pack(&s, kGbbmPage, ecc);
  ecc[3] = s.parity ? 0xA0 : 0xF0;
}

void XsrPageEcc3(const uint8_t* data, uint8_t* ecc) {
  const Stream s = StreamOf(Accumulate(data, 512, {Unit::Byte, 0}));
  Pack(&s, kXsrPage, ecc);
}

namespace {
constexpr ByteSpec kHamming3Byte[3] = {
    Lsb(A0(0), A0(1), A0(2), A0(3), A0(4), A0(5), A0(6), A0(7)),
    Lsb(A1(0), A1(1), A1(2), A1(3), A1(4), A1(5), A1(6), A1(7)),
    Lsb(A0(8), A0(9), A0(10), A0(11), A1(8), A1(9), A1(10), A1(11)),
};
}  // namespace

void Hamming3Byte(const uint8_t* data, uint8_t* ecc, uint8_t width) {
  const Stream s = StreamOf(Accumulate(data, 512, {Unit::Byte, uint8_t(width == 2 ? 1 : 0)}));
  Pack(&s, kHamming3Byte, ecc);
}

uint16_t HeaderFragmentCode(const uint8_t* data, uint32_t len) {
  if (len % 4 != 0) throw std::invalid_argument("HeaderFragmentCode: length not a multiple of 4");
  const Stream st = StreamOf(Accumulate(data, len, {Unit::Byte, 0}));
  const uint32_t code =
      st.Cols(0xE3) | st.Cols(0x9A) << 1 | st.Cols(0x57) << 2 | st.Cols(0x2D) << 3 | st.line << 4;
  return uint16_t(code);
}

}  // namespace hamming
}  // namespace ecc

void ECC_Monahans_6BYTE(const uint8_t* data, uint8_t* ecc, uint8_t width) {
  using namespace ecc::hamming;
  const Sums sums = Accumulate(data, 256, {width == 2 ? Unit::Word16Be : Unit::Word16Le, 0});
  const Stream st[2] = {StreamOf(sums, Bits::Even), StreamOf(sums, Bits::Odd)};
  Pack(st, kMonahans6, ecc);
}

void ECC_GenM(uint8_t* ecc, const uint8_t* data, uint8_t width) {
  using namespace ecc::hamming;
  if (width == 8) throw std::invalid_argument("ECC_GenM: the byte-wise code (width 8) is not built");
  // Bytes 4m, 4m + 1 are the high half of word m (16-bit word 2m + 1),
  // bytes 4m + 2, 4m + 3 its low half (word 2m): unit u has index u ^ 1.
  const Stream s = StreamOf(Accumulate(data, 256, {Unit::Word16Be, 1}));
  Pack(&s, kGenM, ecc);
}
