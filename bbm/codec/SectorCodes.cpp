/*
 * Fixed-format BCH and CRC codes over sectors and headers. Each function pairs a coder, built once
 * on first use, with the bit order and packing of its format. Callers supply buffers of the sizes
 * the header gives.
 */
#include "bbm/codec/SectorCodes.h"

namespace ecc {
namespace sector {

namespace {

// Shared by Bch8M13 and Bch8M13Reflected, which differ just in the bit order of input and output
// bytes.
const RemainderEngine& Bch8Engine() {
  static const RemainderEngine engine(bch_generator(13, 0x201B, 8));
  return engine;
}

constexpr Packing kHighFirstMsb{Packing::HighFirst, BitOrder::MsbFirst, Packing::Left, false};
constexpr Packing kHighFirstLsb{Packing::HighFirst, BitOrder::LsbFirst, Packing::Left, false};

}  // namespace

void Bch8M13(const uint8_t* data, uint8_t* check) {
  Bch8Engine().encode(data, kBch8DataBytes, {BitOrder::MsbFirst, false}, check, kBch8CheckBytes,
                      kHighFirstMsb);
}

void Bch8M13Reflected(const uint8_t* data, uint8_t* check) {
  Bch8Engine().encode(data, kBch8DataBytes, {BitOrder::LsbFirst, false}, check, kBch8CheckBytes,
                      kHighFirstLsb);
}

// Left packing puts the 52 check bits at the front of the 8 bytes, so the unused 12 bits fall at
// the end.
void Bch4M13(const uint8_t* data, uint8_t* check) {
  static const RemainderEngine engine(bch_generator(13, 0x2E91, 4));
  engine.encode(data, kBch4M13DataBytes, {BitOrder::MsbFirst, false}, check, kBch4M13CheckBytes,
                kHighFirstMsb);
}

void Bch4M14(const uint8_t* data, uint8_t* check) {
  static const RemainderEngine engine(bch_generator(14, 0x5803, 4));
  engine.encode(data, kBch4M14DataBytes, {BitOrder::MsbFirst, false}, check, kBch4M14CheckBytes,
                kHighFirstMsb);
}

uint16_t Crc16Header(const uint8_t* data, uint32_t len) {
  static const Crc crc(kCrc16Header);
  return uint16_t(crc.compute(data, len));
}

// With no final XOR the result is the complement of the common CRC-32 of the same bytes.
uint32_t Crc32Ubi(const uint8_t* data, uint32_t len) {
  static const Crc crc(crc::kCrc32Jamcrc);
  return crc.compute(data, len);
}

}  // namespace sector
}  // namespace ecc
