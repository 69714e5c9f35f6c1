// The simulated programmer FPGA: host registers, data ports and the
// sequencer block, mapped on the simulated board.
#pragma once
#include <cstdint>
#include <map>

#include "sim/SimBoard.h"

namespace sim {

class SimFpga : public BusDevice {
 public:
  SimFpga();
  ~SimFpga() override;

  // The version register (host register 12): version in bits 0-15,
  // revision in bits 24-31.
  void set_version(uint16_t version, uint8_t revision);

  uint32_t reg(bus::addr_t a) const;
  void set_reg(bus::addr_t a, uint32_t v);

  uint32_t bus_read(bus::addr_t a, int width) override;
  void bus_write(bus::addr_t a, int width, uint32_t v) override;

 private:
  std::map<bus::addr_t, uint32_t> m_regs;
  uint16_t m_counter = 0;
};

}  // namespace sim
