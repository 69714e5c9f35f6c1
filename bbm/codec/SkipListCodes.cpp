#include "bbm/codec/SkipListCodes.h"

#include <stdexcept>

#include "bbm/codec/HammingKernel.h"

namespace ecc {

namespace sector {

void Bch12M14Lsb(const uint8_t* message, uint8_t* check) {
  static const RemainderEngine engine(bch_generator(14, 0x4443, 12));
  engine.encode(message, kBch12M14MessageBytes, {BitOrder::LsbFirst, false}, check, kBch12M14CheckBytes,
                {Packing::HighFirst, BitOrder::LsbFirst, Packing::Left, false});
}

}  // namespace sector

namespace hamming {

namespace {
constexpr ByteSpec kStorageLayer256[3] = {
    Not(Lsb(L1(0), L0(0), L1(1), L0(1), L0(2), L1(2), L0(3), L1(3))),
    Not(Lsb(L0(4), L1(4), L0(5), L1(5), L0(6), L1(6), L0(7), L1(7))),
    Lsb(Z(), Z(), ~C0(0), ~C1(0), ~C0(1), ~C1(1), ~C0(2), ~C1(2)),
};
}  // namespace

uint32_t StorageLayerEcc256(const uint8_t* data) {
  const Stream s = StreamOf(Accumulate(data, 256, {Unit::Byte, 0}));
  return PackWord(&s, kStorageLayer256);
}

}  // namespace hamming

namespace crc {

// The register after bytes 4.. is (M(x) + 0xFFFFFFFF x^(8(len - 4))) mod P:
// the direct CRC-32/MPEG-2 of all but the last four bytes (initial value
// 0xFFFFFFFF standing for the complemented first word), with the last four
// bytes added in unreduced, since they are already of degree below 32.
uint32_t Crc32Mpeg2Direct(const uint8_t* data, size_t len) {
  if (len < 4) throw std::invalid_argument("Crc32Mpeg2Direct: fewer than 4 bytes");
  static const Crc mpeg2(kCrc32Mpeg2);
  const uint8_t* tail = data + len - 4;
  const uint32_t last = uint32_t(tail[0]) << 24 | uint32_t(tail[1]) << 16 | uint32_t(tail[2]) << 8 | tail[3];
  return ~(mpeg2.compute(data, len - 4) ^ last);
}

}  // namespace crc
}  // namespace ecc
