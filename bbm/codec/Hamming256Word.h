// The 24-bit Hamming code of 256 16-bit words (512 bytes, each word low byte
// first), over its 4096 data bits, bit j (0 = least significant) of word m:
//   bits 2k, 2k + 1 (k = 0..7)     parity of the words whose index m has bit k
//                                  clear, set (line parities)
//   bits 16 + 2k, 17 + 2k (k = 0..3)  parity of the bits j, over all words,
//                                  with bit k of j clear, set (column parities)
// every bit complemented (512 zero bytes give 0xFFFFFF); bits 24..31 are 0.
#pragma once
#include <cstdint>

namespace ecc {
namespace hamming {

uint32_t Ecc256Words(const uint8_t* data);

}  // namespace hamming
}  // namespace ecc
