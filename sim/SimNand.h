// A simulated NAND flash device in one socket of the programmer.  It is
// driven cycle by cycle (command, address, data in, data out) by the
// simulated FPGA, keeps only programmed pages in memory (in a page store it
// may share with the other sockets' devices), and lets tests inject the
// faults a production line meets: empty sockets, wrong ids, factory bad
// blocks, program/erase failures, read disturbs, stuck busy.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "sim/SimOS.h"
#include "sim/SimPageStore.h"

namespace sim {

// Typical array timings of the simulated part, in microseconds, and the
// simulated time one status poll of the FPGA's gang port costs.
struct NandTiming {
  static constexpr uint32_t tR_us = 25;      // page read
  static constexpr uint32_t tR_ecc_us = 45;  // page read with on-chip ECC
  static constexpr uint32_t tPROG_us = 200;  // page program
  static constexpr uint32_t tBERS_us = 700;  // block erase
  static constexpr uint32_t tRST_us = 5;     // reset
  static constexpr uint32_t tFEAT_us = 1;    // SET/GET FEATURES
  static constexpr uint32_t poll_us = 2;     // one gang-port poll while busy
};

struct NandGeometry {
  uint32_t blocks = 4096;
  uint32_t pages_per_block = 64;
  uint32_t page_bytes = 2048;  // data bytes per page
  uint32_t spare_bytes = 64;   // spare bytes per page
  uint8_t bus_width = 8;       // 8 or 16
  // Address cycles of a page address: two column cycles, then the row.
  uint8_t address_cycles = 5;
  uint32_t column_cycles() const { return 2; }
  uint32_t row_cycles() const { return address_cycles - column_cycles(); }
  uint32_t rows() const { return blocks * pages_per_block; }
  uint32_t total_bytes() const { return page_bytes + spare_bytes; }
};

class SimFpga;

class SimNand {
 public:
  // Command set.
  enum : uint8_t {
    CMD_READ = 0x00,
    CMD_READ_CONFIRM = 0x30,
    CMD_CHANGE_READ_COL = 0x05,
    CMD_CHANGE_READ_COL_CONFIRM = 0xE0,
    CMD_PROGRAM = 0x80,
    CMD_CHANGE_WRITE_COL = 0x85,
    CMD_PROGRAM_CONFIRM = 0x10,
    CMD_ERASE = 0x60,
    CMD_ERASE_CONFIRM = 0xD0,
    CMD_STATUS = 0x70,
    CMD_READ_ID = 0x90,
    CMD_SET_FEATURES = 0xEF,
    CMD_GET_FEATURES = 0xEE,
    CMD_RESET = 0xFF,
  };
  // Status bits.
  enum : uint8_t { ST_FAIL = 0x01, ST_ARDY = 0x20, ST_RDY = 0x40, ST_NOT_WP = 0x80 };
  static constexpr uint8_t FEATURE_ARRAY_MODE = 0x90;  // P1 0x08 = on-chip ECC, 0x01 = OTP
  static constexpr int ECC_BITS_PER_SECTOR = 4;

  // The device keeps its pages in `store` (a store of its own when null).
  explicit SimNand(NandGeometry g = NandGeometry(), std::shared_ptr<PageStore> store = nullptr);
  ~SimNand();
  SimNand(const SimNand&) = delete;
  SimNand& operator=(const SimNand&) = delete;
  SimNand(SimNand&&) = default;
  SimNand& operator=(SimNand&& o);

  const NandGeometry& geometry() const { return m_geo; }
  const std::shared_ptr<PageStore>& store() const { return m_store; }

  // ---- pins, set by the FPGA before every cycle ----
  void set_vcc(bool on);
  void set_ce(bool low) { m_ce_low = low; }
  void set_write_protect(bool protect) { m_wp = protect; }
  bool accepts_cycles() const { return m_vcc && m_ce_low; }

