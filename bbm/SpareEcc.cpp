#include "bbm/SpareEcc.h"

#include <vector>

#include "bbm/BBMgr_ECC.h"

void SpareEccHamming512::Compute(const uint8_t* data, uint8_t* code) const {
  switch (m_kind) {
    case kEccGen3:
      EccGen3(data, false, code);
      return;
    case kEccGen3Complement:
      EccGen3(data, true, code);
      return;
    case kMakeEcc512:
      make_ecc_512(const_cast<uint8_t*>(data), code);
      return;
  }
}

SpareEccBch::SpareEccBch(const Params& p) : m_params(p), m_engine(ecc::bch_generator(p.m, p.poly, p.t)) {}

void SpareEccBch::Compute(const uint8_t* data, uint8_t* code) const {
  m_engine.encode(data, m_params.step_bytes, m_params.input, code, m_params.code_bytes, m_params.packing);
}

SpareEccReedSolomon::SpareEccReedSolomon(const Params& p)
    : m_params(p), m_rs(p.m, p.poly, p.fcr, p.prim, p.nroots) {}

void SpareEccReedSolomon::Compute(const uint8_t* data, uint8_t* code) const {
  std::vector<uint16_t> parity(size_t(m_params.nroots));
  m_rs.encode_bytes(data, m_params.step_bytes, parity.data());
  ecc::BitWriter w(code, m_params.code_bytes, m_params.fill);
  for (int j = 0; j < m_params.nroots; ++j) {
    const int k = m_params.highest_first ? m_params.nroots - 1 - j : j;
    w.put(parity[size_t(k)], m_params.m, m_params.value);
  }
}

namespace {

// Spare offset of code byte i of step s.
uint64_t CodePlace(const SpareEccLayout& l, uint32_t codeBytes, uint32_t s, uint32_t i) {
  if (l.positions != nullptr) return l.positions[uint64_t(s) * codeBytes + i];
  const uint32_t stride = l.stride != 0 ? l.stride : codeBytes;
  return l.first + uint64_t(s) * stride + i;
}

}  // namespace

bool SpareEccFill(const SpareEccEngine& engine, const SpareEccLayout& layout, const uint8_t* main,
                  uint32_t mainBytes, uint8_t* spare, uint32_t spareBytes) {
  const uint32_t step = engine.StepBytes(), codeBytes = engine.CodeBytes();
  if (step == 0 || main == nullptr || spare == nullptr) return false;
  const uint32_t steps = layout.steps != 0 ? layout.steps : mainBytes / step;
  if (uint64_t(steps) * step > mainBytes) return false;
  if (layout.positions != nullptr && uint64_t(steps) * codeBytes > layout.count) return false;
  for (uint32_t s = 0; s < steps; ++s)
    for (uint32_t i = 0; i < codeBytes; ++i)
      if (CodePlace(layout, codeBytes, s, i) >= spareBytes) return false;
  std::vector<uint8_t> code(codeBytes);
  for (uint32_t s = 0; s < steps; ++s) {
    engine.Compute(main + uint64_t(s) * step, code.data());
    for (uint32_t i = 0; i < codeBytes; ++i) spare[CodePlace(layout, codeBytes, s, i)] = code[i];
  }
  return true;
}
