// The simulated FPGA's sequencer and mass-storage loader: what happens
// between the start bits and the status bits of their registers.
#include <algorithm>
#include <cstring>

#include "sim/SimFpga.h"
#include "sim/SimHost.h"
#include "sim/SimNand.h"
#include "sim/SimOS.h"

namespace sim {

namespace {
int bit_count(uint32_t v) {
  int n = 0;
  for (; v != 0; v &= v - 1) ++n;
  return n;
}
}  // namespace

void SimFpga::attach_host(SimHost* host) {
  attach_host(static_cast<const SimHost*>(host));
  m_stream = host;
  if (host != nullptr) {
    host->ms_preload_sink = [this](const uint8_t* data, uint32_t len) {
      loader_write(data, len, (reg(MS_CTRL) & MS_CUR_BUF) ? SimHost::MS_PRELOAD : 0);
    };
  }
}

bool SimFpga::is_page_buffer_fpga() const {
  const uint32_t v = reg(map::host_reg(map::REG_VERSION)) & 0xFFFF;
  return v == 0xF112 || v == 0xF117;
}

// The m_ram offset of the transfer's page buffer.  Buffer 0 is the start of
// the page RAM.  Bit 29 of the count register names buffer 1, placed by
// bits 16-28 and 30-31 in bus words: before revision 4 an offset into the page
// RAM, from revision 4 the second page RAM, which starts at 0x4000 (8-bit)
// or 0x1000 (16-bit).  The page-buffer FPGA takes the page-buffer start
// register (in bus words, modulo its page RAMs), in the CPU's page RAM or,
// without the data-input select, in the loader's.
bool SimFpga::seq_buffer_offset(bool wide, uint32_t& base) const {
  const uint32_t w = wide ? 2 : 1;
  if (is_page_buffer_fpga()) {
    const uint32_t start = (reg(PAGE_BUF_START) * w) % VZ_PAGE_RAM_SIZE;
    const bool cpu = (reg(SM_CTRL) & 0x20000u) != 0;
    base = (cpu ? uint32_t(VZ_PAGE_RAM - RAM_BASE) : LOADER_RAM) + start;
    return true;
  }
  const uint32_t count = reg(SM_COUNT);
  base = uint32_t(PAGE_RAM - RAM_BASE);
  if (!(count & 0x20000000u)) return true;
  const uint32_t v = ((count >> 16) & 0x1FFFu) | ((count >> 16) & 0xC000u);
  if (facilities().page_ram2) {
    const uint32_t first = wide ? 0x1000u : 0x4000u;
    if (v < first || (v - first) * w >= PAGE_RAM_SIZE) return false;
    base = uint32_t(PAGE_RAM2 - RAM_BASE) + (v - first) * w;
    return true;
  }
  if (v == 0 || v * w >= PAGE_RAM_SIZE) return false;
  base += v * w;
  return true;
}

// The sockets' pins reach the sequencer with the switch masks, the pin
// switch, the data-input select and (page-buffer FPGA) the page-RAM
// multiplexer as the access layer sets them for the wiring of this board.
bool SimFpga::seq_routed() const {
  const bool wide = ((reg(SM_CONFIG) >> 8) & 7) == 4;
  if (reg(SM_SWITCH1) != (wide ? 0xFFFFu : 0xFFu)) return false;
  uint32_t mask2, mask3, pins;
  if (reg(map::host_reg(map::REG_NAND_CFG)) & CFG_LEGACY_PINS) {
    mask2 = 0xF0;
    mask3 = 0;
    pins = 0;
  } else {
    const uint32_t ale = ale_pin == 178   ? 0x00040000u
                         : ale_pin == 188 ? 0x10000000u
                         : ale_pin == 190 ? 0x40000000u
                                          : 0;
    const uint32_t cle = cle_pin == 177 ? 0x00020000u : cle_pin == 189 ? 0x20000000u : 0;
    mask2 = (oe_pin == 187 ? 0x08000000u : 0) | (we_pin == 186 ? 0x04000000u : 0) | ale | cle;
    mask3 = ((oe_pin == 5 || oe_pin == 9) ? 1u : 0) | ((we_pin == 6 || we_pin == 10) ? 2u : 0);
    pins = (oe_pin == 187 ? 0x00400000u : 0) |
           (ale_pin == 188   ? 0x02000000u
            : ale_pin == 190 ? 0x20000000u
                             : 0) |
           (cle_pin == 189 ? 0x0C000000u : 0);
  }
  if (reg(SM_SWITCH2) != mask2 || reg(SM_SWITCH3) != mask3 || reg(SM_PIN_SWITCH) != pins) return false;
  // The page-buffer FPGA takes its data from either page RAM (the data-input
  // select); the others only from the CPU's page buffers.
  if (is_page_buffer_fpga()) return ((reg(MS_CTRL) >> 30) & 3) == 2;
  return (reg(SM_CTRL) & 0x20000u) != 0;
}

// True while a transfer runs; one whose time is over shows its results.
bool SimFpga::seq_running() {
  if (!m_seq.running) return false;
  if (m_seq.forever || os::now_us() < m_seq.end_us) return true;
  seq_publish();
  return false;
}

void SimFpga::seq_publish() {
  if (!m_seq.running || m_seq.forever) return;
  m_seq.running = false;
  m_regs[SM_COMP_Q] = m_seq.comp_q;
  m_regs[SM_BITERR_STATUS] = m_seq.biterr;
  for (size_t i = 0; i < m_seq.table.size(); ++i) {
    const size_t at = size_t(BITERR_TABLE - RAM_BASE) + 4 * i;
    for (int k = 0; k < 4; ++k) m_ram[at + size_t(k)] = uint8_t(m_seq.table[i] >> (24 - 8 * k));
  }
  m_regs[SM_CTRL] = (reg(SM_CTRL) & ~0xFFu) | m_seq.status;
}

// The count words of the page buffer at m_ram offset base, in the byte
// order the devices' page registers hold them (a 16-bit word's low byte
// first; the page RAM holds its high byte first).  The page-buffer FPGA's
// page RAMs wrap; past the end of the other RAMs the bus reads 0.
void SimFpga::seq_page(uint32_t base, uint32_t count, bool wide, std::vector<uint8_t>& out) const {
  const uint32_t bytes = count * (wide ? 2 : 1);
  out.resize(bytes);
  const uint32_t ring = ring_of(base);
  for (uint32_t i = 0; i < bytes;) {
    uint32_t o, run;
    if (ring != 0) {
      o = ring + (base - ring + i) % VZ_PAGE_RAM_SIZE;
      run = std::min(bytes - i, ring + VZ_PAGE_RAM_SIZE - o);
    } else {
      o = base + i;
      if (o >= RAM_SIZE) {
        std::fill(out.begin() + i, out.end(), uint8_t(0));
        break;
      }
      run = std::min<uint32_t>(bytes - i, RAM_SIZE - o);
    }
    std::memcpy(out.data() + i, &m_ram[o], run);
    i += run;
  }
  if (wide)
    for (uint32_t k = 0; k + 1 < bytes; k += 2) std::swap(out[k], out[k + 1]);
}

// The sequencer polls a busy DUT every poll_us until it is ready or
// seq_busy_polls polls have passed; the polls are not simulated one by one,
// the time they would take is computed.
bool SimFpga::seq_wait_ready(int dut) {
  SimNand* c = m_chips[dut];
  if (c == nullptr || ((seq_timeout_duts >> dut) & 1)) {
    os::advance_us(uint64_t(seq_busy_polls) * NandTiming::poll_us);
    return false;
  }
  prepare(dut);
  if (fastbus::g.cycle_by_cycle) {
    for (uint32_t i = 0; i < seq_busy_polls; ++i) {
      if (!c->accepts_cycles() || !c->busy()) return c->accepts_cycles();
      os::advance_us(NandTiming::poll_us);
    }
    return false;
  }
  if (!c->accepts_cycles()) return false;
  if (!c->busy()) return true;
  const uint64_t now = os::now_us();
  const uint64_t polls =
      c->stuck_busy ? ~0ull : (c->busy_until() - now + NandTiming::poll_us - 1) / NandTiming::poll_us;
  if (polls >= seq_busy_polls) {
    os::advance_us(uint64_t(seq_busy_polls) * NandTiming::poll_us);
    return false;
  }
  os::advance_us(polls * NandTiming::poll_us);
  return true;
}

void SimFpga::seq_address(uint8_t duts, int set) {
  const int cycles = int(reg(SM_CONFIG) & 7);  // 3, 4 or 5: the start refuses others
  for (int w = 0; w < cycles; ++w) {
    const size_t o = size_t(ADDR_RAM - RAM_BASE) + size_t(0x20 * set + 4 * w);
    const uint32_t word = uint32_t(m_ram[o]) << 24 | uint32_t(m_ram[o + 1]) << 16 |
                          uint32_t(m_ram[o + 2]) << 8 | uint32_t(m_ram[o + 3]);
    uint16_t v[4];
    for (int d = 0; d < 4; ++d) v[d] = uint16_t((word >> (8 * d)) & 0xFF);
    cycle_write(duts, Cycle::Address, v);
  }
}

// Reads count bus words of the addressed page on duts and compares them
// with the page buffer (expect, in the devices' byte order) under the
// compare mask; fills the bit-error registers and returns the DUTs that
// differ.
uint8_t SimFpga::seq_compare(uint8_t duts, const std::vector<uint8_t>& expect, uint32_t count) {
  const bool wide = ((reg(SM_CONFIG) >> 8) & 7) == 4;
  const uint16_t care = uint16_t(~reg(map::FPGA_CMP_MASK) & (wide ? 0xFFFF : 0xFF));
  const bool table = (reg(map::host_reg(map::REG_VERSION)) & 0xFFFF) == 0xF116 ||
                     (reg(map::host_reg(map::REG_VERSION)) & 0xFFFF) == 0xF117;
  const uint32_t bytes = count * (wide ? 2 : 1);
  // Each DUT's words, as its data-out cycles give them.
  const uint8_t* got[4] = {nullptr, nullptr, nullptr, nullptr};
  std::vector<uint8_t> copies[4];
  uint8_t differ = 0;
  if (fastbus::g.cycle_by_cycle) {
    // One read cycle on every DUT per word.
    for (int d = 0; d < 4; ++d)
      if ((duts >> d) & 1) copies[d].resize(bytes);
    for (uint32_t k = 0; k < count; ++k) {
      uint16_t v[4] = {0, 0, 0, 0};
      cycle_read(duts, v);
      for (int d = 0; d < 4; ++d) {
        if (!((duts >> d) & 1)) continue;
        copies[d][wide ? 2 * k : k] = uint8_t(v[d]);
        if (wide) copies[d][2 * k + 1] = uint8_t(v[d] >> 8);
      }
    }
    for (int d = 0; d < 4; ++d)
      if ((duts >> d) & 1) {
        got[d] = copies[d].data();
        differ = uint8_t(differ | (1u << d));
      }
  }
  for (int d = 0; d < 4 && !fastbus::g.cycle_by_cycle; ++d) {
    if (!((duts >> d) & 1)) continue;
    SimNand* c = m_chips[d];
    prepare(d);
    if (c->accepts_cycles() && c->m_out == SimNand::Out::PageReg &&
        c->m_ptr + uint64_t(bytes) <= c->m_reg.size() && c->bytes_per_column() == (wide ? 2u : 1u)) {
      got[d] = c->m_view + c->m_ptr;
      c->m_ptr += bytes;
    } else {
      copies[d].resize(bytes);
      for (uint32_t k = 0; k < count; ++k) {
        const uint16_t v = c->read_data();
        copies[d][wide ? 2 * k : k] = uint8_t(v);
        if (wide) copies[d][2 * k + 1] = uint8_t(v >> 8);
      }
      got[d] = copies[d].data();
    }
    const bool whole = care == (wide ? 0xFFFF : 0xFF);
    if (!whole || std::memcmp(got[d], expect.data(), bytes) != 0) differ = uint8_t(differ | (1u << d));
  }
  uint32_t bits[4] = {0, 0, 0, 0};
  uint32_t records = 0;
  uint8_t fail = 0;
  if (differ != 0) {
    for (uint32_t k = 0; k < count; ++k) {
      const uint16_t e = wide ? uint16_t(expect[2 * k] | (expect[2 * k + 1] << 8)) : expect[k];
      uint32_t rec = 0;
      for (int d = 0; d < 4; ++d) {
        if (!((differ >> d) & 1)) continue;
        const uint16_t v = wide ? uint16_t(got[d][2 * k] | (got[d][2 * k + 1] << 8)) : got[d][k];
        const int n = bit_count(uint32_t((v ^ e) & care));
        if (n == 0) continue;
        fail = uint8_t(fail | (1u << d));
        bits[d] += uint32_t(n);
        rec |= uint32_t(std::min(n, 15)) << (4 * d);
      }
      if (rec != 0 && table && records < 255) {
        m_seq.table.push_back((k << 16) | rec);
        ++records;
      }
    }
  }
  uint32_t status = 0;
  for (int d = 0; d < 4; ++d)
    status |=
        table ? std::min<uint32_t>(bits[d], 255) << (8 * d) : std::min<uint32_t>(bits[d], 15) << (4 * d);
  m_seq.biterr = status;
  return fail;
}

void SimFpga::seq_start(uint32_t ctrl) {
  const bool program = (ctrl & 0x100u) != 0;
  ctrl &= ~0x7FFu;  // start bits are taken; status bits follow
  const uint32_t count = reg(SM_COUNT) & 0xFFFF;
  const uint32_t cfg = reg(SM_CONFIG);
  const uint32_t code = (cfg >> 8) & 7;
  const bool wide = code == 4;
  const uint32_t cycles = cfg & 7;
  uint32_t base = 0;
  // A configuration or a second buffer the sequencer does not have: it
  // refuses the start, and every active DUT times out.
  uint32_t* refusal = code != 3 && code != 4           ? &refused.width_code_starts
                      : cycles < 3 || cycles > 5       ? &refused.address_cycle_starts
                      : !seq_buffer_offset(wide, base) ? &refused.buffer_value_starts
                                                       : nullptr;
  // Bit 29 of the count register selects the second buffer, and with it
  // address set 1, on every FPGA.  On the page-buffer FPGA the start
  // register only places the data in the page RAM: a streamed page can
  // start anywhere in it, so it says nothing about the address set.
  const int set = (reg(SM_COUNT) & 0x20000000u) ? 1 : 0;
  const uint8_t active = active_mask();
  seq_log.push_back(SeqOp{program ? 'P' : 'C', set, base, count, active});
  if (refusal != nullptr) {
    ++*refusal;
    m_regs[SM_CTRL] = ctrl | (uint32_t(active) << 4);
    return;
  }
  m_seq = Transfer{};
  m_seq.running = true;
  if (seq_hang) {
    m_seq.forever = true;
    m_regs[SM_CTRL] = ctrl | 1u;
    return;
  }
  seq_page(base, count, wide, m_seq_buf);
  // The RAM bytes the transfer reads: its page and its address set.
  const uint32_t bytes = count * (wide ? 2 : 1);
  const uint32_t ring = ring_of(base);
  if (ring != 0) {
    const uint32_t first = std::min(bytes, ring + VZ_PAGE_RAM_SIZE - base);
    m_seq.buf_lo = base;
    m_seq.buf_len = first;
    m_seq.buf2_lo = ring;
    m_seq.buf2_len = std::min(bytes - first, VZ_PAGE_RAM_SIZE);
  } else {
    m_seq.buf_lo = base;
    m_seq.buf_len = bytes;
  }
  m_seq.set_lo = uint32_t(ADDR_RAM - RAM_BASE) + 0x20 * uint32_t(set);
  const bool reaches = seq_routed();
  if (!reaches && active != 0) ++refused.misrouted_starts;
  uint8_t reach = reaches ? active : 0;
  uint8_t timedOut = uint8_t(active & ~reach);
  uint8_t failed = 0;
  // The transfer runs in its own time from now; the clock comes back here
  // and reaches its end when the CPU sees it end.
  const uint64_t t0 = os::now_us();
  auto cmd = [&](uint8_t c) {
    uint16_t v[4] = {c, c, c, c};
    cycle_write(reach, Cycle::Command, v);
  };
  // The delay before the busy poll, in 48 MHz clocks.
  const uint64_t delay_us = facilities().busy_wait ? (uint64_t(reg(SM_BUSYWAIT)) + 47) / 48 : 0;
  auto wait = [&]() {
    if (delay_us != 0) os::advance_us(delay_us);
    for (int d = 0; d < 4; ++d)
      if (((reach >> d) & 1) && !seq_wait_ready(d)) timedOut = uint8_t(timedOut | (1u << d));
    reach = uint8_t(reach & ~timedOut);
  };
  auto read_and_compare = [&]() {
    cmd(SimNand::CMD_READ);
    seq_address(reach, set);
    if (cfg & 0x10) cmd(SimNand::CMD_READ_CONFIRM);
    wait();
    failed = uint8_t(failed | seq_compare(reach, m_seq_buf, count));
  };
  if (program) {
    cmd(SimNand::CMD_PROGRAM);
    seq_address(reach, set);
    if (fastbus::g.cycle_by_cycle) {
      for (uint32_t k = 0; k < count; ++k) {
        const uint16_t w = wide ? uint16_t(m_seq_buf[2 * k] | (m_seq_buf[2 * k + 1] << 8)) : m_seq_buf[k];
        const uint16_t v[4] = {w, w, w, w};
        cycle_write(reach, Cycle::Data, v);
      }
    } else {
      for (int d = 0; d < 4; ++d)
        if (((reach >> d) & 1) && m_chips[d] != nullptr) {
          prepare(d);
          m_chips[d]->write_data_block(m_seq_buf.data(), count);
        }
    }
    cmd(SimNand::CMD_PROGRAM_CONFIRM);
    wait();
    cmd(SimNand::CMD_STATUS);
    uint16_t st[4] = {0, 0, 0, 0};
    cycle_read(reach, st);
    for (int d = 0; d < 4; ++d)
      if (((reach >> d) & 1) && (st[d] & SimNand::ST_FAIL)) failed = uint8_t(failed | (1u << d));
    // Without the interleaved verify the page has no bit errors to show.
    if (cfg & 0x20) read_and_compare();
  } else {
    read_and_compare();
  }
  m_seq.comp_q = failed;  // the result of this transfer
  m_seq.status = uint32_t(timedOut) << 4;
  m_seq.end_us = os::now_us();
  os::set_clock_us(t0);
  m_regs[SM_CTRL] = ctrl | 1u;  // running
}

// ---- mass-storage loader ----

uint32_t SimFpga::loader_status() {
  uint32_t v = reg(MS_CTRL) & ~MS_BUSY;
  if (m_loader_busy != 0) {
    --m_loader_busy;
    v |= MS_BUSY;
  }
  return v;
}

// The loader's writes into its page RAM, 512-byte unit by unit; a unit
// holding some of the page the sequencer reads is refused.
void SimFpga::loader_write(const uint8_t* data, uint32_t len, uint32_t addr) {
  for (uint32_t u = 0; u < len; u += 512) {
    const uint32_t n = std::min<uint32_t>(512, len - u);
    const uint32_t o = (addr + u) % VZ_PAGE_RAM_SIZE;
    const uint32_t first = std::min(n, VZ_PAGE_RAM_SIZE - o);
    if (m_seq.running &&
        (seq_page_overlaps(LOADER_RAM + o, first) || seq_page_overlaps(LOADER_RAM, n - first)) &&
        seq_running()) {
      ++refused.writes_in_flight;
      continue;
    }
    std::memcpy(&m_ram[LOADER_RAM + o], data + u, first);
    std::memcpy(&m_ram[LOADER_RAM], data + u + first, n - first);
  }
}

void SimFpga::loader_start(uint32_t ctrl) {
  const uint32_t units = ((ctrl >> 24) & 0x3F) + 1;
  m_regs[MS_CTRL] = reg(MS_CTRL) & ~(MS_ERR_RANGE | MS_ERR_STREAM | MS_ERR_2);
  ++loader_loads;
  m_loader_busy = loader_busy_reads;
  uint32_t addr = loader_addr();
  if (m_stream == nullptr) {
    m_regs[MS_CTRL] = reg(MS_CTRL) | MS_ERR_STREAM;
    return;
  }
  uint8_t unit[512];
  for (uint32_t u = 0; u < units; ++u) {
    if (!(ctrl & MS_WRAP) && addr + 512 > VZ_PAGE_RAM_SIZE) {
      m_regs[MS_CTRL] = reg(MS_CTRL) | MS_ERR_RANGE;
      break;
    }
    m_stream->StreamRead(m_stream->ms_fetch, unit, 512);
    m_stream->ms_fetch += 512;
    loader_write(unit, 512, addr);
    addr = (ctrl & MS_WRAP) ? (addr + 512) % VZ_PAGE_RAM_SIZE : addr + 512;
    ++loader_units;
  }
  m_regs[MS_BRAM_ADDR] = (addr % VZ_PAGE_RAM_SIZE) * 2;
}

}  // namespace sim
