#include "bbm/codec/ImxBootCodes.h"

#include <array>

namespace ecc {

namespace {

constexpr Input kFeed{BitOrder::LsbFirst, false};
constexpr Packing kParity{Packing::HighFirst, BitOrder::LsbFirst, Packing::Left, false};

// Data bits covered by each check bit of the Hamming(13,8) code.
constexpr uint8_t kCheckMask[5] = {
    0x6C,  // d6 d5 d3 d2
    0xB6,  // d7 d5 d4 d2 d1
    0xE3,  // d7 d6 d5 d1 d0
    0x99,  // d7 d4 d3 d0
    0x5F,  // d6 d4 d3 d2 d1 d0
};

constexpr std::array<uint8_t, 256> HammingTable() {
  std::array<uint8_t, 256> t{};
  for (unsigned d = 0; d < 256; ++d) {
    unsigned code = 0;
    for (unsigned k = 0; k < 5; ++k) {
      unsigned v = d & kCheckMask[k], parity = 0;
      for (; v != 0; v >>= 1) parity ^= v & 1u;
      code |= parity << k;
    }
    t[d] = uint8_t(code);
  }
  return t;
}
constexpr std::array<uint8_t, 256> kHamming = HammingTable();

}  // namespace

const RemainderEngine& ImxBootBchEngine() {
  static const RemainderEngine engine(bch_generator(kImxBootBchM, kImxBootBchPoly, kImxBootBchT));
  return engine;
}

void ImxBootBch8(const uint8_t* data, size_t len, uint8_t* parity) {
  ImxBootBchEngine().encode(data, len, kFeed, parity, kImxBootBchParityBytes, kParity);
}

uint8_t ImxFcbHamming(uint8_t d) { return kHamming[d]; }

}  // namespace ecc
