// The simulated programmer FPGA: host registers, the CPU data path to the
// NAND sockets (gang and single-socket ports, compare logic, per-DUT drive
// and read registers), the sequencer block's registers and page RAMs, the
// free-running counter and the version register, mapped on the simulated
// board.  Every bus cycle to the sockets is defined by cycle_write and
// cycle_read; the sequencer drives the same chip cycles.
//
// Fast data path: a run of gang writes, gang reads (page data or status
// polls) or single-socket reads with no other access in between is served
// straight from the devices' page registers (fast_read16/fast_write16,
// called by the bus functions before any address decoding).  Its state is
// derived once, when the first access of the run goes the ordinary way, and
// it ends (handing the data pointers and the per-DUT read registers back
// to the devices and registers) at any other bus access and whenever the
// simulation epoch moves (sim/SimFastBus.h).  A run gives exactly what the
// cycle-by-cycle path gives.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "sim/SimBoard.h"
#include "sim/SimFastBus.h"
#include "sim/SimNand.h"
#include "sim/SimOS.h"
#include "sim/SimRegFile.h"

namespace sim {

class SimHost;

class SimFpga : public BusDevice {
 public:
  // Register addresses of the sequencer block B (map::SEQ_BASE).
  static constexpr bus::addr_t B = map::SEQ_BASE;
  static constexpr bus::addr_t NAND_CTRL = B;  // host register 4 (map::REG_NAND_CTRL)
  static constexpr bus::addr_t SM_CTRL = B + 0x80;
  static constexpr bus::addr_t SM_CONFIG = B + 0x84;
  static constexpr bus::addr_t SM_COUNT = B + 0x88;
  static constexpr bus::addr_t SM_COMP_Q = B + 0x8C;
  static constexpr bus::addr_t SM_SWITCH1 = B + 0x90;
  static constexpr bus::addr_t SM_SWITCH2 = B + 0x94;
  static constexpr bus::addr_t SM_SWITCH3 = B + 0x98;
  static constexpr bus::addr_t SM_PIN_SWITCH = B + 0xA0;
  static constexpr bus::addr_t SM_BITERR_STATUS = B + 0xA4;
  static constexpr bus::addr_t DUT_CE = B + 0xA8;
  static constexpr bus::addr_t SM_BUSYWAIT = B + 0xAC;
  static constexpr bus::addr_t PAGE_BUF_START = B + 0xB0;
  // RAMs: page RAM, address RAM, second page RAM, bit-error table, and the
  // page-buffer FPGA's page RAM (the CPU's page buffers).  Its mass-storage
  // loader fills a page RAM of its own, which the CPU reads through the
  // loader window (B + 0x24000, addresses modulo its size).
  static constexpr bus::addr_t RAM_BASE = B + 0x10000;
  static constexpr uint32_t RAM_SIZE = 0xC800;
  static constexpr bus::addr_t PAGE_RAM = B + 0x10000;
  static constexpr bus::addr_t ADDR_RAM = B + 0x12000;
  static constexpr uint32_t ADDR_RAM_SIZE = 0x40;
  static constexpr bus::addr_t PAGE_RAM2 = B + 0x14000;
  static constexpr uint32_t PAGE_RAM_SIZE = 0x2000;  // each of the two page RAMs
  static constexpr bus::addr_t BITERR_TABLE = B + 0x16000;
  static constexpr uint32_t BITERR_TABLE_SIZE = 0x400;
  static constexpr bus::addr_t VZ_PAGE_RAM = B + 0x18000;
  static constexpr uint32_t VZ_PAGE_RAM_SIZE = 0x4800;
  static constexpr bus::addr_t LOADER_WINDOW = B + 0x24000;
  static constexpr uint32_t LOADER_WINDOW_SIZE = 0x8000;

  // Mass-storage loader of the page-buffer FPGA.
  static constexpr bus::addr_t MS_CTRL = B + 0x218;
  static constexpr bus::addr_t MS_LEN1 = B + 0x228;
  static constexpr bus::addr_t MS_LEN2 = B + 0x240;
  static constexpr bus::addr_t MS_BRAM_ADDR = B + 0x250;
  static constexpr uint32_t MS_BUSY = 0x400, MS_ERR_RANGE = 0x800, MS_ERR_STREAM = 0x1000, MS_ERR_2 = 0x2000,
                            MS_CUR_BUF = 0x4000, MS_START = 0x20000, MS_WRAP = 0x800000;

