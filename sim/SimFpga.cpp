#include "sim/SimFpga.h"

#include <algorithm>
#include <cstring>

#include "sim/SimHost.h"
#include "sim/SimNand.h"
#include "sim/SimOS.h"

namespace sim {

namespace {
uint32_t width_mask(int width) { return width == 4 ? 0xFFFFFFFFu : width == 2 ? 0xFFFFu : 0xFFu; }
}  // namespace

SimFpga::SimFpga() : m_ram(RAM_SIZE + VZ_PAGE_RAM_SIZE, 0) {
  m_cmp_reg = &m_regs[map::FPGA_CMP_DATA];
  Board::instance().map_device(map::FPGA_WINDOW, 0x10000, this);
  Board::instance().map_device(map::SEQ_BASE, map::SEQ_SIZE, this);
  Board::instance().map_device(map::FREE_RUN_COUNTER, 2, this);
  fastbus::g.fpga = this;
  fastbus::g.run = fastbus::Run{};
  fastbus::g.run.cmp = m_cmp_reg;
  fast_trace(fastbus::g.tracing);
  set_version(0x0100, 1);
}

SimFpga::~SimFpga() {
  if (fastbus::g.fpga == this) {
    fast_end();
    fastbus::g.fpga = nullptr;
    fastbus::g.run = fastbus::Run{};
  }
  Board::instance().unmap_device(this);
}

void SimFpga::fast_trace(bool on) {
  fast_end();
  fastbus::g.run.cmp_addr = on ? 0 : map::FPGA_CMP_DATA;
}

void SimFpga::set_version(uint16_t version, uint8_t revision) {
  epoch_advance();
  m_regs[map::host_reg(map::REG_VERSION)] = uint32_t(version) | (uint32_t(revision) << 24);
  refresh_facilities();
}

uint32_t SimFpga::reg(bus::addr_t a) const { return m_regs.get(a); }

void SimFpga::set_reg(bus::addr_t a, uint32_t v) {
  epoch_advance();
  m_regs[a] = v;
  refresh_facilities();
}

void SimFpga::attach_host(const SimHost* host) {
  epoch_advance();
  m_host = host;
}

void SimFpga::attach_chip(int dut, SimNand* chip) {
  epoch_advance();
  if (dut >= 0 && dut < 4) m_chips[dut] = chip;
}

void SimFpga::inject_stuck_bits(bus::addr_t a, uint32_t mask, uint32_t value) {
  epoch_advance();
  m_faults[a] = Fault{mask, value & mask};
}

void SimFpga::clear_faults() {
  epoch_advance();
  m_faults.clear();
}

// ---- pins ----

bool SimFpga::pin_high(uint32_t pin) const { return m_host != nullptr && m_host->pin_level(pin); }

bool SimFpga::ce_high(int dut) const {
  if (reg(map::host_reg(map::REG_NAND_CFG)) & CFG_LEGACY_PINS) return (reg(NAND_CTRL) >> dut) & 1;
  if ((reg(map::host_reg(map::REG_MODE)) & MODE_DUT_CE) && facilities().dut_ce) {
    // DUT-specific CE lines: the field of the device's CE pin.
    int field = ce_pin == 225   ? 0
                : ce_pin == 226 ? 4
                : ce_pin == 227 ? 8
                : ce_pin == 228 ? 12
                : ce_pin == 26  ? 20
                                : 16;
    return (reg(DUT_CE) >> (field + dut)) & 1;
  }
  return pin_high(ce_pin);
}

void SimFpga::prepare_pins(int dut) const {
  SimNand* c = m_chips[dut];
  if (c == nullptr) return;
  m_prepared[dut] = Prepared{c, sim::epoch()};
  const bool vcc = m_host == nullptr || m_host->vcc != 0;
  c->set_vcc(vcc);
  c->set_ce(!ce_high(dut));
  c->set_write_protect(m_host != nullptr && !pin_high(wp_pin));
}

uint8_t SimFpga::active_mask() const { return uint8_t((reg(map::host_reg(map::REG_DUT_CTRL)) >> 12) & 0xF); }
uint8_t SimFpga::selected_dut() const { return uint8_t((reg(map::host_reg(map::REG_DUT_CTRL)) >> 8) & 0x3); }

SimFpga::Cycle SimFpga::write_kind() const {
  const uint32_t ctrl = reg(NAND_CTRL);
  uint32_t cle, ale;
  if (reg(map::host_reg(map::REG_NAND_CFG)) & CFG_LEGACY_PINS) {
    cle = 0x10;
    ale = 0x20;
  } else {
    cle = cle_pin >= 160 && cle_pin < 192 ? 1u << (cle_pin - 160) : 0;
    ale = ale_pin >= 160 && ale_pin < 192 ? 1u << (ale_pin - 160) : 0;
  }
  if (ctrl & cle) return Cycle::Command;
  if (ctrl & ale) return Cycle::Address;
  return Cycle::Data;
}

// ---- socket cycles ----

void SimFpga::cycle_write(uint8_t mask, Cycle kind, const uint16_t values[4]) {
  for (int d = 0; d < 4; ++d) {
    if (!((mask >> d) & 1) || m_chips[d] == nullptr) continue;
    prepare(d);
    SimNand* c = m_chips[d];
    switch (kind) {
      case Cycle::Command:
        c->command(uint8_t(values[d]));
        break;
      case Cycle::Address:
        c->address(uint8_t(values[d]));
        break;
      case Cycle::Data:
        c->write_data(values[d]);
        break;
    }
  }
}

void SimFpga::cycle_read(uint8_t mask, uint16_t values[4]) {
  bool waiting = false;
  for (int d = 0; d < 4; ++d) {
    if (!((mask >> d) & 1)) continue;
    SimNand* c = m_chips[d];
    if (c == nullptr) {
      values[d] = 0x00FF;  // empty socket: the pulled-up 8-bit bus
      continue;
    }
    prepare(d);
    if (c->accepts_cycles() && c->busy()) waiting = true;
    values[d] = c->read_data();
  }
  // A read of a busy device is a status poll: it takes simulated time.
  if (waiting) os::advance_us(NandTiming::poll_us);
}

uint16_t SimFpga::gang_read() {
  ++gang_reads;
  if (routed()) {
    ++cycles_while_routed;
    return active_mask();  // nothing came back from the sockets
  }
  if (m_seq.running && seq_running()) {
    ++refused.cycles_while_running;  // the sequencer drives the sockets
    return active_mask();
  }
  const uint8_t mask = active_mask();
  uint16_t v[4] = {0, 0, 0, 0};
  cycle_read(mask, v);
  const uint16_t cmp = uint16_t(reg(map::FPGA_CMP_DATA));
  const uint16_t care = uint16_t(~reg(map::FPGA_CMP_MASK));
  const bool own = (reg(map::host_reg(map::REG_NAND_CFG)) & CFG_COMPARE_OWN_DRIVE) != 0;
  uint16_t result = 0;
  for (int d = 0; d < 4; ++d) {
    if (!((mask >> d) & 1)) continue;
    m_regs[map::host_reg(map::REG_DUT_READ0 + d)] = v[d];
    const uint16_t expect = own ? uint16_t(reg(map::host_reg(map::REG_DUT_DRIVE0 + d))) : cmp;
    if ((v[d] ^ expect) & care) result = uint16_t(result | (1u << d));
  }
  return result;
}

void SimFpga::gang_write(uint16_t v) {
  ++gang_writes;
  if (routed()) {
    ++cycles_while_routed;
    return;
  }
  if (m_seq.running && seq_running()) {
    ++refused.cycles_while_running;
    return;
  }
  const uint16_t ovr = uint16_t(reg(map::host_reg(map::REG_DUT_OVERRIDE)));
  uint16_t vals[4];
  for (int d = 0; d < 4; ++d)
    vals[d] = uint16_t((v & ~ovr) | (uint16_t(reg(map::host_reg(map::REG_DUT_DRIVE0 + d))) & ovr));
  cycle_write(active_mask(), write_kind(), vals);
}

uint16_t SimFpga::single_read() {
  const int d = selected_dut();
  if (m_seq.running && seq_running()) {
    ++refused.cycles_while_running;
    return 0x00FF;
  }
  uint16_t v[4] = {0, 0, 0, 0};
  cycle_read(uint8_t(1u << d), v);
  m_regs[map::host_reg(map::REG_DUT_READ0 + d)] = v[d];
  return v[d];
}

void SimFpga::single_write(uint16_t v) {
  if (m_seq.running && seq_running()) {
    ++refused.cycles_while_running;
    return;
  }
  uint16_t vals[4] = {v, v, v, v};
  cycle_write(uint8_t(1u << selected_dut()), write_kind(), vals);
}

// ---- fast data path ----

namespace {
inline uint64_t load64le(const uint8_t* p) {
  return uint64_t(p[0]) | uint64_t(p[1]) << 8 | uint64_t(p[2]) << 16 | uint64_t(p[3]) << 24 |
         uint64_t(p[4]) << 32 | uint64_t(p[5]) << 40 | uint64_t(p[6]) << 48 | uint64_t(p[7]) << 56;
}
}  // namespace

// The number of leading bytes of src (of n) that a gang read compares
// equal: ((byte ^ cmp) & care) == 0, eight bytes at a time.
uint32_t SimFpga::matching_prefix(const uint8_t* src, uint32_t n, uint16_t cmp, uint16_t care) {
  if (((cmp >> 8) & (care >> 8)) != 0) return 0;  // a byte's high half is 0: never equal
  const uint64_t ones = 0x0101010101010101ull;
  const uint64_t want = ones * (cmp & 0xFF), bits = ones * (care & 0xFF);
  uint32_t q = 0;
  for (; q + 8 <= n; q += 8) {
    const uint64_t x = (load64le(src + q) ^ want) & bits;
    if (x != 0) return q + uint32_t(__builtin_ctzll(x) / 8);
  }
  while (q < n && ((src[q] ^ cmp) & care) == 0) ++q;
  return q;
}

bool SimFpga::fast_allowed() const {
  // Stuck bits, the compare against each DUT's own drive register and pins
  // routed to the sequencer go cycle by cycle.
  return !fastbus::g.cycle_by_cycle && m_faults.empty() && !routed() && !m_seq.running &&
         !(reg(map::host_reg(map::REG_NAND_CFG)) & CFG_COMPARE_OWN_DRIVE);
}

void SimFpga::fast_finish() {
  Fast& f = m_fast;
  fastbus::Run& r = fastbus::g.run;
  if (r.read_addr != 0 || r.write_addr != 0 || r.read32_addr != 0) {
    // The bus functions served these cycles and counted none of them; a
    // write run went to the first device only.
    f.pos = r.pos;
    if (r.write_addr != 0)
      for (int k = 1; k < f.n; ++k) std::memcpy(f.dst[k], f.dst[0], r.pos);
    fastbus::g.accesses += r.pos;
    const uint64_t us = uint64_t(r.pos) * r.us_per_cycle;
    r.read_addr = r.write_addr = r.read32_addr = 0;
    r.pos = r.end = r.quiet = 0;
    r.us_per_cycle = 0;
    if (us != 0) os::advance_us(us);  // the polls' time
  }
  const FastKind kind = f.kind;
  f.kind = FastKind::None;
  if (f.pos == 0) return;
  const uint32_t moved = f.pos * (f.wide ? 2 : 1);
  if (kind == FastKind::GangRead || kind == FastKind::GangStatus) gang_reads += f.pos;
  if (kind == FastKind::GangWrite) gang_writes += f.pos;
  switch (kind) {
    case FastKind::GangRead:
    case FastKind::SingleRead:
      for (int k = 0; k < f.n; ++k) {
        f.chip[k]->m_ptr += moved;
        m_regs[map::host_reg(map::REG_DUT_READ0 + uint32_t(f.dut[k]))] = word_at(k, f.pos - 1);
      }
      for (int d = 0; d < 4; ++d)
        if ((f.empties >> d) & 1) m_regs[map::host_reg(map::REG_DUT_READ0 + uint32_t(d))] = 0x00FF;
      break;
    case FastKind::GangStatus:
      for (int k = 0; k < f.n; ++k)
        m_regs[map::host_reg(map::REG_DUT_READ0 + uint32_t(f.dut[k]))] = f.status[k];
      for (int d = 0; d < 4; ++d)
        if ((f.empties >> d) & 1) m_regs[map::host_reg(map::REG_DUT_READ0 + uint32_t(d))] = 0x00FF;
      break;
    case FastKind::GangWrite:
      for (int k = 0; k < f.n; ++k) f.chip[k]->m_ptr += moved;
      break;
    case FastKind::ControlPoll:
    case FastKind::None:
      break;
  }
  f.pos = 0;
}

// The fast state, emptied for a new run (built in place: it is no run
// until its kind is set).
SimFpga::Fast& SimFpga::fast_reset() {
  fast_end();
  Fast& f = m_fast;
  f.wide = f.uniform = f.erased = f.waiting = false;
  f.n = f.all = f.empties = 0;
  f.care = 0;
  f.pos = f.end = 0;
  f.until = 0;
  return f;
}

// After a gang read the ordinary way: the reads that follow are served from
// the page registers (or, while the devices show their status, from the
// status they show until one of them changes).
void SimFpga::fast_begin_gang_read() {
  if (!fast_allowed()) return;
  Fast& f = fast_reset();
  const uint8_t mask = active_mask();
  bool status = false, data = false;
  uint32_t end = 0xFFFFFFFFu;
  uint64_t until = ~0ull;
  bool waiting = false;
  for (int d = 0; d < 4; ++d) {
    if (!((mask >> d) & 1)) continue;
    SimNand* c = m_chips[d];
    if (c == nullptr) {
      f.empties = uint8_t(f.empties | (1u << d));
      continue;
    }
    prepare(d);
    if (!c->accepts_cycles()) return;
    const int k = f.n++;
    f.dut[k] = d;
    f.chip[k] = c;
    f.all = uint8_t(f.all | (1u << d));
    if (c->m_out == SimNand::Out::PageReg) {
      if (c->busy()) return;
      data = true;
      f.wide = c->m_wide;
      const uint32_t bpc = c->bytes_per_column();
      const uint32_t left = c->m_ptr < c->m_reg.size() ? uint32_t(c->m_reg.size() - c->m_ptr) / bpc : 0;
      if (left < end) end = left;
      f.src[k] = c->m_view + c->m_ptr;
      f.erased = (k == 0 || f.erased) && c->m_view == c->m_erased;
    } else if (c->m_out == SimNand::Out::Status) {
      status = true;
      f.status[k] = c->status();
      if (c->busy()) {
        waiting = true;
        if (!c->stuck_busy && c->busy_until() < until) until = c->busy_until();
      }
    } else {
      return;
    }
  }
  if (f.n == 0 || data == status) return;  // mixed outputs go cycle by cycle
  f.care = uint16_t(~reg(map::FPGA_CMP_MASK));
  if (status) {
    f.kind = FastKind::GangStatus;
    f.until = until;
    f.waiting = waiting;
    f.uniform = f.empties == 0;
    for (int k = 1; k < f.n && f.uniform; ++k) f.uniform = f.status[k] == f.status[0];
    // Polls until a device's status changes (each one poll_us while busy).
    const uint64_t now = os::now_us();
    f.end = kStatusRun;
    if (waiting && until != ~0ull) {
      const uint64_t polls = until > now ? (until - now + NandTiming::poll_us - 1) / NandTiming::poll_us : 0;
      if (polls < f.end) f.end = uint32_t(polls);
    }
  } else {
    if (end == 0) return;
    for (int k = 1; k < f.n; ++k)
      if (f.chip[k]->m_wide != f.wide) return;
    f.kind = FastKind::GangRead;
    f.end = end;
    f.uniform = true;
    const size_t bytes = size_t(end) * (f.wide ? 2 : 1);
    // Devices that hold one stored page (or show the erased page) show the
    // very same bytes.
    for (int k = 1; k < f.n && f.uniform; ++k)
      f.uniform = f.src[k] == f.src[0] || std::memcmp(f.src[0], f.src[k], bytes) == 0;
  }
  fast_run_begin();
}

// After a gang data write the ordinary way: the writes that follow go
// straight into the page registers.
void SimFpga::fast_begin_gang_write() {
  if (!fast_allowed() || write_kind() != Cycle::Data || reg(map::host_reg(map::REG_DUT_OVERRIDE)) != 0)
    return;
  Fast& f = fast_reset();
  const uint8_t mask = active_mask();
  uint32_t end = 0xFFFFFFFFu;
  for (int d = 0; d < 4; ++d) {
    if (!((mask >> d) & 1) || m_chips[d] == nullptr) continue;
    SimNand* c = m_chips[d];
    prepare(d);
    if (!c->accepts_cycles() || !c->data_in()) return;
    const int k = f.n++;
    f.dut[k] = d;
    f.chip[k] = c;
    f.wide = c->m_wide;
    const uint32_t bpc = c->bytes_per_column();
    const uint32_t left = c->m_ptr < c->m_reg.size() ? uint32_t(c->m_reg.size() - c->m_ptr) / bpc : 0;
    if (left < end) end = left;
    f.dst[k] = c->m_reg.data() + c->m_ptr;
  }
  if (f.n == 0 || end == 0 || end == 0xFFFFFFFFu) return;
  for (int k = 1; k < f.n; ++k)
    if (f.chip[k]->m_wide != f.wide) return;
  f.end = end;
  f.kind = FastKind::GangWrite;
  fast_run_begin();
}

void SimFpga::fast_begin_single_read() {
  if (!fast_allowed()) return;
  const int d = selected_dut();
  SimNand* c = m_chips[d];
  if (c == nullptr) return;
  prepare(d);
  if (!c->accepts_cycles() || c->m_out != SimNand::Out::PageReg || c->busy()) return;
  const uint32_t bpc = c->bytes_per_column();
  const uint32_t left = c->m_ptr < c->m_reg.size() ? uint32_t(c->m_reg.size() - c->m_ptr) / bpc : 0;
  if (left == 0) return;
  Fast& f = fast_reset();
  f.n = 1;
  f.dut[0] = d;
  f.chip[0] = c;
  f.wide = c->m_wide;
  f.src[0] = c->m_view + c->m_ptr;
  f.end = left;
  f.kind = FastKind::SingleRead;
  fast_run_begin();
}

bool SimFpga::fast_read_block32(bus::addr_t a, uint32_t& v) {
  const Facilities& f = (refresh_facilities(), m_fac);
  switch (a) {
    case SM_CTRL:
      if (!f.sequencer) return false;
      fast_end();
      v = read_register(a, 4);
      // A poll that showed the transfer running: those that follow, until
      // it ends, are the bus functions'.
      if (m_seq.running) fast_begin_control_polls();
      return true;
    case MS_CTRL:
      if (!f.page_buffer) return false;
      fast_end();
      v = loader_status();
      return true;
    case MS_BRAM_ADDR:
      if (!f.page_buffer) return false;
      fast_end();
      v = reg(a);
      return true;
  }
  return false;
}

// After a poll of the control register that showed a transfer running:
// the bus functions serve the polls that still see it running, each taking
// its time (a sequencer that never ends, a long run of them).
void SimFpga::fast_begin_control_polls() {
  if (fastbus::g.tracing || fastbus::g.cycle_by_cycle) return;
  constexpr uint32_t kPollRun = 1u << 20;
  uint64_t polls = kPollRun;
  if (!m_seq.forever) {
    const uint64_t now = os::now_us();
    if (now >= m_seq.end_us) return;
    polls = std::min<uint64_t>(polls, (m_seq.end_us - now + NandTiming::poll_us - 1) / NandTiming::poll_us);
  }
  Fast& f = fast_reset();
  f.kind = FastKind::ControlPoll;
  fastbus::Run& r = fastbus::g.run;
  r.read32_addr = SM_CTRL;
  r.value32 = m_regs.get(SM_CTRL);
  r.pos = 0;
  r.end = uint32_t(polls);
  r.quiet = 0;
  r.us_per_cycle = NandTiming::poll_us;
}

bool SimFpga::gang_read_direct(uint16_t& v) {
  if (!m_faults.empty()) return false;  // stuck bits: the board's way
  fast_end();
  v = gang_read();
  fast_begin_gang_read();
  return true;
}

bool SimFpga::gang_write_direct(uint16_t v) {
  fast_end();
  gang_write(v);
  fast_begin_gang_write();
  return true;
}

void SimFpga::fast_run_begin() {
  const Fast& f = m_fast;
  fastbus::Run& r = fastbus::g.run;
  if (fastbus::g.tracing || (f.wide && f.kind != FastKind::GangStatus)) return;
  switch (f.kind) {
    case FastKind::GangRead:
      if (!f.uniform || f.empties != 0) return;
      r.read_addr = map::FPGA_GANG_PORT;
      r.compare = true;
      r.src = f.src[0];
      r.care = f.care;
      r.all = f.all;
      break;
    case FastKind::GangStatus: {
      if (!f.uniform || f.end == 0) return;
      auto& polls = m_status_runs[uint8_t(f.status[0])];
      if (!polls) {
        polls.reset(new uint8_t[kStatusRun]);
        std::memset(polls.get(), uint8_t(f.status[0]), kStatusRun);
      }
      r.read_addr = map::FPGA_GANG_PORT;
      r.compare = true;
      r.src = polls.get();
      r.care = f.care;
      r.all = f.all;
      r.us_per_cycle = f.waiting ? NandTiming::poll_us : 0;
      break;
    }
    case FastKind::SingleRead:
      r.read_addr = map::FPGA_SINGLE_PORT;
      r.compare = false;
      r.src = f.src[0];
      break;
    case FastKind::GangWrite:
      r.dst = f.dst[0];
      r.write_addr = map::FPGA_GANG_PORT;
      break;
    default:
      return;
  }
  r.pos = 0;
  r.end = f.end;
  m_fast.end = 0;  // the bus functions serve this run: the FPGA's own path must not
  r.quiet = 0;
  if (r.read_addr != 0 && r.compare) {
    // The cycles that match the compare data as it stands: until it is
    // written again they read as no mismatch without looking.
    const uint16_t cmp = uint16_t(*m_cmp_reg);
    // An erased page's bytes all match, or none does.
    // An erased page's bytes, or the status every poll shows, all match or
    // none does.
    if (f.kind == FastKind::GangStatus || f.erased)
      r.quiet = ((r.src[0] ^ cmp) & r.care) == 0 ? r.end : 0;
    else
      r.quiet = matching_prefix(r.src, r.end, cmp, r.care);
  }
}

// ---- RAM ----

int SimFpga::ram_offset(bus::addr_t a) const {
  if (a >= RAM_BASE && a < RAM_BASE + RAM_SIZE) return int(a - RAM_BASE);
  if (a >= LOADER_WINDOW && a < LOADER_WINDOW + LOADER_WINDOW_SIZE)
    return int(LOADER_RAM + (a - LOADER_WINDOW) % VZ_PAGE_RAM_SIZE);
  return -1;
}

uint8_t SimFpga::ram_byte(bus::addr_t a) const {
  const int o = ram_offset(a);
  return o < 0 ? 0 : m_ram[size_t(o)];
}

void SimFpga::set_ram_byte(bus::addr_t a, uint8_t v) {
  const int o = ram_offset(a);
  if (o >= 0) m_ram[size_t(o)] = v;
}

// ---- facilities and registers ----

namespace {

using Facility = SimFpga::Facility;

// One row of the register table: the bytes [addr, addr + span) decode to
// it.  A register is one of `width` bytes at addr (a 16-bit register of
// the FPGA window fills a 4-byte slot); a RAM range holds 32-bit words,
// each address decoding to the word that holds it.  A register or RAM is
// present when the FPGA has its facility.
struct RegRow {
  bus::addr_t addr = 0;
  uint32_t span = 0;
  uint8_t width = 0;
  Facility facility = Facility::Always;
  bool read_only = false;
  bool ram = false;

