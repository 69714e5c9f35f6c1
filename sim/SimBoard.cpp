/*
 * Carries each bus access of the module to a memory controller register or a mapped device,
 * counting it and, while tracing, hashing it. 16-bit and 32-bit reads and 16-bit writes try the
 * run in `fastbus::g.run` first, then the FPGA's fast path, and last the board's decoding; byte
 * accesses go straight to the board. Cycles served by a run are counted only in its `pos` until
 * the run ends. So whatever changes simulation state or starts a trace has to end the run first.
 */
#include "sim/SimBoard.h"

#include <cstdio>

#include "sim/SimFastBus.h"
#include "sim/SimFpga.h"

namespace sim {

namespace fastbus {
// Constant initialisation: usable from constructors of static objects in other files. The epoch
// starts at 1, so a stamp of 0 does not match it.
State g = {0, 1, nullptr, false, false, Run{}};
}  // namespace fastbus

void set_cycle_by_cycle(bool on) {
  // Ends the current run before the mode changes, since a run already set up does not look at the
  // flag again.
  epoch_advance();
  fastbus::g.cycle_by_cycle = on;
}

void fast_run_end() {
  if (fastbus::g.fpga != nullptr) fastbus::g.fpga->fast_end();
}

void epoch_advance() {
  if (fastbus::g.fpga != nullptr) fastbus::g.fpga->fast_end();
  ++fastbus::g.epoch;
}

Board& Board::instance() {
  static Board b;
  return b;
}

Board::Board() { set_board_type(1); }

// The board keeps the bare pointer, so a device must unmap itself before it dies. Regions must not
// overlap: the decoder tries the last region used first, so the answer would depend on the
// previous access.
void Board::map_device(bus::addr_t base, uint32_t size, BusDevice* dev) {
  m_regions.push_back({base, size, dev});
}

// Removes every region of the device, as one device may map several (the FPGA maps three). Erasing
// shifts the indices, hence the reset of `m_last`; the decoder's bounds check covers an empty
// list.
void Board::unmap_device(BusDevice* dev) {
  m_last = 0;
  for (auto it = m_regions.begin(); it != m_regions.end();) {
    if (it->dev == dev)
      it = m_regions.erase(it);
    else
      ++it;
  }
}

void Board::set_board_type(int type, uint32_t ws) {
  const uint32_t other = 0x80000001u;  // a window elsewhere (boot flash)
  const uint32_t fpga = map::FPGA_WINDOW | 1u;
  // The default of 3 wait states gives 0xFFFF0030; a larger count is cut to its low four bits.
  const uint32_t opt = 0xFFFF0000u | ((ws & 0xF) << 4);
  m_br0 = other;
  m_or0 = 0xFF800000u;
  m_br3 = other;
  m_or3 = 0xFF800000u;
  if (type == 1) {
    m_br3 = fpga;
    m_or3 = opt & ~0x8000u;
  } else if (type == 2) {
    m_br0 = fpga;
    m_or0 = opt & ~0x8000u;
  }
}

uint32_t Board::mem_reg(bus::addr_t a) const {
  switch (a) {
    case map::MEMC_BR0:
      return m_br0;
    case map::MEMC_OR0:
      return m_or0;
    case map::MEMC_BR3:
      return m_br3;
    case map::MEMC_OR3:
      return m_or3;
  }
  return 0;
}

void Board::set_mem_reg(bus::addr_t a, uint32_t v) {
  switch (a) {
    case map::MEMC_BR0:
      m_br0 = v;
      break;
    case map::MEMC_OR0:
      m_or0 = v;
      break;
    case map::MEMC_BR3:
      m_br3 = v;
      break;
    case map::MEMC_OR3:
      m_or3 = v;
      break;
  }
}

// FNV-1a over twelve bytes per access, each word low byte first. The first word joins direction
// and width: a 16-bit read gives 0x002, a 16-bit write 0x102.
void Board::record(bool write, int width, bus::addr_t a, uint32_t v) {
  ++m_trace.count;
  uint64_t h = m_trace.digest;
  const uint32_t words[3] = {uint32_t(write ? 0x100 : 0) | uint32_t(width), a, v};
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) h = (h ^ ((w >> (8 * i)) & 0xFF)) * 0x100000001B3ull;
  m_trace.digest = h;
}

