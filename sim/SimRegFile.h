// Register storage of the simulated FPGA: the host registers of the FPGA
// window and the sequencer block's registers live in flat arrays (they are
// touched on every bus cycle); any other address falls back to a map.
#pragma once
#include <cstdint>
#include <unordered_map>

#include "platform/Bus.h"
#include "sim/SimBoard.h"

namespace sim {

class RegFile {
 public:
  uint32_t& operator[](bus::addr_t a) {
    if (uint32_t* p = slot(a)) return *p;
    return m_other[a];
  }
  uint32_t get(bus::addr_t a) const {
    if (const uint32_t* p = const_cast<RegFile*>(this)->slot(a)) return *p;
    auto it = m_other.find(a);
    return it == m_other.end() ? 0 : it->second;
  }

 private:
  static constexpr uint32_t kSpan = 0x400;  // bytes of each flat area
  uint32_t* slot(bus::addr_t a) {
    if (a & 1) return nullptr;
    if (a - map::FPGA_WINDOW < kSpan) return &m_window[(a - map::FPGA_WINDOW) >> 1];
    if (a - map::SEQ_BASE < kSpan) return &m_seq[(a - map::SEQ_BASE) >> 1];
    return nullptr;
  }
  uint32_t m_window[kSpan / 2] = {};
  uint32_t m_seq[kSpan / 2] = {};
  std::unordered_map<bus::addr_t, uint32_t> m_other;
};

}  // namespace sim
