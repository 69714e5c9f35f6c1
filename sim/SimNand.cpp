/*
 * Bus cycles drive a small state machine: a command byte chooses what the next address and data
 * cycles mean, address bytes collect in a buffer, and a confirm byte runs the array operation.
 * Array operations change the stored rows at once and only simulate their duration, through a
 * deadline compared with the simulated clock. Page content lives in a page store that may be
 * shared; each filled slot holds one reference, which has to be released when the slot is
 * overwritten, erased or destroyed. Data-out cycles read through a view pointer that shows the
 * device's own register, a stored page or the erased page, so a plain page read copies nothing.
 * Supply and chip enable must be set before a cycle, or the cycle is only counted as ignored.
 */
#include "sim/SimNand.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "sim/SimOS.h"

namespace sim {

namespace {
// Each pass clears the lowest set bit, so the loop runs once per set bit: 0x0C becomes 0x08, then
// 0, giving 2.
int popcount8(uint8_t v) {
  int n = 0;
  for (; v; v = uint8_t(v & (v - 1))) ++n;
  return n;
}
}  // namespace

// The initialisers depend on the order of the members in the class: m_store must precede m_erased,
// and m_reg must precede m_view. The defaulted move keeps m_view valid because a moved vector
// hands over its buffer.
SimNand::SimNand(NandGeometry g, std::shared_ptr<PageStore> store)
    : m_geo(g),
      m_wide(g.bus_width == 16),
      m_store(store ? std::move(store) : std::make_shared<PageStore>()),
      m_blocks(g.blocks),
      m_reg(g.total_bytes(), 0xFF),
      m_erased(m_store->erased(g.total_bytes())),
      m_view(m_reg.data()) {}

// Slots hold plain pointers, so their references go back to the store here; with a shared store
// the pages would otherwise stay held after the device is gone.
SimNand::~SimNand() {
  if (!m_store) return;  // moved from
  for (auto& b : m_blocks)
    if (b)
      for (uint32_t p = 0; p < m_geo.pages_per_block; ++p) clear_slot(b[p]);
  for (auto& kv : m_far) clear_slot(kv.second);
  for (auto& kv : m_otp_pages) clear_slot(kv.second);
}

// Runs the destructor first so that the pages held so far are released; a memberwise move would
// drop the slots without telling the store. The self-check keeps the object from being destroyed
// before it is moved from.
SimNand& SimNand::operator=(SimNand&& o) {
  if (this != &o) {
    this->~SimNand();
    new (this) SimNand(std::move(o));
  }
  return *this;
}

// ---- stored rows ----

const SimNand::Slot* SimNand::find(uint32_t r, bool otp) const {
  // Null stands for an erased row, whether its slot was never made or was emptied later. The
  // lookup creates nothing, unlike slot().
  if (otp) {
    auto it = m_otp_pages.find(r);
    return it == m_otp_pages.end() || it->second.page == nullptr ? nullptr : &it->second;
  }
  // With 64 pages per block, row 130 is page 2 of block 2.
  if (r < m_geo.rows()) {
    const auto& b = m_blocks[r / m_geo.pages_per_block];
    if (!b) return nullptr;
    const Slot& s = b[r % m_geo.pages_per_block];
    return s.page == nullptr ? nullptr : &s;
  }
  auto it = m_far.find(r);
  return it == m_far.end() || it->second.page == nullptr ? nullptr : &it->second;
}

// Creates the slot when it is missing. A new slot has a null page, which find() still reports as
// erased until store_page() fills it.
SimNand::Slot& SimNand::slot(uint32_t r, bool otp) {
  if (otp) return m_otp_pages[r];
  if (r >= m_geo.rows()) return m_far[r];
  auto& b = m_blocks[r / m_geo.pages_per_block];
  if (!b) b.reset(new Slot[m_geo.pages_per_block]);
  return b[r % m_geo.pages_per_block];
}

// Takes the new page before releasing the old one, so rewriting a row with equal content does not
// give up its reference in between. The count in m_stored is left to the callers.
void SimNand::store_page(Slot& s, const uint8_t* bytes, bool ecc) {
  const PageStore::Page* p = m_store->intern(bytes, m_geo.total_bytes());
  if (s.page != nullptr) m_store->release(s.page);
  s.page = p;
  s.ecc = ecc;
}

// Does nothing on an empty slot, so it can be called for a whole block. Callers adjust m_stored
// themselves, before the page pointer is gone.
void SimNand::clear_slot(Slot& s) {
  if (s.page == nullptr) return;
  m_store->release(s.page);
  s.page = nullptr;
  s.ecc = false;
}

// ---- pins and timing ----

void SimNand::reg_to_own() { m_view = m_reg.data(); }

void SimNand::set_vcc(bool on) {
  // Only the change from off to on resets anything; setting the pin again before every cycle must
  // not disturb a command under way. Stored pages and an injected stuck_busy survive a power
  // cycle.
  if (on && !m_vcc) {
    // Power-on: volatile state back to its defaults.
    m_setup = Setup::None;
    m_out = Out::Status;
    m_otp = false;
    m_otp_match = 0;
    std::fill(std::begin(m_features), std::end(m_features), uint8_t(0));
    m_fail = false;
    m_busy_until = 0;
    m_page_read = PageRead::None;
    std::fill(m_reg.begin(), m_reg.end(), uint8_t(0xFF));
    reg_to_own();
  }
  m_vcc = on;
}

// Replaces any earlier deadline rather than adding to it: a reset 100 us into a 700 us erase
// leaves the device busy for only 5 us more.
void SimNand::start_busy(uint32_t us) { m_busy_until = os::now_us() + us; }

// ---- cycles ----

void SimNand::command(uint8_t c) {
  if (!accepts_cycles()) {
    ++stats.ignored_cycles;
    return;
  }
  ++stats.commands;
  // Comes before the busy check, so the entry match also sees a byte that is then refused.
  follow_otp_entry(c);
  if (busy() && c != CMD_STATUS && c != CMD_RESET) {
    ++stats.busy_violations;
    return;
  }
  // Comes after the busy check, so a refused command does not disturb the record of the last page
  // read.
  follow_page_read(c);
  switch (c) {
    case CMD_RESET:
      reset();
      break;
    case CMD_STATUS:
      // Only the output source changes; the page view and column stay, so a later read command can
      // go back to the data.
      m_out = Out::Status;
      break;
    case CMD_READ:
      begin_read();
      break;
    case CMD_READ_CONFIRM:
      confirm_read();
      break;
    case CMD_CHANGE_READ_COL:
      begin_setup(Setup::ChangeReadCol);
      break;
    case CMD_CHANGE_READ_COL_CONFIRM:
      confirm_change_read_col();
      break;
    case CMD_PROGRAM:
      begin_program();
      break;
    case CMD_CHANGE_WRITE_COL:
      change_write_col();
      break;
    case CMD_PROGRAM_CONFIRM:
      confirm_program();
      break;
    case CMD_ERASE:
      begin_setup(Setup::Erase);
      break;
    case CMD_ERASE_CONFIRM:
      confirm_erase();
      break;
    case CMD_READ_ID:
      begin_setup(Setup::ReadId);
      // Output is selected before the address has arrived; the number of address cycles is checked
      // on the first data cycle, in read_data_other().
      begin_output(Out::Id);
      m_id_ptr = 0;
      m_id_addr = 0;
      break;
    case CMD_SET_FEATURES:
      begin_setup(Setup::SetFeat);
      m_feat_ptr = 0;
      break;
    case CMD_GET_FEATURES:
      begin_setup(Setup::GetFeat);
      begin_output(Out::Feature);
      m_feat_ptr = 0;
      break;
    default:
      // The OTP area's entry bytes are no commands of their own.
      if (otp_entry.empty() || std::find(otp_entry.begin(), otp_entry.end(), c) == otp_entry.end())
        ++stats.unknown_commands;
      break;
  }
}

// The OTP area is entered by its command bytes in order; a byte out of
// order starts the match again.
void SimNand::follow_otp_entry(uint8_t c) {
  if (otp_entry.empty()) return;
  if (c == otp_entry[m_otp_match]) {
    if (++m_otp_match == otp_entry.size()) {
      m_otp = true;
      m_otp_match = 0;
    }
  } else {
    // The byte that breaks the match may itself begin a new one: for an entry of A, B, C, the
    // bytes A, A, B, C still enter the area.
    m_otp_match = c == otp_entry[0] ? 1 : 0;
  }
}

// A second confirm goes back to the page read last only after a status
// poll, with nothing but the read command since.
void SimNand::follow_page_read(uint8_t c) {
  // Further status polls leave the state at Polled, so a host may poll as often as it likes before
  // repeating the confirm.
  if (c == CMD_STATUS && m_page_read == PageRead::Done)
    m_page_read = PageRead::Polled;
  else if (c != CMD_STATUS && c != CMD_READ && c != CMD_READ_CONFIRM)
    m_page_read = PageRead::None;
}

void SimNand::begin_setup(Setup s) {
  m_setup = s;
  // The count restarts with each command, so address cycles left from an unfinished one are not
  // added to the new one's.
  m_naddr = 0;
}

void SimNand::begin_output(Out o) {
  m_out_lost = false;
  m_out = o;
}

// The features, and with them on-chip ECC, outlive a reset; only power-on clears them. An injected
// stuck_busy also stays.
void SimNand::reset() {
  ++stats.resets;
  m_setup = Setup::None;
  m_out = Out::Status;
  m_otp = false;
  m_fail = false;
  start_busy(NandTiming::tRST_us);
}

// Starts a read address phase, or (with no address following) returns to
// data output at the column that was set.
void SimNand::begin_read() {
  begin_setup(Setup::Read);
  m_out = Out::PageReg;
  // Columns count bus words and m_ptr counts bytes: column 5 is byte 5 on an 8-bit device and byte
  // 10 on a 16-bit one.
  m_ptr = m_col * bytes_per_column();
}

void SimNand::confirm_read() {
  if (m_setup == Setup::Read) {
    // address() latched row and column when the count reached this value. Surplus cycles raise the
    // count further, so they fail here too.
    if (m_naddr == m_geo.address_cycles) {
      array_read();
      m_page_read = PageRead::Done;
    } else if (m_naddr == 0 && m_page_read == PageRead::Polled) {
      // The confirm repeated after the status poll of a page read (as some
      // devices need it): the data of that page again, from the column set.
    } else {
      // Wrong address cycles, or none: no page is read.
      address_fault();
      m_view = m_erased;
      m_page_read = PageRead::None;
    }
  }
  m_setup = Setup::None;
}

void SimNand::confirm_change_read_col() {
  if (m_setup == Setup::ChangeReadCol) {
    // Moves within the page already in view, without an array read. On an 8-bit device, bytes
    // 0x00, 0x08 give column 2048, the first spare byte of a 2048-byte page.
    if (m_naddr == m_geo.column_cycles()) {
      m_col = uint32_t(m_addr[0]) | (uint32_t(m_addr[1]) << 8);
      m_ptr = m_col * bytes_per_column();
      m_out = Out::PageReg;
    } else {
      address_fault();
    }
  }
  m_setup = Setup::None;
}

// A program starts on an erased page register.
void SimNand::begin_program() {
  begin_setup(Setup::Program);
  // The address phase stays open until the first data cycle or the confirm; only then can the
  // number of cycles be judged.
  m_addr_open = true;
  std::fill(m_reg.begin(), m_reg.end(), uint8_t(0xFF));
  reg_to_own();
  m_ptr = 0;
}

// Checks the address on the first call after it was opened and is true at once afterwards. A
// failure moves the setup to Lost, so in_program() turns false and the fault is counted once.
bool SimNand::program_address_closed() {
  return !m_addr_open ||
         close_address(m_setup == Setup::Program ? m_geo.address_cycles : m_geo.column_cycles());
}

void SimNand::change_write_col() {
  // Counts only inside a program. The register is not cleared, so data loaded before the column
  // change are programmed together with what follows.
  if (in_program() && program_address_closed()) {
    begin_setup(Setup::ChangeWriteCol);
    m_addr_open = true;
  }
}

void SimNand::confirm_program() {
  // The order of the two tests matters: program_address_closed() can itself set Lost, which the
  // next branch then reports as a failed program.
  if (in_program() && program_address_closed()) {
    array_program();
  } else if (m_setup == Setup::Lost) {
    ++stats.programs;  // the program fails: its address was wrong
    start_busy(NandTiming::tPROG_us);
    m_fail = true;
  }
  m_setup = Setup::None;
  m_out = Out::Status;
}

void SimNand::confirm_erase() {
  // A block address has row cycles only, three for a device with five address cycles. Any other
  // count fails with the usual busy time and leaves the array alone.
  if (m_setup == Setup::Erase && m_naddr == m_geo.row_cycles()) {
    array_erase();
  } else if (m_setup == Setup::Erase) {
    address_fault();
    ++stats.erases;
    start_busy(NandTiming::tBERS_us);
    m_fail = true;
  }
  m_setup = Setup::None;
  m_out = Out::Status;
}

void SimNand::address(uint8_t a) {
  if (!accepts_cycles()) {
    ++stats.ignored_cycles;
    return;
  }
  auto push = [&] {
    // Bytes past the buffer are dropped but still counted, so an overlong address shows up as a
    // wrong count.
    if (m_naddr < sizeof m_addr) m_addr[m_naddr] = a;
    ++m_naddr;
  };
  switch (m_setup) {
    case Setup::Read:
    case Setup::Program:
      push();
      if (m_naddr == m_geo.address_cycles) latch_address();
      break;
    case Setup::ChangeWriteCol:
      push();
      if (m_naddr == m_geo.column_cycles()) {
        m_col = uint32_t(m_addr[0]) | (uint32_t(m_addr[1]) << 8);
        m_ptr = m_col * bytes_per_column();
      }
      break;
    case Setup::ChangeReadCol:
    case Setup::Erase:
      push();
      break;
    case Setup::ReadId:
      push();
      m_id_addr = a;
      m_id_ptr = 0;
      break;
    case Setup::SetFeat:
      push();
      m_feat_addr = a;
      m_feat_ptr = 0;
      break;
    case Setup::GetFeat:
      push();
      m_feat_addr = a;
      m_feat_ptr = 0;
      start_busy(NandTiming::tFEAT_us);
      break;
    case Setup::None:
    case Setup::Lost:
      break;
  }
}

// The phase is marked closed before the check, so a wrong address is not judged again by the next
// data cycle.
bool SimNand::close_address(uint32_t expected) {
  m_addr_open = false;
  if (m_naddr == expected) return true;
  address_fault();
  m_setup = Setup::Lost;
  return false;
}

void SimNand::latch_address() {
  // The column cycles, then the row cycles.
  const uint32_t n = std::min<uint32_t>(m_naddr, sizeof m_addr);
  m_col = uint32_t(m_addr[0]) | (n > 1 ? uint32_t(m_addr[1]) << 8 : 0);
  uint32_t r = 0;
  // Row bytes come lowest first: address 10 00 42 01 00 (hex) gives column 16 and row 0x142 = 322,
  // which is page 2 of block 5 with 64 pages per block.
  for (uint32_t i = 2; i < n && i < 6; ++i) r |= uint32_t(m_addr[i]) << (8 * (i - 2));
  m_row = r;
  m_ptr = m_col * bytes_per_column();
}

// Handles what the inline write_data() leaves over: the first data cycle of a program, cycles at
// or past the end of the register, and feature parameters.
void SimNand::write_data_other(uint16_t v) {
  if (!accepts_cycles()) {
    ++stats.ignored_cycles;
    return;
  }
  if (in_program() && !program_address_closed()) return;  // the data go nowhere
  if (data_in()) {
    // Bytes past the register are dropped while m_ptr moves on, so surplus data never wrap round
    // to column 0.
    if (m_ptr < m_reg.size()) m_reg[m_ptr] = uint8_t(v);
    if (m_wide && m_ptr + 1 < m_reg.size()) m_reg[m_ptr + 1] = uint8_t(v >> 8);
    m_ptr += bytes_per_column();
  } else if (m_setup == Setup::SetFeat) {
    if (m_feat_ptr == 0 && m_naddr != 1) {  // one address cycle: the feature
      address_fault();
      m_setup = Setup::None;
      return;
    }
    if (m_feat_ptr < 4) m_feat_in[m_feat_ptr] = uint8_t(v);
    // The four parameters take effect together on the last one; a shorter transfer changes no
    // feature. Other feature addresses go busy as well but store nothing.
    if (++m_feat_ptr == 4) {
      if (m_feat_addr == FEATURE_ARRAY_MODE) {
        std::copy(std::begin(m_feat_in), std::end(m_feat_in), m_features);
        // Clearing P1 bit 0 leaves the OTP area only on a device without entry bytes. With them,
        // P1 = 0x08 inside the area turns ECC on and stays there until reset or power-on.
        m_otp = (m_features[0] & 0x01) != 0 || (m_otp && !otp_entry.empty());
      }
      m_setup = Setup::None;
      start_busy(NandTiming::tFEAT_us);
    }
  }
}

uint16_t SimNand::read_data_other() {
  if (!accepts_cycles()) {
    ++stats.ignored_cycles;
    return floating();
  }
  switch (m_out) {
    case Out::Status:
      return status();
    case Out::Id: {
      // Clearing the setup makes this a check of the first data cycle alone; m_out_lost carries a
      // bad result to the following cycles until the next id or feature command.
      if (m_setup == Setup::ReadId) {  // the first data cycle: one address cycle came?
        m_setup = Setup::None;
        if (m_naddr != 1) {
          address_fault();
          m_out_lost = true;
        }
      }
      if (m_out_lost) return floating();
      if (m_id_addr == 0x20) {
        static const uint8_t onfi[4] = {'O', 'N', 'F', 'I'};
        return onfi[m_id_ptr++ % 4];
      }
      if (id.empty()) return floating();
      // The id repeats: with five bytes, the sixth cycle returns the first again. The test above
      // also keeps the modulus from being zero.
      return id[m_id_ptr++ % id.size()];
    }
    case Out::Feature: {
      if (m_setup == Setup::GetFeat) {
        m_setup = Setup::None;
        if (m_naddr != 1) {
          address_fault();
          m_out_lost = true;
        }
      }
      if (m_out_lost) return floating();
      uint8_t v = m_feat_addr == FEATURE_ARRAY_MODE && m_feat_ptr < 4 ? m_features[m_feat_ptr] : 0;
      ++m_feat_ptr;
      return v;
    }
    case Out::PageReg: {
      const size_t n = m_reg.size();
      // Past the end the host reads 0xFF, and the pointer keeps moving.
      uint16_t v = m_ptr < n ? m_view[m_ptr] : 0xFF;
      if (m_wide) v = uint16_t(v | (uint16_t(m_ptr + 1 < n ? m_view[m_ptr + 1] : 0xFF) << 8));
      m_ptr += bytes_per_column();
      return v;
    }
  }
  return floating();
}

void SimNand::write_data_block(const uint8_t* bytes, uint32_t words) {
  const uint32_t bpc = bytes_per_column();
  // The first data cycle ends the address phase.
  if (words != 0 && accepts_cycles() && (m_setup == Setup::Program || m_setup == Setup::ChangeWriteCol) &&
      m_addr_open && !close_address(m_setup == Setup::Program ? m_geo.address_cycles : m_geo.column_cycles()))
    return;  // the data go nowhere
  // The sum is made in 64 bits so that a huge word count cannot wrap and pass the test. A block
  // that does not fit goes word by word: at byte 2100 of 2112, twenty 8-bit words store twelve
  // bytes and drop eight.
  if (accepts_cycles() && data_in() && m_ptr + uint64_t(words) * bpc <= m_reg.size()) {
    std::memcpy(m_reg.data() + m_ptr, bytes, size_t(words) * bpc);
    m_ptr += words * bpc;
    return;
  }
  for (uint32_t k = 0; k < words; ++k)
    write_data(bpc == 2 ? uint16_t(bytes[2 * k] | (bytes[2 * k + 1] << 8)) : bytes[k]);
}

void SimNand::read_data_block(uint8_t* out, uint32_t words) {
  const uint32_t bpc = bytes_per_column();
  // Status, id and feature output, deselected devices and reads past the register take the loop
  // below, which gives the same bytes and counts as single cycles.
  if (accepts_cycles() && m_out == Out::PageReg && m_ptr + uint64_t(words) * bpc <= m_reg.size()) {
    std::memcpy(out, m_view + m_ptr, size_t(words) * bpc);
    m_ptr += words * bpc;
    return;
  }
  for (uint32_t k = 0; k < words; ++k) {
    const uint16_t v = read_data();
    out[bpc * k] = uint8_t(v);
    if (bpc == 2) out[2 * k + 1] = uint8_t(v >> 8);
  }
}

// ---- array operations ----

bool SimNand::row_ok(uint32_t r) {
  // In OTP mode the row is a page number within that area, so with 30 OTP pages row 30 is already
  // a fault.
  const uint32_t limit = m_otp ? otp_pages : m_geo.rows();
  if (r < limit) return true;
  ++stats.addressing_faults;
  return false;
}

// At least one, since callers divide the spare by it even when the page is smaller than 512 bytes.
uint32_t SimNand::sectors() const { return std::max<uint32_t>(1, m_geo.page_bytes / 512); }

void SimNand::fill_parity(std::vector<uint8_t>& bytes) const {
  // Per 512-byte sector: the last eight bytes of the sector's share of the
  // spare hold a 64-bit FNV-1a over the sector's data and its user spare.
  const uint32_t n = sectors();
  const uint32_t group = m_geo.spare_bytes / n;
  // A share needs two bytes left out of the hash and eight for the parity. With 64 spare bytes and
  // four sectors a share is 16: bytes 2 to 7 are hashed and 8 to 15 hold the result, highest byte
  // first.
  if (group < 10) return;
  for (uint32_t s = 0; s < n; ++s) {
    uint64_t h = 0xCBF29CE484222325ull;
    auto mix = [&h](uint8_t b) { h = (h ^ b) * 0x100000001B3ull; };
    for (uint32_t i = 0; i < 512 && s * 512 + i < m_geo.page_bytes; ++i) mix(bytes[s * 512 + i]);
    const uint32_t spare = m_geo.page_bytes + s * group;
    for (uint32_t i = 2; i < group - 8; ++i) mix(bytes[spare + i]);
    for (uint32_t i = 0; i < 8; ++i) bytes[spare + group - 8 + i] = uint8_t(h >> (56 - 8 * i));
  }
}

void SimNand::array_read() {
  ++stats.reads;
  if (!m_otp && read_hang_rows.count(m_row)) stuck_busy = true;
  m_fail = false;
  start_busy(ecc_enabled() ? NandTiming::tR_ecc_us : NandTiming::tR_us);
  m_ptr = m_col * bytes_per_column();
  m_out = Out::PageReg;
  // The default for the early returns below: a row out of range or never programmed reads as 0xFF,
  // and neither sets FAIL.
  m_view = m_erased;
  if (!row_ok(m_row)) return;
  const Slot* s = find(m_row, m_otp);
  if (s == nullptr) return;
  m_view = s->page->bytes();
  auto fl = m_otp ? read_flips.end() : read_flips.find(m_row);
  if (fl == read_flips.end()) return;
  // Read disturbs: the register holds the page with its flipped bits.
  std::memcpy(m_reg.data(), m_view, m_reg.size());
  reg_to_own();
  if (ecc_enabled() && s->ecc) {
    // The on-chip engine corrects up to ECC_BITS_PER_SECTOR bits per sector.
    const uint32_t n = sectors();
    const uint32_t group = m_geo.spare_bytes / n;
    // All bits of a sector are summed before any flip is applied, because correction depends on
    // the total: four flipped bits vanish, while with five all of them show and FAIL is set. Spare
    // bytes count toward their sector, so offset 2070 of a 2048 + 64 page belongs to sector 1.
    std::vector<int> bits(n, 0);
    for (auto& f : fl->second) {
      uint32_t sec = f.first < m_geo.page_bytes ? f.first / 512
                                                : (f.first - m_geo.page_bytes) / std::max<uint32_t>(group, 1);
      if (sec < n) bits[sec] += popcount8(f.second);
    }
    for (auto& f : fl->second) {
      uint32_t sec = f.first < m_geo.page_bytes ? f.first / 512
                                                : (f.first - m_geo.page_bytes) / std::max<uint32_t>(group, 1);
      // Spare bytes left over after the even split belong to no sector, so flips there are not
      // corrected.
      if (sec < n && bits[sec] <= ECC_BITS_PER_SECTOR) continue;
      if (f.first < m_reg.size()) m_reg[f.first] ^= f.second;
      m_fail = true;
    }
    return;
  }
  if (ecc_enabled() && !s->ecc) m_fail = true;  // parity of a raw page does not match
  for (auto& f : fl->second)
    if (f.first < m_reg.size()) m_reg[f.first] ^= f.second;
}

void SimNand::array_program() {
  ++stats.programs;
  start_busy(NandTiming::tPROG_us);
  m_fail = false;
  // A refused program still takes its busy time but leaves the stored row as it was.
  if (m_wp || !row_ok(m_row) || (!m_otp && program_fail_rows.count(m_row))) {
    m_fail = true;
    return;
  }
  const bool ecc = ecc_enabled();
  // The parity goes into the register itself, so it is stored, or merged with the old content,
  // like host data.
  if (ecc) fill_parity(m_reg);
  Slot& s = slot(m_row, m_otp);
  if (s.page == nullptr) {
    store_page(s, m_reg.data(), ecc);
    if (!m_otp) ++m_stored;
    return;
  }
  // Programming clears bits only: the page becomes old AND new.
  const uint8_t* old = s.page->bytes();
  // Merged in a buffer of its own because store_page() releases the old page. A byte of 0xF0
  // programmed with 0x3C becomes 0x30.
  std::vector<uint8_t> merged(m_reg.size());
  for (size_t i = 0; i < merged.size(); ++i) merged[i] = uint8_t(old[i] & m_reg[i]);
  store_page(s, merged.data(), ecc);
}

void SimNand::array_erase() {
  ++stats.erases;
  start_busy(NandTiming::tBERS_us);
  m_fail = false;
  // Read straight from the address buffer, since m_row is latched only for addresses that begin
  // with column cycles. Any row of a block selects it: row 130 erases block 2 with 64 pages per
  // block.
  const uint32_t r = uint32_t(m_addr[0]) | (uint32_t(m_addr[1]) << 8) | (uint32_t(m_addr[2]) << 16);
  if (m_wp || m_otp || !row_ok(r)) {
    m_fail = true;
    return;
  }
  const uint32_t block = r / m_geo.pages_per_block;
  if (erase_fail_blocks.count(block)) {
    m_fail = true;
    return;
  }
  auto& b = m_blocks[block];
  // A block without slots is already erased, so the operation succeeds.
  if (!b) return;
  for (uint32_t p = 0; p < m_geo.pages_per_block; ++p) {
    if (b[p].page != nullptr) --m_stored;
    clear_slot(b[p]);
  }
  // Gives the slot array back as well; slot() allocates it again on the next program.
  b.reset();
}

// ---- raw view ----

void SimNand::mark_bad(uint32_t block, uint32_t page, uint32_t spare_byte, uint8_t value) {
  const uint32_t r = row(block, page);
  // Goes through a copy of the page so that its other bytes are kept. The row is written back as
  // raw, so it loses its ECC mark.
  std::vector<uint8_t> b = raw_page(r);
  b[m_geo.page_bytes + spare_byte] = value;
  raw_write(r, b);
}

// The bytes belong to the store; the pointer is good only until the row is rewritten or erased.
const uint8_t* SimNand::page_data(uint32_t r) const {
  const Slot* s = find(r, false);
  return s == nullptr ? nullptr : s->page->bytes();
}

std::vector<uint8_t> SimNand::raw_page(uint32_t r) const {
  const uint8_t* p = page_data(r);
  if (p == nullptr) return std::vector<uint8_t>(m_geo.total_bytes(), 0xFF);
  return std::vector<uint8_t>(p, p + m_geo.total_bytes());
}

std::vector<uint8_t> SimNand::raw_otp_page(uint32_t r) const {
  const Slot* s = find(r, true);
  if (s == nullptr) return std::vector<uint8_t>(m_geo.total_bytes(), 0xFF);
  return std::vector<uint8_t>(s->page->bytes(), s->page->bytes() + m_geo.total_bytes());
}

// Replaces the content outright, without the AND of a real program and regardless of write
// protection. Short input is padded with 0xFF and long input is cut.
void SimNand::raw_write(uint32_t r, const std::vector<uint8_t>& bytes, bool ecc) {
  std::vector<uint8_t> b(m_geo.total_bytes(), 0xFF);
  std::copy_n(bytes.begin(), std::min(bytes.size(), b.size()), b.begin());
  const bool erased = std::all_of(b.begin(), b.end(), [](uint8_t x) { return x == 0xFF; });
  const bool had = find(r, false) != nullptr;
  if (erased) {
    // An all-0xFF row is kept as no page at all, so it counts as not programmed.
    if (!had) return;
    clear_slot(slot(r, false));
    --m_stored;
    return;
  }
  store_page(slot(r, false), b.data(), ecc);
  if (!had) ++m_stored;
}

std::vector<uint32_t> SimNand::programmed_rows() const {
  std::vector<uint32_t> rows;
  rows.reserve(m_stored);
  for (uint32_t b = 0; b < m_geo.blocks; ++b) {
    if (!m_blocks[b]) continue;
    for (uint32_t p = 0; p < m_geo.pages_per_block; ++p)
      if (m_blocks[b][p].page != nullptr) rows.push_back(b * m_geo.pages_per_block + p);
  }
  // Rows here lie beyond the main array and the map is sorted, so appending them keeps the result
  // ascending.
  for (auto& kv : m_far)
    if (kv.second.page != nullptr) rows.push_back(kv.first);
  return rows;
}

bool SimNand::programmed_with_ecc(uint32_t r) const {
  const Slot* s = find(r, false);
  return s != nullptr && s->ecc;
}

}  // namespace sim
