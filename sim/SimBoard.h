// The simulated controller board: decodes every bus access of the module
// (platform/Bus.h) to the device mapped at that address, and holds the
// processor's special registers and the memory controller.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Bus.h"

namespace sim {

// Fixed addresses of the simulated board.
namespace map {
constexpr bus::addr_t IMMR = 0xFF000000;        // internal memory base
constexpr bus::addr_t MEMC_BR0 = IMMR + 0x100;  // memory controller
constexpr bus::addr_t MEMC_OR0 = IMMR + 0x104;
constexpr bus::addr_t MEMC_BR3 = IMMR + 0x118;
constexpr bus::addr_t MEMC_OR3 = IMMR + 0x11C;
constexpr bus::addr_t FPGA_WINDOW = 0xFA400000;     // chip-select window of the FPGA
constexpr bus::addr_t FPGA_HOST_REGS = 0xFA400100;  // RegAddrGet(i) = this + 4 * i (i != 4)
constexpr bus::addr_t FPGA_BASE_ADDR = 0xFA400200;  // BaseAddrGet
constexpr bus::addr_t FPGA_GANG_PORT = 0xFA400204;
constexpr bus::addr_t FPGA_SINGLE_PORT = 0xFA400208;
constexpr bus::addr_t FPGA_CMP_DATA = 0xFA40020C;
constexpr bus::addr_t FPGA_CMP_MASK = 0xFA400210;
constexpr bus::addr_t FREE_RUN_COUNTER = 0xFA20099C;  // 16-bit
constexpr bus::addr_t SEQ_BASE = 0xFA800000;          // sequencer block B; RegAddrGet(4) = B
constexpr uint32_t SEQ_SIZE = 0x30000;
constexpr bus::addr_t host_reg(uint32_t index) { return index == 4 ? SEQ_BASE : FPGA_HOST_REGS + 4 * index; }
// Host register indices (host_reg), named as the module names them.
constexpr uint32_t REG_DUT_DRIVE0 = 0;    // per-DUT drive registers, DUT 0..3 = 0..3: what a DUT gets in
                                          // place of the gang value (the override's bits)
constexpr uint32_t REG_NAND_CTRL = 4;     // NAND control (32-bit): CLE, ALE, legacy CE bits; in the
                                          // sequencer block
constexpr uint32_t REG_MODE = 5;          // mode register (0x4000: DUT-specific CE lines)
constexpr uint32_t REG_DUT_CTRL = 6;      // DUT control: active DUTs in bits 12-15, the single-socket
                                          // port's DUT in bits 8-9
constexpr uint32_t REG_DUT_OVERRIDE = 7;  // per-DUT override: the bits each DUT takes from its drive register
constexpr uint32_t REG_LEGACY_PINS = 8;   // legacy pin register (32-bit; bit 31 stops the oscillator)
constexpr uint32_t REG_AUX = 9;           // auxiliary register
constexpr uint32_t REG_VERSION = 12;      // FPGA version (32-bit, read-only): version in bits 0-15,
                                          // revision in bits 24-31
constexpr uint32_t REG_DUT_READ0 = 13;    // per-DUT read registers, DUT 0..3 = 13..16 (read-only): what
                                          // each DUT returned in the last gang read
constexpr uint32_t REG_PIN_FUNC = 21;     // pin-function register: alternative OE/WE routing, the
                                          // oscillator's frequency
constexpr uint32_t REG_NAND_CFG = 26;     // NAND configuration (0x100: legacy pins; 0x8: each DUT compares
                                          // with its drive register)
}  // namespace map

// A bus device: width is 1, 2 or 4 bytes.
class BusDevice {
 public:
  virtual ~BusDevice() = default;
  virtual uint32_t bus_read(bus::addr_t a, int width) = 0;
  virtual void bus_write(bus::addr_t a, int width, uint32_t v) = 0;
};

struct BusFault : std::runtime_error {
  explicit BusFault(const std::string& m) : std::runtime_error(m) {}
};

class Board {
 public:
  static Board& instance();

  void map_device(bus::addr_t base, uint32_t size, BusDevice* dev);
  void unmap_device(BusDevice* dev);

  // Board type: 1 = FPGA window on chip select 3, 2 = chip select 0,
  // 0 = neither.  wait_states go into bits 4-7 of the option register.
  void set_board_type(int type, uint32_t wait_states = 3);
  uint32_t mem_reg(bus::addr_t a) const;
  void set_mem_reg(bus::addr_t a, uint32_t v);
  uint32_t pvr = 0x00500000;  // MPC8xx processor version

  uint32_t read(bus::addr_t a, int width);
  void write(bus::addr_t a, int width, uint32_t v);
  // Every bus access so far.
  uint64_t accesses() const;

  // A running digest of every bus access (direction, width, address and
  // value, in order), for tests that keep the module's accesses unchanged.
  struct Trace {
    uint64_t count = 0;
    uint64_t digest = 0xCBF29CE484222325ull;
  };
  void trace_start();
  void trace_stop();
  const Trace& trace() const { return m_trace; }

  // The address decoding, for an access the FPGA's fast path did not serve
  // (uncounted: the bus functions count every access).
  uint32_t decode_read(bus::addr_t a, int width);
  void decode_write(bus::addr_t a, int width, uint32_t v);
  void record(bool write, int width, bus::addr_t a, uint32_t v);

 private:
  Board();
  struct Region {
    bus::addr_t base;
    uint32_t size;
    BusDevice* dev;
  };
  std::vector<Region> m_regions;
  size_t m_last = 0;  // the region of the last access
  uint32_t m_br0 = 0, m_or0 = 0, m_br3 = 0, m_or3 = 0;
  Trace m_trace;
};

}  // namespace sim
