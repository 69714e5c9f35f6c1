/*
 * Hamming codes made in one parity pass over the block, whose result PackWord arranges by a
 * constant table naming the parity behind each code bit.
 */
#include "bbm/codec/ImxNfcHamming.h"

#include "bbm/codec/HammingKernel.h"

namespace ecc {

namespace {

using namespace hamming;

// LPk = L1(k), LPk' = L0(k); CP1, CP2, CP4 = C1(0), C1(1), C1(2), their
// primes C0; every bit complemented.
constexpr ByteSpec kEcc512[3] = {
    Not(Lsb(L0(1), L1(1), L0(2), L1(2), L0(3), L1(3), L0(4), L1(4))),
    Not(Lsb(L0(5), L1(5), L0(6), L1(6), L0(7), L1(7), L0(8), L1(8))),
    Not(Lsb(C0(0), C1(0), C0(1), C1(1), C0(2), C1(2), L0(0), L1(0))),
};
// Indices 0..2 need two index bits, hence L0/L1 of 0 and 1 alone. The second byte complements its
// two terms singly, as Not around the whole would set the six Z() bits.
constexpr ByteSpec kEcc3[2] = {
    Not(Lsb(L0(1), L1(1), C0(0), C1(0), C0(1), C1(1), C0(2), C1(2))),
    Lsb(~L0(0), ~L1(0), Z(), Z(), Z(), Z(), Z(), Z()),
};

}  // namespace

void parity_code(char c, int bits[9]) {
  const uint8_t v = uint8_t(c);
  int p = 0;
  for (int j = 0; j < 8; ++j) {
    bits[j] = (v >> j) & 1;
    p ^= bits[j];
  }
  // 1 for an odd number of set bits: 0x07 gives 1, 0x03 gives 0.
  bits[8] = p;
}

uint32_t make_ecc_512byte(const uint8_t* data) {
  const Stream s = StreamOf(Accumulate(data, 512, {Unit::Byte, 0}));
  return PackWord(&s, kEcc512);
}

uint32_t make_ecc_3byte(const uint8_t* data) {
  const Stream s = StreamOf(Accumulate(data, 3, {Unit::Byte, 0}));
  return PackWord(&s, kEcc3);
}

}  // namespace ecc
