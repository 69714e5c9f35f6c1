/*
 * Computes controller check bytes by dividing a pair-swapped, inverted copy of the unit by a BCH
 * generator, then padding the inverted remainder with ones and swapping pairs again.
 */
#include "bbm/codec/ImxBch.h"

#include <stdexcept>
#include <vector>

namespace ecc {

namespace {
constexpr int kM = 13;
constexpr uint32_t kPoly = 0x201B;
}  // namespace

ImxBch::ImxBch(int t, size_t unitBytes, size_t codeBytes)
    : unit_(unitBytes), code_(codeBytes), engine_(bch_generator(kM, kPoly, t)) {
  // Both sizes must be even because the swap loops in Encode step by pairs and would miss a last
  // odd byte.
  if (unitBytes % 2 != 0 || codeBytes % 2 != 0 || size_t(engine_.degree()) > 8 * codeBytes)
    throw std::invalid_argument("ImxBch: odd unit or code, or a code too short for its remainder");
}

void ImxBch::Encode(const uint8_t* unit, uint8_t* code) const {
  std::vector<uint8_t> swapped(unit_);
  for (size_t i = 0; i + 1 < unit_; i += 2) {
    swapped[i] = unit[i + 1];
    swapped[i + 1] = unit[i];
  }
  Remainder r = engine_.zero();
  engine_.feed(r, swapped.data(), unit_, {BitOrder::MsbFirst, true});
  // V big-endian: r left-justified and inverted (its padding bits become
  // ones), then bytes of ones.
  std::vector<uint8_t> v(code_, 0xFF);
  // Rounded up to whole bytes: 52 bits take 7, so with code_ = 8 the untouched v[7] = 0xFF ends up
  // in code[6].
  const size_t rBytes = (size_t(engine_.degree()) + 7) / 8;
  r.pack(v.data(), rBytes, {Packing::HighFirst, BitOrder::MsbFirst, Packing::Left, true});
  for (size_t i = 0; i + 1 < code_; i += 2) {
    code[i] = v[i + 1];
    code[i + 1] = v[i];
  }
}

const ImxBch& ImxBch14() {
  static const ImxBch code(8, 524, 14);
  return code;
}

const ImxBch& ImxBch8() {
  static const ImxBch code(4, 520, 8);
  return code;
}

}  // namespace ecc