// The run's cycles are added here because they reach `g.accesses` only when it ends, which also
// clears `pos`; none counts twice.
uint64_t Board::accesses() const { return fastbus::g.accesses + fastbus::g.run.pos; }

void Board::trace_start() {
  m_trace = Trace();
  fastbus::g.tracing = true;
  // Runs return without recording, so the one in progress ends here and compare-data writes lose
  // their shortcut until the trace stops.
  if (fastbus::g.fpga != nullptr) fastbus::g.fpga->fast_trace(true);
}

void Board::trace_stop() {
  fastbus::g.tracing = false;
  if (fastbus::g.fpga != nullptr) fastbus::g.fpga->fast_trace(false);
}

uint32_t Board::read(bus::addr_t a, int width) {
  ++fastbus::g.accesses;
  const uint32_t v = decode_read(a, width);
  // Recorded after decoding, when the value is known; a read that faults is counted but not
  // hashed. A write is hashed before decoding, so a faulting one is in the digest.
  if (fastbus::g.tracing) record(false, width, a, v);
  return v;
}

void Board::write(bus::addr_t a, int width, uint32_t v) {
  ++fastbus::g.accesses;
  if (fastbus::g.tracing) record(true, width, a, v);
  decode_write(a, width, v);
}

uint32_t Board::decode_read(bus::addr_t a, int width) {
  // Any access but the fast path's own ends its run.
  if (fastbus::g.fpga != nullptr) fastbus::g.fpga->fast_end();
  if (a >= map::IMMR && a < map::IMMR + 0x10000) {
    if (width != 4) throw BusFault("memory controller register read with width " + std::to_string(width));
    return mem_reg(a);
  }
  if (m_last < m_regions.size()) {
    const Region& r = m_regions[m_last];
    // Unsigned subtraction makes one comparison enough: an address below the base wraps to a huge
    // offset and fails.
    if (a - r.base < r.size) return r.dev->bus_read(a, width);
  }
  for (size_t i = 0; i < m_regions.size(); ++i) {
    const Region& r = m_regions[i];
    if (a >= r.base && a - r.base < r.size) {
      m_last = i;
      return r.dev->bus_read(a, width);
    }
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "read of unmapped bus address 0x%08X", a);
  throw BusFault(buf);
}

void Board::decode_write(bus::addr_t a, int width, uint32_t v) {
  if (fastbus::g.fpga != nullptr) fastbus::g.fpga->fast_end();
  if (a >= map::IMMR && a < map::IMMR + 0x10000) {
    if (width != 4) throw BusFault("memory controller register write with width " + std::to_string(width));
    set_mem_reg(a, v);
    return;
  }
  if (m_last < m_regions.size()) {
    const Region& r = m_regions[m_last];
    if (a - r.base < r.size) return r.dev->bus_write(a, width, v);
  }
  for (size_t i = 0; i < m_regions.size(); ++i) {
    const Region& r = m_regions[i];
    if (a >= r.base && a - r.base < r.size) {
      m_last = i;
      r.dev->bus_write(a, width, v);
      return;
    }
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "write of unmapped bus address 0x%08X", a);
  throw BusFault(buf);
}

}  // namespace sim