  // NAND configuration register bits (map::REG_NAND_CFG).
  static constexpr uint16_t CFG_COMPARE_OWN_DRIVE = 0x0008;
  static constexpr uint16_t CFG_LEGACY_PINS = 0x0100;
  // Mode register (map::REG_MODE) bit: DUT-specific CE lines.
  static constexpr uint16_t MODE_DUT_CE = 0x4000;

  SimFpga();
  ~SimFpga() override;

  // The version register (map::REG_VERSION): version in bits 0-15,
  // revision in bits 24-31.
  void set_version(uint16_t version, uint8_t revision);

  uint32_t reg(bus::addr_t a) const;
  void set_reg(bus::addr_t a, uint32_t v);

  // ---- wiring ----
  // The host supplies VCC, CE (its pin `ce_pin`) and write protect (pin
  // `wp_pin`, low = protected).  Without a host the devices are powered,
  // selected and writable.
  void attach_host(const SimHost* host);
  // The same, and the host's image stream feeds the mass-storage loader.
  void attach_host(SimHost* host);
  // The device in DUT position dut (null = empty socket).
  void attach_chip(int dut, SimNand* chip);
  SimNand* chip(int dut) const { return dut >= 0 && dut < 4 ? m_chips[dut] : nullptr; }
  uint32_t ce_pin = 8;
  uint32_t wp_pin = 12;
  uint32_t cle_pin = 189;  // programmer pins wired to the device's CLE and ALE
  uint32_t ale_pin = 188;
  uint32_t oe_pin = 9;  // ... and to its RE (output enable) and WE
  uint32_t we_pin = 10;

  // ---- facilities ----
  // What this FPGA has, by its version and revision: the sequencer (its
  // registers), the busy-poll delay register (0xF110/0xF111 after revision
  // 5, 0xF116), the page RAM, the address RAM, the second page RAM
  // (revision 4 and later), the bit-error table, DUT-specific CE lines
  // (revision 5 and later), the page-buffer FPGA's page RAM, start register
  // and mass-storage loader.  An absent facility's registers and RAM read as
  // the bus's idle value (all ones) and take no writes; a start of an absent
  // sequencer never completes, nor does a load of an absent loader (its
  // status shows busy).
  struct Facilities {
    bool sequencer = false, busy_wait = false, page_ram = false, addr_ram = false, page_ram2 = false;
    bool biterr_table = false, dut_ce = false, page_buffer = false;
  };
  Facilities facilities() const;
  // What makes a register or RAM of the register table present.
  enum class Facility : uint8_t {
    Always,
    Sequencer,
    BusyWait,
    PageRam,
    AddrRam,
    PageRam2,
    BiterrTable,
    DutCe,
    PageBuffer,
    Never,  // RAM space between the RAMs: decoded as RAM words, nothing answers
  };

  // ---- the register decode ----
  // What an address holds: the register (or RAM word) at base, of width
  // bytes (0: nothing at this address), whether this FPGA has it, whether
  // the CPU may write it and whether it is RAM.  The decode reads the
  // register table (SimFpga.cpp): one row per register of the FPGA window
  // and the sequencer block (address, width, facility, read-only) and per
  // RAM range, and the free-running counter.
  struct RegSpec {
    bus::addr_t base = 0;
    uint8_t width = 0;
    bool present = false;
    bool read_only = false;
    bool ram = false;
  };
  RegSpec spec(bus::addr_t a) const;

