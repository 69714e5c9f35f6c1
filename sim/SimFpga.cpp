#include "sim/SimFpga.h"

namespace sim {

SimFpga::SimFpga() {
  Board::instance().map_device(map::FPGA_WINDOW, 0x10000, this);
  Board::instance().map_device(map::SEQ_BASE, map::SEQ_SIZE, this);
  Board::instance().map_device(map::FREE_RUN_COUNTER, 2, this);
  set_version(0x0100, 1);
}

SimFpga::~SimFpga() { Board::instance().unmap_device(this); }

void SimFpga::set_version(uint16_t version, uint8_t revision) {
  m_regs[map::host_reg(12)] = uint32_t(version) | (uint32_t(revision) << 24);
}

uint32_t SimFpga::reg(bus::addr_t a) const {
  auto it = m_regs.find(a);
  return it == m_regs.end() ? 0 : it->second;
}

void SimFpga::set_reg(bus::addr_t a, uint32_t v) { m_regs[a] = v; }

uint32_t SimFpga::bus_read(bus::addr_t a, int width) {
  if (a == map::FREE_RUN_COUNTER) return ++m_counter;
  uint32_t v = reg(a);
  return width == 4 ? v : width == 2 ? (v & 0xFFFF) : (v & 0xFF);
}

void SimFpga::bus_write(bus::addr_t a, int width, uint32_t v) {
  m_regs[a] = width == 4 ? v : width == 2 ? (v & 0xFFFF) : (v & 0xFF);
}

}  // namespace sim