  // ---- bus cycles (ignored while CE is high or VCC is off) ----
  void command(uint8_t c);
  void address(uint8_t a);
  void write_data(uint16_t v) {
    if (accepts_cycles() && data_in() && m_ptr + bytes_per_column() <= m_reg.size()) {
      m_reg[m_ptr] = uint8_t(v);
      if (m_wide) m_reg[m_ptr + 1] = uint8_t(v >> 8);
      m_ptr += bytes_per_column();
      return;
    }
    write_data_other(v);
  }
  // A read cycle; a deselected or unpowered device leaves the bus floating.
  uint16_t read_data() {
    if (accepts_cycles() && m_out == Out::PageReg && m_ptr + bytes_per_column() <= m_reg.size()) {
      uint16_t v = m_view[m_ptr];
      if (m_wide) v = uint16_t(v | (uint16_t(m_view[m_ptr + 1]) << 8));
      m_ptr += bytes_per_column();
      return v;
    }
    return read_data_other();
  }
  uint16_t floating() const { return m_geo.bus_width == 16 ? 0xFFFF : 0x00FF; }

  // ---- bulk data cycles (the sequencer's; the same as one cycle per word) ----
  // words data-in cycles with bytes in the device's register order (for a
  // 16-bit device the low byte of each word first).
  void write_data_block(const uint8_t* bytes, uint32_t words);
  // words data-out cycles; the bytes go to out in register order.
  void read_data_block(uint8_t* out, uint32_t words);

  bool busy() const { return stuck_busy || os::now_us() < m_busy_until; }
  uint8_t status() const {
    uint8_t s = m_wp ? 0 : ST_NOT_WP;
    if (!busy()) s = uint8_t(s | ST_RDY | ST_ARDY | (m_fail ? ST_FAIL : 0));
    return s;
  }
  // Simulated time at which the array operation under way ends.
  uint64_t busy_until() const { return m_busy_until; }

  // ---- injection ----
  std::vector<uint8_t> id = {0x2C, 0xDC, 0x90, 0x95, 0x56};
  bool stuck_busy = false;
  std::set<uint32_t> program_fail_rows;  // PAGE PROGRAM of these rows reports FAIL
  std::set<uint32_t> erase_fail_blocks;  // BLOCK ERASE of these blocks reports FAIL
  std::set<uint32_t> read_hang_rows;     // a READ of these rows leaves the device busy for good
  // Bits flipped whenever the page is read: row -> (byte offset -> bits).
  std::map<uint32_t, std::map<uint32_t, uint8_t>> read_flips;
  void flip_on_read(uint32_t row, uint32_t byte, uint8_t bits) { read_flips[row][byte] ^= bits; }
  // Factory bad block: value written at spare byte `spare_byte` of `page`.
  void mark_bad(uint32_t block, uint32_t page = 0, uint32_t spare_byte = 0, uint8_t value = 0x00);
  // OTP area: the command bytes that enter it (empty = none; SET FEATURES
  // 0x90 with P1 bit 0 enters it as well) and its number of pages.  RESET
  // leaves the OTP mode.
  std::vector<uint8_t> otp_entry;
  uint32_t otp_pages = 30;

  // ---- raw view for tests and tools ----
  uint32_t row(uint32_t block, uint32_t page) const { return block * m_geo.pages_per_block + page; }
  std::vector<uint8_t> raw_page(uint32_t row) const;  // data + spare
  // The stored bytes of a row (total_bytes), null while erased.
  const uint8_t* page_data(uint32_t row) const;
  void raw_write(uint32_t row, const std::vector<uint8_t>& bytes, bool ecc = false);
  std::vector<uint32_t> programmed_rows() const;  // ascending
  bool is_programmed(uint32_t row) const { return page_data(row) != nullptr; }
  bool programmed_with_ecc(uint32_t row) const;
  std::vector<uint8_t> raw_otp_page(uint32_t row) const;
  size_t stored_pages() const { return m_stored; }
  bool ecc_enabled() const { return (m_features[0] & 0x08) != 0; }
  bool otp_mode() const { return m_otp; }

  // ---- what happened ----
  struct Stats {
    uint32_t commands = 0, reads = 0, programs = 0, erases = 0, resets = 0;
    // A row beyond the device, or a command given another number of
    // address cycles than the device takes (its data go nowhere; a page
    // read with none reads no page).
    uint32_t addressing_faults = 0;
    uint32_t ignored_cycles = 0;   // while CE high or VCC off
    uint32_t busy_violations = 0;  // commands other than status/reset while busy
    uint32_t unknown_commands = 0;
  } stats;