  // ---- wrong uses, refused and counted (all zero for a correct module) ----
  struct Refusals {
    uint32_t absent_sequencer = 0;      // writes to the control register of a sequencer the FPGA lacks
    uint32_t misrouted_starts = 0;      // pins not routed to the sequencer as its path sets them
    uint32_t starts_while_running = 0;  // a new start before the transfer ended
    uint32_t writes_in_flight = 0;      // writes into what the transfer under way uses: the CPU's
                                        // into its page buffer or address set, the loader's into
                                        // the page it reads, changes of the registers it runs by
    uint32_t cycles_while_running = 0;  // CPU socket cycles while the sequencer drives the sockets
    uint32_t read_only_writes = 0;      // writes to result, version, per-DUT read registers, counter
    uint32_t width_faults = 0;          // access of another width than the register's, or inside it
    uint32_t width_code_starts = 0;     // start with a width code other than 8- or 16-bit
    uint32_t address_cycle_starts = 0;  // start with other than 3, 4 or 5 address cycles
    uint32_t buffer_value_starts = 0;   // second buffer named with a value this FPGA has not
    uint32_t total() const {
      return absent_sequencer + misrouted_starts + starts_while_running + writes_in_flight +
             cycles_while_running + read_only_writes + width_faults + width_code_starts +
             address_cycle_starts + buffer_value_starts;
    }
  } refused;
  // Every wrong use, the CPU cycles dropped while routed included.
  uint32_t faults() const { return refused.total() + cycles_while_routed; }

  // ---- bus cycles to the sockets ----
  enum class Cycle { Command, Address, Data };
  // One write cycle on the DUTs of mask; DUT i receives values[i].
  void cycle_write(uint8_t mask, Cycle kind, const uint16_t values[4]);
  // One read cycle on the DUTs of mask; values[i] for those DUTs.
  void cycle_read(uint8_t mask, uint16_t values[4]);
  uint8_t active_mask() const;
  uint8_t selected_dut() const;

  // ---- the sequencer (SimSequencer.cpp) ----
  // A start bit of the control register runs the whole transfer, in
  // simulated time, with the command cycles of the CPU path, on the active
  // DUTs, while the pins are routed to it as the access layer routes them
  // for this board's wiring (seq_routed; otherwise it reaches no device and
  // every active DUT times out; any switch mask set takes the pins from the
  // CPU, whose socket cycles are then dropped and counted).  The page moves
  // to or from the devices in bulk; the busy waits are computed from the
  // devices' array times, as polling them every poll_us after the delay of
  // the busy-poll delay register (48 MHz clocks) would end.
  //   program 0x100: 80h, address set, data from the page buffer, 10h, busy
  //     wait, status: FAIL -> that DUT's bit in SM_COMP_Q; with interleaved
  //     verify (configuration 0x20) the page is read back (00h, address,
  //     30h) and compared, mismatches -> SM_COMP_Q and the bit-error
  //     registers.
  //   compare 0x200/0x400: 00h, address, 30h (configuration bit 4), busy
  //     wait, read and compare with the page buffer under the compare mask.
  // The configuration gives the width code (3: 8-bit, 4: 16-bit) and 3, 4
  // or 5 address cycles; a start with anything else is refused (every
  // active DUT times out).  Bit 29 of the count register selects the second
  // buffer and address set 1; bits 16-28 and 30-31 then give the buffer's
  // place in bus words: before revision 4 an offset into the page RAM (not
  // 0), from revision 4 the second page RAM, at 0x4000 (8-bit) or 0x1000
  // (16-bit) plus the offset into it; a value outside the RAM that holds
  // buffer 1 refuses the start the same way.  On the page-buffer FPGA the
  // page-buffer start register places the data (in bus words, modulo the
  // page RAM), in the CPU's page RAM with the data-input select (control bit
  // 0x20000) set, in the loader's page RAM without it.
  // The transfer runs for its simulated time: the results (control status
  // bits, compare result, bit-error status and table) appear when it ends.
  // Until then the control register shows bit 0 (running), and each read of
  // it is a poll of poll_us.  Meanwhile a new start, writes into the page
  // buffer or the address set the transfer uses (the CPU's, or the
  // loader's into the page it reads) and changes of the registers it runs
  // by (switch masks, pin switch, configuration, count, page-buffer start,
  // data-input select, the loader's page-RAM multiplexer) are refused and
  // counted.
  struct SeqOp {
    char kind;  // 'P' program, 'C' compare
    int addr_set;
    uint32_t buffer_offset;  // byte offset in the page RAM
    uint32_t count;
    uint8_t duts;
  };
  std::vector<SeqOp> seq_log;
  // Faults: the sequencer never ends (control bit 0 stays set); DUTs that
  // never report ready to it; polls of a busy DUT before it gives up.
  bool seq_hang = false;
  uint8_t seq_timeout_duts = 0;
  uint32_t seq_busy_polls = 4000;
  // CPU socket cycles dropped because the pins were routed to the sequencer.
  uint32_t cycles_while_routed = 0;
  // The free-running counter stops (its reads return the same value).
  bool counter_frozen = false;
  // ---- the mass-storage loader ----
  // Reads of the status register that show busy after a start.
  uint32_t loader_busy_reads = 2;
  uint32_t loader_loads = 0, loader_units = 0;
  uint32_t loader_addr() const { return reg(MS_BRAM_ADDR) / 2; }
  bool is_page_buffer_fpga() const;