  constexpr RegRow Needs(Facility f) const {
    RegRow r = *this;
    r.facility = f;
    return r;
  }
  constexpr RegRow ReadOnly() const {
    RegRow r = *this;
    r.read_only = true;
    return r;
  }
};
constexpr RegRow Reg(bus::addr_t addr, uint8_t width, uint32_t span = 4) {
  RegRow r;
  r.addr = addr;
  r.span = span;
  r.width = width;
  return r;
}
constexpr RegRow Reg16(bus::addr_t addr) { return Reg(addr, 2); }
constexpr RegRow Reg32(bus::addr_t addr) { return Reg(addr, 4); }
constexpr RegRow Host16(uint32_t index) { return Reg16(map::host_reg(index)); }
constexpr RegRow Host32(uint32_t index) { return Reg32(map::host_reg(index)); }
constexpr RegRow Ram(bus::addr_t addr, uint32_t size, Facility f) {
  RegRow r = Reg(addr, 4, size).Needs(f);
  r.ram = true;
  return r;
}

constexpr bus::addr_t B = SimFpga::B;
constexpr RegRow kRegisterTable[] = {
    // The FPGA window.
    Reg16(map::FPGA_WINDOW + 0xC),  // scope-pin register
    Host16(map::REG_DUT_DRIVE0 + 0),
    Host16(map::REG_DUT_DRIVE0 + 1),
    Host16(map::REG_DUT_DRIVE0 + 2),
    Host16(map::REG_DUT_DRIVE0 + 3),
    Host16(map::REG_MODE),
    Host16(map::REG_DUT_CTRL),
    Host16(map::REG_DUT_OVERRIDE),
    Host32(map::REG_LEGACY_PINS),
    Host16(map::REG_AUX),
    Host32(map::REG_VERSION).ReadOnly(),
    Host16(map::REG_DUT_READ0 + 0).ReadOnly(),
    Host16(map::REG_DUT_READ0 + 1).ReadOnly(),
    Host16(map::REG_DUT_READ0 + 2).ReadOnly(),
    Host16(map::REG_DUT_READ0 + 3).ReadOnly(),
    Host16(map::REG_PIN_FUNC),
    Host16(map::REG_NAND_CFG),
    Reg16(map::FPGA_BASE_ADDR),
    Reg16(map::FPGA_GANG_PORT),
    Reg16(map::FPGA_SINGLE_PORT),
    Reg16(map::FPGA_CMP_DATA),
    Reg16(map::FPGA_CMP_MASK),
    // The free-running counter.
    Reg(map::FREE_RUN_COUNTER, 2, 2).ReadOnly(),
    // The sequencer block.
    Reg32(SimFpga::NAND_CTRL),
    Reg32(SimFpga::SM_CTRL).Needs(Facility::Sequencer),
    Reg32(SimFpga::SM_CONFIG).Needs(Facility::Sequencer),
    Reg32(SimFpga::SM_COUNT).Needs(Facility::Sequencer),
    Reg32(SimFpga::SM_COMP_Q).Needs(Facility::Sequencer).ReadOnly(),
    Reg32(SimFpga::SM_SWITCH1).Needs(Facility::Sequencer),
    Reg32(SimFpga::SM_SWITCH2).Needs(Facility::Sequencer),
    Reg32(SimFpga::SM_SWITCH3).Needs(Facility::Sequencer),
    Reg32(SimFpga::SM_PIN_SWITCH).Needs(Facility::Sequencer),
    Reg32(SimFpga::SM_BITERR_STATUS).Needs(Facility::Sequencer).ReadOnly(),
    Reg32(SimFpga::DUT_CE).Needs(Facility::DutCe),
    Reg32(SimFpga::SM_BUSYWAIT).Needs(Facility::BusyWait),
    Reg32(SimFpga::PAGE_BUF_START).Needs(Facility::PageBuffer),
    // The mass-storage loader: control, set-up and lengths, page-RAM address.
    Reg32(SimFpga::MS_CTRL).Needs(Facility::PageBuffer),
    Reg32(B + 0x224).Needs(Facility::PageBuffer),
    Reg32(SimFpga::MS_LEN1).Needs(Facility::PageBuffer),
    Reg32(B + 0x230).Needs(Facility::PageBuffer),
    Reg32(B + 0x234).Needs(Facility::PageBuffer),
    Reg32(B + 0x23C).Needs(Facility::PageBuffer),
    Reg32(SimFpga::MS_LEN2).Needs(Facility::PageBuffer),
    Reg32(B + 0x248).Needs(Facility::PageBuffer),
    Reg32(B + 0x24C).Needs(Facility::PageBuffer),
    Reg32(SimFpga::MS_BRAM_ADDR).Needs(Facility::PageBuffer),
    // The RAMs.
    Ram(SimFpga::PAGE_RAM, SimFpga::PAGE_RAM_SIZE, Facility::PageRam),
    Ram(SimFpga::ADDR_RAM, SimFpga::ADDR_RAM_SIZE, Facility::AddrRam),
    Ram(SimFpga::ADDR_RAM + SimFpga::ADDR_RAM_SIZE,
        SimFpga::PAGE_RAM2 - SimFpga::ADDR_RAM - SimFpga::ADDR_RAM_SIZE, Facility::Never),
    Ram(SimFpga::PAGE_RAM2, SimFpga::PAGE_RAM_SIZE, Facility::PageRam2),
    Ram(SimFpga::BITERR_TABLE, SimFpga::BITERR_TABLE_SIZE, Facility::BiterrTable).ReadOnly(),
    Ram(SimFpga::BITERR_TABLE + SimFpga::BITERR_TABLE_SIZE,
        SimFpga::VZ_PAGE_RAM - SimFpga::BITERR_TABLE - SimFpga::BITERR_TABLE_SIZE, Facility::Never),
    Ram(SimFpga::VZ_PAGE_RAM, SimFpga::VZ_PAGE_RAM_SIZE, Facility::PageBuffer),
    Ram(SimFpga::LOADER_WINDOW, SimFpga::LOADER_WINDOW_SIZE, Facility::PageBuffer),
};
constexpr uint32_t kRows = sizeof kRegisterTable / sizeof kRegisterTable[0];
static_assert(kRows < 255, "rows are indexed by a byte");

// The decode's index of the table: the areas rows may lie in, each cut in
// granules of 1 << shift bytes (the registers' 4-byte slots, 0x40 bytes
// of the block's RAM space); per granule the row there + 1 (0: nothing).
struct Area {
  bus::addr_t base;
  uint32_t size;
  uint32_t shift;
  uint32_t first;  // its first granule in the index
};
constexpr Area kAreas[] = {
    {map::FPGA_WINDOW, 0x400, 2, 0},
    {SimFpga::B, 0x400, 2, 0x100},
    {SimFpga::RAM_BASE, SimFpga::LOADER_WINDOW + SimFpga::LOADER_WINDOW_SIZE - SimFpga::RAM_BASE, 6, 0x200},
    {map::FREE_RUN_COUNTER, 2, 1, 0x900},
};
constexpr uint32_t kGranules = 0x901;

struct DecodeIndex {
  uint8_t row[kGranules] = {};
};
constexpr DecodeIndex BuildIndex() {
  DecodeIndex d;
  uint32_t next = 0;
  for (const Area& ar : kAreas) {
    if (ar.first != next) throw "areas that do not follow each other in the index";
    next += ar.size >> ar.shift;
  }
  if (next != kGranules) throw "an index of another size than its areas";
  for (uint32_t i = 0; i < kRows; ++i) {
    const RegRow& r = kRegisterTable[i];
    bool placed = false;
    for (const Area& ar : kAreas) {
      if (r.addr - ar.base >= ar.size) continue;
      const uint32_t g = 1u << ar.shift;
      if ((r.addr - ar.base) % g != 0 || r.span % g != 0 || r.addr - ar.base + r.span > ar.size)
        throw "a row that does not fill whole granules of its area";
      for (uint32_t o = r.addr - ar.base; o < r.addr - ar.base + r.span; o += g) {
        uint8_t& slot = d.row[ar.first + (o >> ar.shift)];
        if (slot != 0) throw "rows that overlap";
        slot = uint8_t(i + 1);
      }
      placed = true;
    }
    if (!placed) throw "a row outside the decoded areas";
  }
  return d;
}
constexpr DecodeIndex kIndex = BuildIndex();

const RegRow* find_row(bus::addr_t a) {
  for (const Area& ar : kAreas) {
    const uint32_t o = a - ar.base;
    if (o < ar.size) {
      const uint8_t i = kIndex.row[ar.first + (o >> ar.shift)];
      return i == 0 ? nullptr : &kRegisterTable[i - 1];
    }
  }
  return nullptr;
}
}  // namespace

SimFpga::Facilities SimFpga::facilities() const {
  refresh_facilities();
  return m_fac;
}

// What the version register says the FPGA has, as the access layer
// recognises it.
void SimFpga::refresh_facilities() const {
  const uint32_t ver = m_regs.get(map::host_reg(map::REG_VERSION));
  if (ver == m_fac_version) return;
  m_fac_version = ver;
  const uint16_t v = uint16_t(ver & 0xFFFF);
  const uint8_t rev = uint8_t(ver >> 24);
  Facilities f;
  if ((v == 0xF110 || v == 0xF111) && rev >= 3) {
    f.sequencer = f.page_ram = f.addr_ram = true;
    f.busy_wait = rev > 5;
    f.page_ram2 = rev >= 4;
    f.dut_ce = rev >= 5;
  } else if (v == 0xF116) {
    f.sequencer = f.busy_wait = f.page_ram = f.addr_ram = f.biterr_table = true;
    f.page_ram2 = rev >= 4;
    f.dut_ce = rev >= 5;
  } else if ((v == 0xF112 && rev >= 2) || v == 0xF117) {
    f.sequencer = f.addr_ram = f.page_buffer = true;
    f.biterr_table = v == 0xF117;
  }
  m_fac = f;
  m_fac_bits = 0;
  auto mark = [&](Facility k, bool on) {
    if (on) m_fac_bits = uint16_t(m_fac_bits | (1u << unsigned(k)));
  };
  mark(Facility::Always, true);
  mark(Facility::Sequencer, f.sequencer);
  mark(Facility::BusyWait, f.busy_wait);
  mark(Facility::PageRam, f.page_ram);
  mark(Facility::AddrRam, f.addr_ram);
  mark(Facility::PageRam2, f.page_ram2);
  mark(Facility::BiterrTable, f.biterr_table);
  mark(Facility::DutCe, f.dut_ce);
  mark(Facility::PageBuffer, f.page_buffer);
  // RAM the fast path serves (bit 0 reads, bit 1 writes): the page RAMs
  // present.  The address RAM, the read-only bit-error table and absent RAM
  // go the ordinary way.
  for (uint32_t g = 0; g < RAM_SIZE / 0x400; ++g) {
    const RegRow* row = find_row(RAM_BASE + 0x400 * g);
    const Facility k = row != nullptr ? row->facility : Facility::Never;
    const bool page = ((m_fac_bits >> unsigned(k)) & 1) &&
                      (k == Facility::PageRam || k == Facility::PageRam2 || k == Facility::PageBuffer);
    m_ram_fast[g] = page ? 3 : 0;
  }
}

SimFpga::RegSpec SimFpga::spec(bus::addr_t a) const {
  refresh_facilities();
  RegSpec r;
  const RegRow* row = find_row(a);
  if (row == nullptr) return r;
  r.base = row->ram ? a & ~3u : row->addr;
  r.width = row->width;
  r.present = (m_fac_bits >> unsigned(row->facility)) & 1;
  r.read_only = row->read_only;
  r.ram = row->ram;
  return r;
}

namespace {
// The bytes of an access of `width` at a, as a register of `regw` bytes at
// base holds them on the big-endian bus; bytes outside it read idle.
uint32_t lanes_read(uint32_t value, int regw, bus::addr_t base, bus::addr_t a, int width) {
  uint32_t v = 0;
  for (int i = 0; i < width; ++i) {
    const uint32_t j = a + bus::addr_t(i) - base;
    const uint32_t byte = j < uint32_t(regw) ? (value >> (8 * (regw - 1 - int(j)))) & 0xFF : 0xFF;
    v = (v << 8) | byte;
  }
  return v;
}
uint32_t lanes_write(uint32_t value, int regw, bus::addr_t base, bus::addr_t a, int width, uint32_t v) {
  for (int i = 0; i < width; ++i) {
    const uint32_t j = a + bus::addr_t(i) - base;
    if (j >= uint32_t(regw)) continue;
    const int shift = 8 * (regw - 1 - int(j));
    value = (value & ~(0xFFu << shift)) | (((v >> (8 * (width - 1 - i))) & 0xFF) << shift);
  }
  return value;
}
}  // namespace

// ---- bus ----

uint32_t SimFpga::bus_read(bus::addr_t a, int width) {
  const RegSpec r = spec(a);
  if (r.width == 0 || !r.present) return width_mask(width);  // nothing answers: the idle bus
  uint32_t v;
  if (width == r.width && a == r.base) {
    v = read_register(a, width);
  } else {
    // Another width, or an address inside the register: the bytes the bus
    // lanes carry, without the access's side effects.
    ++refused.width_faults;
    const uint32_t stored = r.ram ? uint32_t(ram_byte(r.base)) << 24 | uint32_t(ram_byte(r.base + 1)) << 16 |
                                        uint32_t(ram_byte(r.base + 2)) << 8 | ram_byte(r.base + 3)
                                  : reg(r.base);
    v = lanes_read(stored, r.width, r.base, a, width);
  }
  if (!m_faults.empty()) {
    auto f = m_faults.find(a);
    if (f != m_faults.end()) v = (v & ~f->second.mask) | f->second.value;
  }
  return v & width_mask(width);
}

uint32_t SimFpga::read_register(bus::addr_t a, int width) {
  const int o = ram_offset(a);
  if (o >= 0) {
    if (a - BITERR_TABLE < BITERR_TABLE_SIZE) seq_running();  // a transfer that ended shows its records
    const uint8_t* p = &m_ram[size_t(o)];
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
  }
  switch (a) {
    case map::FREE_RUN_COUNTER:
      return counter_frozen ? m_counter : ++m_counter;
    case MS_CTRL:
      return loader_status();
    case map::FPGA_GANG_PORT: {
      const uint16_t v = gang_read();
      fast_begin_gang_read();
      return v;
    }
    case map::FPGA_SINGLE_PORT: {
      const uint16_t v = single_read();
      fast_begin_single_read();
      return v;
    }
    case SM_CTRL:
      // While the transfer runs it shows bit 0, and each read is a poll.
      if (m_seq.running && seq_running()) os::advance_us(NandTiming::poll_us);
      return reg(a);
    case SM_COMP_Q:
    case SM_BITERR_STATUS:
      seq_running();
      return reg(a);
  }
  (void)width;
  return reg(a);
}

void SimFpga::bus_write(bus::addr_t a, int width, uint32_t v) {
  v &= width_mask(width);
  const RegSpec r = spec(a);
  if (r.width == 0 || !r.present) {
    // Nothing takes the write: a start of an absent sequencer never
    // begins.  (The module writes the sequencer's control register only to
    // use it; an absent loader's registers are written in read-modify-write
    // cycles of the access layer's defaults on every accelerated FPGA.)
    if (r.base == SM_CTRL) ++refused.absent_sequencer;
    return;
  }
  if (r.read_only) {
    ++refused.read_only_writes;
    return;
  }
  if (width != r.width || a != r.base) {
    ++refused.width_faults;
    if (r.ram) {
      const int o = ram_offset(r.base);
      uint32_t w = uint32_t(m_ram[size_t(o)]) << 24 | uint32_t(m_ram[size_t(o) + 1]) << 16 |
                   uint32_t(m_ram[size_t(o) + 2]) << 8 | m_ram[size_t(o) + 3];
      w = lanes_write(w, 4, r.base, a, width, v);
      write_register(r.base, 4, w);
    } else {
      const uint32_t w = lanes_write(reg(r.base), r.width, r.base, a, width, v);
      if (changes_fixed_bits(r.base, w)) return;
      m_regs[r.base] = w;
      ++fastbus::g.epoch;
    }
    return;
  }
  write_register(a, width, v);
}

uint32_t SimFpga::bits_fixed_while_running(bus::addr_t a) {
  switch (a) {
    case SM_CONFIG:
    case SM_COUNT:
    case SM_SWITCH1:
    case SM_SWITCH2:
    case SM_SWITCH3:
    case SM_PIN_SWITCH:
    case PAGE_BUF_START:
      return 0xFFFFFFFFu;
    case SM_CTRL:
      return 0x20000u;  // the data-input select
    case MS_CTRL:
      return 0xC0000000u;  // the loader's page-RAM multiplexer
  }
  return 0;
}

// A write that would change what the transfer under way runs by: refused
// and counted.  (Starts and the reset are the control register's own.)
bool SimFpga::changes_fixed_bits(bus::addr_t a, uint32_t v) {
  if (!m_seq.running) return false;
  const uint32_t fixed = bits_fixed_while_running(a);
  if (fixed == 0 || ((reg(a) ^ v) & fixed) == 0) return false;
  if (a == SM_CTRL && (v & 0x10700u) != 0) return false;
  if (!seq_running()) return false;
  ++refused.writes_in_flight;
  return true;
}

void SimFpga::write_register(bus::addr_t a, int width, uint32_t v) {
  const int o = ram_offset(a);
  if (o >= 0) {
    if (m_seq.running && seq_in_flight(uint32_t(o)) && seq_running()) {
      ++refused.writes_in_flight;  // the sequencer is reading it
      return;
    }
    uint8_t* p = &m_ram[size_t(o)];
    for (int i = 0; i < width; ++i) p[i] = uint8_t(v >> (8 * (width - 1 - i)));
    return;
  }
  if (changes_fixed_bits(a, v)) return;
  switch (a) {
    case map::FPGA_GANG_PORT:
      gang_write(uint16_t(v));
      fast_begin_gang_write();
      return;
    case map::FPGA_SINGLE_PORT:
      single_write(uint16_t(v));
      return;
    case SM_CTRL:
      if (v & 0x10000u) {
        // Sequencer reset: ends a transfer and clears its results and
        // status bits.
        m_seq.running = false;
        m_regs[SM_COMP_Q] = 0;
        m_regs[SM_BITERR_STATUS] = 0;
        v &= ~0x7FFu;
        break;
      }
      // The status bits (0-7) are the sequencer's.
      seq_running();
      v = (v & ~0xFFu) | (reg(a) & 0xFFu);
      if (v & 0x700u) {
        if (seq_running()) {
          ++refused.starts_while_running;  // the transfer under way goes on
          return;
        }
        m_regs[a] = v;
        seq_start(v);
        return;
      }
      break;
    case MS_CTRL: {
      // Busy and error bits are the loader's.
      const uint32_t status = MS_BUSY | MS_ERR_RANGE | MS_ERR_STREAM | MS_ERR_2;
      v = (v & ~status) | (reg(MS_CTRL) & status);
      if (v & MS_START) {
        m_regs[a] = v & ~MS_START;
        loader_start(v);
        return;
      }
      break;
    }
  }
  uint32_t& r = m_regs[a];
  // The devices' CE follows the configuration and mode registers, the DUT
  // CE register and (legacy pins) bits 0-3 of the NAND control register.
  if (a == map::host_reg(map::REG_NAND_CFG) || a == map::host_reg(map::REG_MODE) || a == DUT_CE ||
      (a == NAND_CTRL && ((r ^ v) & 0xF)))
    ++fastbus::g.epoch;
  r = v;
}

}  // namespace sim
