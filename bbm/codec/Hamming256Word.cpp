#include "bbm/codec/Hamming256Word.h"

#include "bbm/codec/HammingKernel.h"

namespace ecc {
namespace hamming {

namespace {
constexpr ByteSpec kCode[3] = {
    Not(Lsb(L0(0), L1(0), L0(1), L1(1), L0(2), L1(2), L0(3), L1(3))),
    Not(Lsb(L0(4), L1(4), L0(5), L1(5), L0(6), L1(6), L0(7), L1(7))),
    Not(Lsb(C0(0), C1(0), C0(1), C1(1), C0(2), C1(2), C0(3), C1(3))),
};
}  // namespace

uint32_t Ecc256Words(const uint8_t* data) {
  const Stream s = StreamOf(Accumulate(data, 256, {Unit::Word16Le, 0}));
  return PackWord(&s, kCode);
}

}  // namespace hamming
}  // namespace ecc