  // ---- fault injection: bits of a location that read back stuck ----
  void inject_stuck_bits(bus::addr_t a, uint32_t mask, uint32_t value);
  void clear_faults();

  // ---- RAM view (big-endian words, as the PowerPC bus writes them) ----
  uint8_t ram_byte(bus::addr_t a) const;
  void set_ram_byte(bus::addr_t a, uint8_t v);

  // ---- counters ----
  uint64_t gang_writes = 0, gang_reads = 0;

  uint32_t bus_read(bus::addr_t a, int width) override;
  void bus_write(bus::addr_t a, int width, uint32_t v) override;

  // ---- fast data path (called by the bus functions) ----
  // True when the access was served; false: decode it the ordinary way.
  bool fast_read16(bus::addr_t a, uint16_t& v);
  bool fast_write16(bus::addr_t a, uint16_t v);
  bool fast_read32(bus::addr_t a, uint32_t& v);
  // The sequencer's control register and the loader's status and page-RAM
  // address, polled in loops, without the board's decoding.
  bool fast_read_block32(bus::addr_t a, uint32_t& v);
  bool fast_write32(bus::addr_t a, uint32_t v);
  // Plain registers the module reads and writes around every cycle (drive,
  // override, DUT control, mode and configuration registers, compare mask,
  // NAND control), without the board's decoding; writes end a fast run.
  bool fast_reg_read16(bus::addr_t a, uint16_t& v);
  bool fast_reg_write16(bus::addr_t a, uint16_t v);
  // Ends a fast run: the devices' data pointers and the per-DUT read
  // registers take the values the run's cycles left.
  void fast_end() {
    if (m_fast.kind != FastKind::None) fast_finish();
  }
  // The bus functions' own run (fastbus::g.run) is on or off with tracing.
  void fast_trace(bool on);

 private:
  struct Fault {
    uint32_t mask, value;
  };
  bool pin_high(uint32_t pin) const;
  bool ce_high(int dut) const;
  // Sets the device's pins (supply, CE, write protect) before a cycle.
  // They change only with a register write, a host pin or supply change, or
  // another device in the socket: the epoch moves with each.
  void prepare(int dut) const {
    const Prepared& pr = m_prepared[dut];
    if (pr.chip != m_chips[dut] || pr.epoch != sim::epoch()) prepare_pins(dut);
  }
  void prepare_pins(int dut) const;
  Cycle write_kind() const;
  int ram_offset(bus::addr_t a) const;  // -1 when not RAM
  uint16_t gang_read();
  void gang_write(uint16_t v);
  uint16_t single_read();
  void single_write(uint16_t v);

