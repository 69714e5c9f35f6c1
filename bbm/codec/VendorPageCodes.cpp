#include "bbm/codec/VendorPageCodes.h"

#include <stdexcept>

#include "bbm/codec/HammingKernel.h"

namespace ecc {
namespace hamming {

namespace {

// Both bytes of a code table listed bit 0 first: the reversed bytes of the
// format.  rev(C): bit 0 = C bit 7, ...; rev(RL): bit 0 = RL bit 7 = P(0,0).
constexpr ByteSpec kRevColumn = Lsb(CM(0x55), CM(0xAA), CM(0x33), CM(0xCC), CM(0x0F), CM(0xF0), Z(), Z());
constexpr ByteSpec kRevLineLow7 = Lsb(L0(0), L1(0), L0(1), L1(1), L0(2), L1(2), L0(3), L1(3));
constexpr ByteSpec kRevLineHigh7 = Lsb(L0(4), L1(4), L0(5), L1(5), L0(6), L1(6), Z(), Z());
constexpr ByteSpec kRevLineLow2 = Lsb(L0(0), L1(0), L0(1), L1(1), Z(), Z(), Z(), Z());

constexpr ByteSpec kCode128[4] = {Lsb(Z(), Z(), Z(), Z(), Z(), Z(), Z(), Z()), kRevColumn, kRevLineHigh7,
                                  kRevLineLow7};
constexpr ByteSpec kCode4[4] = {Lsb(Z(), Z(), Z(), Z(), Z(), Z(), Z(), Z()), kRevColumn,
                                Lsb(Z(), Z(), Z(), Z(), Z(), Z(), Z(), Z()), kRevLineLow2};

// Positions in the upper half, their complements in the lower half: bytes
// 0, 1 the complements' XOR (low byte first), bytes 2, 3 the positions'.
constexpr ByteSpec kPositions[4] = {
    Lsb(A0(0), A0(1), A0(2), A0(3), A0(4), A0(5), A0(6), A0(7)),
    Lsb(A0(8), A0(9), A0(10), A0(11), A0(12), A0(13), A0(14), A0(15)),
    Lsb(A1(0), A1(1), A1(2), A1(3), A1(4), A1(5), A1(6), A1(7)),
    Lsb(A1(8), A1(9), A1(10), A1(11), A1(12), A1(13), A1(14), A1(15)),
};

}  // namespace

void LineColumnCode(const uint8_t* data, uint32_t len, uint8_t code[4]) {
  if (len != 4 && len != 128) throw std::invalid_argument("LineColumnCode: length 4 or 128");
  const Stream st = StreamOf(Accumulate(data, len, {Unit::Byte, 0}));
  if (len == 4)
    Pack(&st, kCode4, code);
  else
    Pack(&st, kCode128, code);
}

uint32_t BitPositionCode(const uint8_t* data, size_t len) {
  if (len > 8192) throw std::invalid_argument("BitPositionCode: at most 8192 bytes");
  const Stream st = StreamOf(Accumulate(data, len, {Unit::Byte, 0}));
  return PackWord(&st, kPositions);
}

}  // namespace hamming

namespace {
const Crc& HccEngine() {
  static const Crc engine(crc::kCrc32Hcc);
  return engine;
}
}  // namespace

uint32_t HccCrc32(const uint8_t* data, size_t len) { return HccEngine().compute(data, len); }

// Reflected in and out without a final XOR: the engine's register is the
// CRC itself.
uint32_t HccCrc32Update(uint32_t reg, const uint8_t* data, size_t len) {
  return HccEngine().update(reg, data, len);
}

}  // namespace ecc