 private:
  friend class SimFpga;  // its fast data path works on the page register directly
  // Lost: a program whose address cycles were wrong; its data go nowhere.
  enum class Setup {
    None,
    Read,
    ChangeReadCol,
    Program,
    ChangeWriteCol,
    Erase,
    ReadId,
    SetFeat,
    GetFeat,
    Lost
  };
  enum class Out { PageReg, Status, Id, Feature };

  // A stored row: its content in the page store and the on-chip ECC mode it
  // was programmed with.
  struct Slot {
    const PageStore::Page* page = nullptr;
    bool ecc = false;
  };

  bool in_program() const { return m_setup == Setup::Program || m_setup == Setup::ChangeWriteCol; }
  bool data_in() const { return in_program() && !m_addr_open; }
  // The address phase of a program ends with its first data cycle (or its
  // confirm): the cycles it had must be the device's.
  bool close_address(uint32_t expected);
  // A program's address phase closed, with the cycles its setup needs.
  bool program_address_closed();
  // The steps of a command cycle.
  void follow_otp_entry(uint8_t c);
  void follow_page_read(uint8_t c);
  void begin_setup(Setup s);  // an address phase of its own
  void begin_output(Out o);   // id or feature output
  void reset();
  void begin_read();
  void confirm_read();
  void confirm_change_read_col();
  void begin_program();
  void change_write_col();
  void confirm_program();
  void confirm_erase();
  void address_fault() { ++stats.addressing_faults; }
  void write_data_other(uint16_t v);
  uint16_t read_data_other();
  void start_busy(uint32_t us);
  bool row_ok(uint32_t row);
  void latch_address();
  void array_read();
  void array_program();
  void array_erase();
  void fill_parity(std::vector<uint8_t>& bytes) const;
  uint32_t sectors() const;
  uint32_t bytes_per_column() const { return m_wide ? 2 : 1; }
  void reg_to_own();  // the page register shows the device's own buffer
  // Stored rows: main array (by block, allocated when first used) or OTP area.
  const Slot* find(uint32_t row, bool otp) const;
  Slot& slot(uint32_t row, bool otp);
  void store_page(Slot& s, const uint8_t* bytes, bool ecc);
  void clear_slot(Slot& s);

  NandGeometry m_geo;
  bool m_wide;
  std::shared_ptr<PageStore> m_store;
  std::vector<std::unique_ptr<Slot[]>> m_blocks;
  std::map<uint32_t, Slot> m_far;  // rows beyond the device (raw writes only)
  std::map<uint32_t, Slot> m_otp_pages;
  size_t m_stored = 0;  // rows stored outside the OTP area
  // The page register: the device's own buffer (data in, and read data
  // with flips applied), and the bytes data-out cycles show (the own
  // buffer, a stored page, or the erased page).
  std::vector<uint8_t> m_reg;
  const uint8_t* m_erased;  // the store's erased page
  const uint8_t* m_view;
  bool m_vcc = false, m_ce_low = true, m_wp = false;
  bool m_otp = false;
  size_t m_otp_match = 0;
  Setup m_setup = Setup::None;
  Out m_out = Out::Status;
  uint8_t m_addr[8] = {};
  uint32_t m_naddr = 0;      // address cycles since the command
  bool m_addr_open = false;  // a program's address phase still open
  bool m_out_lost = false;   // id or feature output after wrong address cycles
  uint32_t m_col = 0;        // column set by the last address (in bus words)
  uint32_t m_row = 0;
  uint32_t m_ptr = 0;  // byte offset of the next data cycle
  uint32_t m_id_ptr = 0;
  uint8_t m_id_addr = 0;
  uint8_t m_feat_addr = 0;
  uint8_t m_features[4] = {0, 0, 0, 0};
  uint8_t m_feat_in[4] = {0, 0, 0, 0};
  uint32_t m_feat_ptr = 0;
  bool m_fail = false;
  uint64_t m_busy_until = 0;
  // The page read last (00h, its address cycles, 30h): done, then polled
  // for status (70h).
  enum class PageRead : uint8_t { None, Done, Polled };
  PageRead m_page_read = PageRead::None;
};

}  // namespace sim