  // Fast data path.
  enum class FastKind : uint8_t { None, GangRead, GangStatus, GangWrite, SingleRead, ControlPoll };
  struct Fast {
    FastKind kind = FastKind::None;
    bool wide = false;
    bool uniform = false;  // every device shows the same bytes
    bool erased = false;   // ... those of an erased page
    uint8_t n = 0;         // devices taking part
    uint8_t all = 0;       // their DUT bits
    uint8_t empties = 0;   // active DUTs without a device (they read 0x00FF)
    uint16_t care = 0;     // bits compared (~compare mask)
    uint32_t pos = 0;      // cycles served
    uint32_t end = 0;      // cycles the page registers hold
    int dut[4] = {0, 0, 0, 0};
    SimNand* chip[4] = {nullptr, nullptr, nullptr, nullptr};
    const uint8_t* src[4] = {nullptr, nullptr, nullptr, nullptr};
    uint8_t* dst[4] = {nullptr, nullptr, nullptr, nullptr};
    uint16_t status[4] = {0, 0, 0, 0};  // status polls: each DUT's status
    uint64_t until = 0;                 // ... valid until this simulated time
    bool waiting = false;               // ... a device is busy: each poll takes time
  };
  uint16_t word_at(int k, uint32_t i) const {
    const uint8_t* p = m_fast.src[k] + (m_fast.wide ? 2 * i : i);
    return m_fast.wide ? uint16_t(p[0] | (p[1] << 8)) : p[0];
  }
  uint16_t fast_mismatch(uint32_t i) const;
  void fast_finish();
  Fast& fast_reset();
  bool fast_allowed() const;
  void fast_begin_gang_read();
  void fast_begin_gang_write();
  void fast_begin_single_read();
  void fast_run_begin();            // the bus functions' run, when the fast state allows it
  void fast_begin_control_polls();  // the polls of the control register until the transfer ends
  // A gang-port cycle outside a run, as the board's decoding would give it
  // (command and address cycles, status polls, the first cycle of a run).
  bool gang_read_direct(uint16_t& v);
  bool gang_write_direct(uint16_t v);
  static uint32_t matching_prefix(const uint8_t* src, uint32_t n, uint16_t cmp, uint16_t care);

  uint32_t read_register(bus::addr_t a, int width);
  void write_register(bus::addr_t a, int width, uint32_t v);
  void refresh_facilities() const;
  mutable uint32_t m_fac_version = 0xFFFFFFFFu;
  mutable Facilities m_fac;
  mutable uint16_t m_fac_bits = 0;  // the same, by Facility (bit i: Facility(i) present)
  // RAM granules of 0x400 bytes the fast path may read and write.
  mutable uint8_t m_ram_fast[RAM_SIZE / 0x400] = {};

  // Sequencer and loader (SimSequencer.cpp).
  // The sockets' pins are taken from the CPU whenever a switch mask is set;
  // they reach the sequencer only with the values its path sets.
  bool routed() const {
    return (reg(SM_SWITCH1) | reg(SM_SWITCH2) | reg(SM_SWITCH3)) != 0 && facilities().sequencer;
  }
  bool seq_routed() const;
  bool seq_running();  // ends (publishes) a transfer whose time is over
  void seq_publish();
  // A RAM byte the running transfer uses.
  bool seq_in_flight(uint32_t o) const {
    return o - m_seq.buf_lo < m_seq.buf_len || o - m_seq.buf2_lo < m_seq.buf2_len || o - m_seq.set_lo < 0x14;
  }
  // The len RAM bytes from o (m_ram offsets) hold some of the running
  // transfer's page.
  bool seq_page_overlaps(uint32_t o, uint32_t len) const {
    auto meets = [&](uint32_t lo, uint32_t n) { return n != 0 && len != 0 && o < lo + n && lo < o + len; };
    return meets(m_seq.buf_lo, m_seq.buf_len) || meets(m_seq.buf2_lo, m_seq.buf2_len);
  }
  // The bits of a register the running transfer runs by: they keep their
  // value until it ends (0: none).
  static uint32_t bits_fixed_while_running(bus::addr_t a);
  bool changes_fixed_bits(bus::addr_t a, uint32_t v);
  void seq_start(uint32_t ctrl);
  bool seq_wait_ready(int dut);
  void seq_address(uint8_t duts, int set);
  // The start of the page RAM that wraps (the page-buffer FPGA's two) and
  // holds m_ram offset o; 0 when o lies in no such RAM.
  static uint32_t ring_of(uint32_t o) {
    constexpr uint32_t vz = uint32_t(VZ_PAGE_RAM - RAM_BASE);
    return o - vz < VZ_PAGE_RAM_SIZE ? vz : o - LOADER_RAM < VZ_PAGE_RAM_SIZE ? LOADER_RAM : 0;
  }
  // The m_ram offset of the transfer's page buffer; false when the count
  // register names a second buffer this FPGA does not have.
  bool seq_buffer_offset(bool wide, uint32_t& base) const;
  void seq_page(uint32_t base, uint32_t count, bool wide, std::vector<uint8_t>& out) const;
  uint8_t seq_compare(uint8_t duts, const std::vector<uint8_t>& expect, uint32_t count);
  void loader_start(uint32_t ctrl);
  uint32_t loader_status();
  void loader_write(const uint8_t* data, uint32_t len, uint32_t addr);
  SimHost* m_stream = nullptr;
  uint32_t m_loader_busy = 0;
  // The transfer in progress and what it leaves when it ends.
  struct Transfer {
    bool running = false;
    bool forever = false;  // the sequencer never ends (seq_hang)
    uint64_t end_us = 0;
    uint32_t status = 0;  // control bits 4-7: timed-out DUTs
    uint32_t comp_q = 0, biterr = 0;
    std::vector<uint32_t> table;                                  // bit-error table records
    uint32_t buf_lo = 0, buf_len = 0, buf2_lo = 0, buf2_len = 0;  // RAM bytes of its page
    uint32_t set_lo = 0;                                          // its address set (0x14 bytes)
  } m_seq;

