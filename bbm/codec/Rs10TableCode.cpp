/*
 * Packs eight Reed-Solomon check symbols into ten bytes, either straight from the data or with
 * data and parity complemented and the symbol order reversed.
 */
#include "bbm/codec/Rs10TableCode.h"

namespace ecc {
namespace rs10 {

const ReedSolomon& Code() {
  static const ReedSolomon code(kSymbolBits, kFieldPoly, 1, 1, kCheckSymbols);
  return code;
}

void Pack(const uint16_t sym[kCheckSymbols], uint8_t group[kGroupBytes]) {
  BitWriter w(group, kGroupBytes, BitOrder::LsbFirst);
  for (int j = 0; j < kCheckSymbols; ++j) w.put(sym[j], kSymbolBits, BitOrder::LsbFirst);
}

void Parity(const uint8_t* data, size_t n, uint16_t parity[kCheckSymbols]) {
  Code().encode_bytes(data, n, parity);
}

void RowGroup(const uint8_t* data, size_t n, uint8_t group[kGroupBytes]) {
  uint16_t p[kCheckSymbols];
  Parity(data, n, p);
  Pack(p, group);
}

void ComplementedGroup(const uint8_t* data, size_t n, uint8_t group[kGroupBytes]) {
  // Must start at zero, because feed_bytes carries the running parity in p from one chunk to the
  // next.
  uint16_t p[kCheckSymbols] = {};
  uint8_t chunk[64];
  // Complementing 64 bytes at a time leaves the input untouched and the stack use fixed for any n.
  // With n = 0 the loop is skipped and the group is ten 0xFF bytes.
  for (size_t done = 0; done < n;) {
    const size_t k = n - done < sizeof chunk ? n - done : sizeof chunk;
    for (size_t i = 0; i < k; ++i) chunk[i] = uint8_t(data[done + i] ^ 0xFF);
    Code().feed_bytes(p, chunk, k);
    done += k;
  }
  uint16_t out[kCheckSymbols];
  for (int j = 0; j < kCheckSymbols; ++j) out[j] = uint16_t(p[kCheckSymbols - 1 - j] ^ 0x3FF);
  Pack(out, group);
}

}  // namespace rs10
}  // namespace ecc