// The bus-access layer of the module: the FPGA's fast path first, else
// decoded by the simulated board.
namespace bus {
using sim::fastbus::g;

namespace {
// Everything the run in g.run does not serve.
__attribute__((noinline)) uint16_t read16_other(addr_t a) {
  ++g.accesses;
  uint16_t v;
  // The FPGA gets the access first, data path before registers; the board decodes only what both
  // decline.
  if (g.fpga == nullptr || (!g.fpga->fast_read16(a, v) && !g.fpga->fast_reg_read16(a, v)))
    v = uint16_t(sim::Board::instance().decode_read(a, 2));
  if (g.tracing) sim::Board::instance().record(false, 2, a, v);
  return v;
}
__attribute__((noinline)) uint32_t read32_other(addr_t a) {
  ++g.accesses;
  uint32_t v;
  if (g.fpga == nullptr || !g.fpga->fast_read32(a, v)) v = sim::Board::instance().decode_read(a, 4);
  if (g.tracing) sim::Board::instance().record(false, 4, a, v);
  return v;
}
__attribute__((noinline)) void write16_other(addr_t a, uint16_t v) {
  ++g.accesses;
  if (g.tracing) sim::Board::instance().record(true, 2, a, v);
  if (g.fpga == nullptr || (!g.fpga->fast_write16(a, v) && !g.fpga->fast_reg_write16(a, v)))
    sim::Board::instance().decode_write(a, 2, v);
}
}  // namespace

uint8_t read8(addr_t a) { return uint8_t(sim::Board::instance().read(a, 1)); }
uint16_t read16(addr_t a) {
  sim::fastbus::Run& r = g.run;
  if (a == r.read_addr) {
    const uint32_t i = r.pos;
    // Below `quiet` the compare is known to match, so the mismatch mask is 0 without reading the
    // byte.
    if (i < r.quiet) {  // a blank check's erased bytes
      r.pos = i + 1;
      return 0;
    }
    if (i < r.end) {
      r.pos = i + 1;
      const uint8_t b = r.src[i];
      if (!r.compare) return b;
      // All devices in the run show the same byte, so they differ together: byte 0xFE against 0xFF
      // with care 0xFF and `all` 0x3 returns 0x3.
      return ((b ^ *r.cmp) & r.care) != 0 ? r.all : 0;
    }
  }
  return read16_other(a);
}
uint32_t read32(addr_t a) {
  sim::fastbus::Run& r = g.run;
  // `end` is the number of polls that still see the transfer running. Were a poll 10 us, 25 us
  // left would give 3; the next poll goes to the FPGA.
  if (a == r.read32_addr && r.pos < r.end) {  // polls of a transfer under way
    ++r.pos;
    return r.value32;
  }
  uint32_t v;
  // A refusal here has counted nothing yet, so `read32_other` can start over and count the access
  // once.
  if (g.fpga != nullptr && !g.tracing && g.fpga->fast_read32(a, v)) {
    ++g.accesses;
    return v;
  }
  return read32_other(a);
}
void write8(addr_t a, uint8_t v) { sim::Board::instance().write(a, 1, v); }
void write16(addr_t a, uint16_t v) {
  sim::fastbus::Run& r = g.run;
  if (a == r.cmp_addr) {  // written before every compared word
    // Counted at once, as this write is no cycle of the run and does not move `pos`.
    ++g.accesses;
    *r.cmp = v;
    // `quiet` was worked out against the old compare value; clearing it makes the remaining reads
    // compare byte by byte while the run goes on.
    r.quiet = 0;
    return;
  }
  if (a == r.write_addr) {
    const uint32_t i = r.pos;
    // Once the page register is full the write falls through to the ordinary path, which ends the
    // run.
    if (i < r.end) {
      r.pos = i + 1;
      r.dst[i] = uint8_t(v);  // the other devices' registers get the run at its end
      return;
    }
  }
  write16_other(a, v);
}
void write32(addr_t a, uint32_t v) {
  ++g.accesses;
  if (g.tracing) sim::Board::instance().record(true, 4, a, v);
  if (g.fpga == nullptr || !g.fpga->fast_write32(a, v)) sim::Board::instance().decode_write(a, 4, v);
}
uint32_t spr_read(uint32_t spr) {
  switch (spr) {
    case SPR_IMMR:
      return sim::map::IMMR | 0x0000ABCDu;  // low bits: part number/mask
    case SPR_PVR:
      return sim::Board::instance().pvr;
  }
  throw sim::BusFault("read of unknown special register " + std::to_string(spr));
}
}  // namespace bus