  RegFile m_regs;
  uint32_t* m_cmp_reg;  // the compare-data register's storage
  struct Prepared {
    const SimNand* chip;
    uint64_t epoch;
  };
  mutable Prepared m_prepared[4] = {};
  Fast m_fast;
  // The bus's RAMs (RAM_SIZE bytes from RAM_BASE), then the loader's page
  // RAM (VZ_PAGE_RAM_SIZE bytes from LOADER_RAM).
  static constexpr uint32_t LOADER_RAM = RAM_SIZE;
  std::vector<uint8_t> m_ram;
  std::vector<uint8_t> m_seq_buf;                 // the sequencer's page in the devices' byte order
  static constexpr uint32_t kStatusRun = 512;     // status polls one run serves at most
  std::unique_ptr<uint8_t[]> m_status_runs[256];  // by status value: what each poll shows
  std::map<bus::addr_t, Fault> m_faults;
  SimNand* m_chips[4] = {nullptr, nullptr, nullptr, nullptr};
  const SimHost* m_host = nullptr;
  uint16_t m_counter = 0;
};

// ---- fast data path ----

inline uint16_t SimFpga::fast_mismatch(uint32_t i) const {
  const uint16_t cmp = uint16_t(*m_cmp_reg);
  const Fast& f = m_fast;
  uint16_t m = 0;
  if (f.uniform) {
    if ((word_at(0, i) ^ cmp) & f.care) m = f.all;
  } else {
    for (int k = 0; k < f.n; ++k)
      if ((word_at(k, i) ^ cmp) & f.care) m = uint16_t(m | (1u << f.dut[k]));
  }
  if (f.empties != 0 && ((0x00FFu ^ cmp) & f.care)) m = uint16_t(m | f.empties);
  return m;
}

inline bool SimFpga::fast_read16(bus::addr_t a, uint16_t& v) {
  Fast& f = m_fast;
  if (a == map::FPGA_GANG_PORT) {
    if (f.kind == FastKind::GangRead) {
      if (f.pos >= f.end) return false;
      v = fast_mismatch(f.pos++);
      return true;
    }
    if (f.kind == FastKind::GangStatus) {
      if (os::now_us() >= f.until || f.pos >= f.end) return false;
      ++f.pos;
      const uint16_t cmp = uint16_t(*m_cmp_reg);
      uint16_t m = 0;
      for (int k = 0; k < f.n; ++k)
        if ((f.status[k] ^ cmp) & f.care) m = uint16_t(m | (1u << f.dut[k]));
      if (f.empties != 0 && ((0x00FFu ^ cmp) & f.care)) m = uint16_t(m | f.empties);
      if (f.waiting) os::advance_us(NandTiming::poll_us);
      v = m;
      return true;
    }
    return gang_read_direct(v);
  }
  if (a == map::FPGA_SINGLE_PORT && f.kind == FastKind::SingleRead) {
    if (f.pos >= f.end) return false;
    v = word_at(0, f.pos++);
    return true;
  }
  return false;
}

inline bool SimFpga::fast_write16(bus::addr_t a, uint16_t v) {
  if (a == map::FPGA_CMP_DATA) {  // written before every compared word
    *m_cmp_reg = v;
    return true;
  }
  Fast& f = m_fast;
  if (a != map::FPGA_GANG_PORT) return false;
  if (f.kind != FastKind::GangWrite || f.pos >= f.end) return gang_write_direct(v);
  const uint32_t i = f.pos++;
  if (f.wide) {
    for (int k = 0; k < f.n; ++k) {
      f.dst[k][2 * i] = uint8_t(v);
      f.dst[k][2 * i + 1] = uint8_t(v >> 8);
    }
  } else {
    for (int k = 0; k < f.n; ++k) f.dst[k][i] = uint8_t(v);
  }
  return true;
}

namespace detail {
// Host register indices (map::host_reg) of plain 16-bit registers: reading
// them has no side effect, writing them only stores the value (and ends a
// fast run).
constexpr uint32_t kPlainRead16 = (0xFu << map::REG_DUT_DRIVE0) | (1u << map::REG_MODE) |
                                  (1u << map::REG_DUT_CTRL) | (1u << map::REG_DUT_OVERRIDE) |
                                  (1u << map::REG_AUX) | (1u << map::REG_PIN_FUNC) |
                                  (1u << map::REG_NAND_CFG);
constexpr uint32_t kPlainWrite16 = (0xFu << map::REG_DUT_DRIVE0) | (1u << map::REG_DUT_OVERRIDE);
inline int host_index(bus::addr_t a) {
  const uint32_t o = a - map::FPGA_HOST_REGS;
  return (o & 3) == 0 && o < 4 * 32 ? int(o >> 2) : -1;
}
}  // namespace detail

inline bool SimFpga::fast_reg_read16(bus::addr_t a, uint16_t& v) {
  const int i = detail::host_index(a);
  if (!m_faults.empty()) return false;
  if (i >= 0 ? !((detail::kPlainRead16 >> i) & 1) : a != map::FPGA_CMP_MASK) return false;
  v = uint16_t(m_regs.get(a));
  return true;
}

inline bool SimFpga::fast_reg_write16(bus::addr_t a, uint16_t v) {
  const int i = detail::host_index(a);
  if (i >= 0 ? !((detail::kPlainWrite16 >> i) & 1) : a != map::FPGA_CMP_MASK) return false;
  fast_end();
  m_regs[a] = v;
  return true;
}

inline bool SimFpga::fast_read32(bus::addr_t a, uint32_t& v) {
  if (a == NAND_CTRL && m_faults.empty()) {
    v = m_regs.get(a);
    return true;
  }
  const uint32_t o = a - RAM_BASE;
  if (o < RAM_SIZE - 3 && (o & 3) == 0 && m_faults.empty() && (m_ram_fast[o >> 10] & 1)) {
    const uint8_t* p = &m_ram[o];
    v = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    return true;
  }
  return a - SM_CTRL <= MS_BRAM_ADDR - SM_CTRL && m_faults.empty() && fast_read_block32(a, v);
}

inline bool SimFpga::fast_write32(bus::addr_t a, uint32_t v) {
  if (a == NAND_CTRL) {  // CLE and ALE around every command and address cycle
    fast_end();
    uint32_t& r = m_regs[a];
    if ((r ^ v) & 0xF) ++fastbus::g.epoch;  // CE in legacy-pin mode
    r = v;
    return true;
  }
  const uint32_t o = a - RAM_BASE;
  if (o >= RAM_SIZE - 3 || (o & 3) != 0 || !(m_ram_fast[o >> 10] & 2)) return false;
  if (m_seq.running && seq_in_flight(o)) return false;  // refused the ordinary way
  uint8_t* p = &m_ram[o];
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
  return true;
}

}  // namespace sim
