#include "sim/SimNand.h"

#include <algorithm>

#include "sim/SimOS.h"

namespace sim {

namespace {
int popcount8(uint8_t v) {
  int n = 0;
  for (; v; v = uint8_t(v & (v - 1))) ++n;
  return n;
}
}  // namespace

SimNand::SimNand(NandGeometry g) : m_geo(g), m_reg(g.total_bytes(), 0xFF) {}

void SimNand::set_vcc(bool on) {
  if (on && !m_vcc) {
    // Power-on: volatile state back to its defaults.
    m_setup = Setup::None;
    m_out = Out::Status;
    m_otp = false;
    m_otp_match = 0;
    std::fill(std::begin(m_features), std::end(m_features), uint8_t(0));
    m_fail = false;
    m_busy_until = 0;
    std::fill(m_reg.begin(), m_reg.end(), uint8_t(0xFF));
  }
  m_vcc = on;
}

bool SimNand::busy() const { return stuck_busy || os::now_us() < m_busy_until; }

uint8_t SimNand::status() const {
  uint8_t s = m_wp ? 0 : ST_NOT_WP;
  if (!busy()) s = uint8_t(s | ST_RDY | ST_ARDY | (m_fail ? ST_FAIL : 0));
  return s;
}

void SimNand::start_busy(uint32_t us) { m_busy_until = os::now_us() + us; }

void SimNand::command(uint8_t c) {
  if (!accepts_cycles()) {
    ++stats.ignored_cycles;
    return;
  }
  ++stats.commands;
  if (!otp_entry.empty()) {
    if (c == otp_entry[m_otp_match]) {
      if (++m_otp_match == otp_entry.size()) {
        m_otp = true;
        m_otp_match = 0;
      }
    } else {
      m_otp_match = c == otp_entry[0] ? 1 : 0;
    }
  }
  if (busy() && c != CMD_STATUS && c != CMD_RESET) {
    ++stats.busy_violations;
    return;
  }
  switch (c) {
    case CMD_RESET:
      ++stats.resets;
      m_setup = Setup::None;
      m_out = Out::Status;
      m_otp = false;
      m_fail = false;
      start_busy(NandTiming::tRST_us);
      break;
    case CMD_STATUS:
      m_out = Out::Status;
      break;
    case CMD_READ:
      // Starts a read address phase, or (with no address following) returns
      // to data output at the column that was set.
      m_setup = Setup::Read;
      m_addr.clear();
      m_out = Out::PageReg;
      m_ptr = m_col * bytes_per_column();
      break;
    case CMD_READ_CONFIRM:
      if (m_setup == Setup::Read) {
        if (!m_addr.empty()) latch_address();
        array_read();
      }
      m_setup = Setup::None;
      break;
    case CMD_CHANGE_READ_COL:
      m_setup = Setup::ChangeReadCol;
      m_addr.clear();
      break;
    case CMD_CHANGE_READ_COL_CONFIRM:
      if (m_setup == Setup::ChangeReadCol && m_addr.size() >= 2) {
        m_col = uint32_t(m_addr[0]) | (uint32_t(m_addr[1]) << 8);
        m_ptr = m_col * bytes_per_column();
        m_out = Out::PageReg;
      }
      m_setup = Setup::None;
      break;
    case CMD_PROGRAM:
      m_setup = Setup::Program;
      m_addr.clear();
      std::fill(m_reg.begin(), m_reg.end(), uint8_t(0xFF));
      m_ptr = 0;
      break;
    case CMD_CHANGE_WRITE_COL:
      if (m_setup == Setup::Program || m_setup == Setup::ChangeWriteCol) {
        m_setup = Setup::ChangeWriteCol;
        m_addr.clear();
      }
      break;
    case CMD_PROGRAM_CONFIRM:
      if (m_setup == Setup::Program || m_setup == Setup::ChangeWriteCol) array_program();
      m_setup = Setup::None;
      m_out = Out::Status;
      break;
    case CMD_ERASE:
      m_setup = Setup::Erase;
      m_addr.clear();
      break;
    case CMD_ERASE_CONFIRM:
      if (m_setup == Setup::Erase && m_addr.size() >= 3) array_erase();
      m_setup = Setup::None;
      m_out = Out::Status;
      break;
    case CMD_READ_ID:
      m_setup = Setup::ReadId;
      m_addr.clear();
      m_out = Out::Id;
      m_id_ptr = 0;
      m_id_addr = 0;
      break;
    case CMD_SET_FEATURES:
      m_setup = Setup::SetFeat;
      m_addr.clear();
      m_feat_ptr = 0;
      break;
    case CMD_GET_FEATURES:
      m_setup = Setup::GetFeat;
      m_addr.clear();
      m_out = Out::Feature;
      m_feat_ptr = 0;
      break;
    default:
      if (otp_entry.empty() ||
          std::find(otp_entry.begin(), otp_entry.end(), c) == otp_entry.end())
        ++stats.unknown_commands;
      break;
  }
}

void SimNand::address(uint8_t a) {
  if (!accepts_cycles()) {
    ++stats.ignored_cycles;
    return;
  }
  switch (m_setup) {
    case Setup::Read:
    case Setup::Program:
      m_addr.push_back(a);
      if (m_addr.size() == 5) latch_address();
      break;
    case Setup::ChangeWriteCol:
      m_addr.push_back(a);
      if (m_addr.size() == 2) {
        m_col = uint32_t(m_addr[0]) | (uint32_t(m_addr[1]) << 8);
        m_ptr = m_col * bytes_per_column();
      }
      break;
    case Setup::ChangeReadCol:
    case Setup::Erase:
      m_addr.push_back(a);
      break;
    case Setup::ReadId:
      m_id_addr = a;
      m_id_ptr = 0;
      break;
    case Setup::SetFeat:
      m_feat_addr = a;
      m_feat_ptr = 0;
      break;
    case Setup::GetFeat:
      m_feat_addr = a;
      m_feat_ptr = 0;
      start_busy(NandTiming::tFEAT_us);
      break;
    case Setup::None:
      break;
  }
}

void SimNand::latch_address() {
  // Two column cycles, then three row cycles.
  m_col = uint32_t(m_addr[0]) | (m_addr.size() > 1 ? uint32_t(m_addr[1]) << 8 : 0);
  uint32_t r = 0;
  for (size_t i = 2; i < m_addr.size() && i < 5; ++i) r |= uint32_t(m_addr[i]) << (8 * (i - 2));
  m_row = r;
  m_ptr = m_col * bytes_per_column();
}

void SimNand::write_data(uint16_t v) {
  if (!accepts_cycles()) {
    ++stats.ignored_cycles;
    return;
  }
  if (m_setup == Setup::Program || m_setup == Setup::ChangeWriteCol) {
    if (m_ptr < m_reg.size()) m_reg[m_ptr] = uint8_t(v);
    if (m_geo.bus_width == 16 && m_ptr + 1 < m_reg.size()) m_reg[m_ptr + 1] = uint8_t(v >> 8);
    m_ptr += bytes_per_column();
  } else if (m_setup == Setup::SetFeat) {
    if (m_feat_ptr < 4) m_feat_in[m_feat_ptr] = uint8_t(v);
    if (++m_feat_ptr == 4) {
      if (m_feat_addr == FEATURE_ARRAY_MODE) {
        std::copy(std::begin(m_feat_in), std::end(m_feat_in), m_features);
        m_otp = (m_features[0] & 0x01) != 0 || (m_otp && !otp_entry.empty());
      }
      m_setup = Setup::None;
      start_busy(NandTiming::tFEAT_us);
    }
  }
}

uint16_t SimNand::read_data() {
  if (!accepts_cycles()) {
    ++stats.ignored_cycles;
    return floating();
  }
  switch (m_out) {
    case Out::Status:
      return status();
    case Out::Id: {
      if (m_id_addr == 0x20) {
        static const uint8_t onfi[4] = {'O', 'N', 'F', 'I'};
        return onfi[m_id_ptr++ % 4];
      }
      if (id.empty()) return floating();
      return id[m_id_ptr++ % id.size()];
    }
    case Out::Feature: {
      uint8_t v = m_feat_addr == FEATURE_ARRAY_MODE && m_feat_ptr < 4 ? m_features[m_feat_ptr] : 0;
      ++m_feat_ptr;
      return v;
    }
    case Out::PageReg: {
      uint16_t v = m_ptr < m_reg.size() ? m_reg[m_ptr] : 0xFF;
      if (m_geo.bus_width == 16)
        v = uint16_t(v | (uint16_t(m_ptr + 1 < m_reg.size() ? m_reg[m_ptr + 1] : 0xFF) << 8));
      m_ptr += bytes_per_column();
      return v;
    }
  }
  return floating();
}

bool SimNand::row_ok(uint32_t r) {
  const uint32_t limit = m_otp ? otp_pages : m_geo.rows();
  if (r < limit) return true;
  ++stats.addressing_faults;
  return false;
}

uint32_t SimNand::sectors() const { return std::max<uint32_t>(1, m_geo.page_bytes / 512); }

void SimNand::fill_parity(std::vector<uint8_t>& bytes) const {
  // Per 512-byte sector: the last eight bytes of the sector's share of the
  // spare hold a 64-bit FNV-1a over the sector's data and its user spare.
  const uint32_t n = sectors();
  const uint32_t group = m_geo.spare_bytes / n;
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
  m_fail = false;
  start_busy(ecc_enabled() ? NandTiming::tR_ecc_us : NandTiming::tR_us);
  std::fill(m_reg.begin(), m_reg.end(), uint8_t(0xFF));
  m_ptr = m_col * bytes_per_column();
  m_out = Out::PageReg;
  if (!row_ok(m_row)) return;
  auto& st = store();
  auto it = st.find(m_row);
  if (it == st.end()) return;
  m_reg = it->second.bytes;
  auto fl = m_otp ? read_flips.end() : read_flips.find(m_row);
  if (fl == read_flips.end()) return;
  if (ecc_enabled() && it->second.ecc) {
    // The on-chip engine corrects up to ECC_BITS_PER_SECTOR bits per sector.
    const uint32_t n = sectors();
    const uint32_t group = m_geo.spare_bytes / n;
    std::vector<int> bits(n, 0);
    for (auto& f : fl->second) {
      uint32_t s = f.first < m_geo.page_bytes ? f.first / 512 : (f.first - m_geo.page_bytes) / std::max<uint32_t>(group, 1);
      if (s < n) bits[s] += popcount8(f.second);
    }
    for (auto& f : fl->second) {
      uint32_t s = f.first < m_geo.page_bytes ? f.first / 512 : (f.first - m_geo.page_bytes) / std::max<uint32_t>(group, 1);
      if (s < n && bits[s] <= ECC_BITS_PER_SECTOR) continue;
      if (f.first < m_reg.size()) m_reg[f.first] ^= f.second;
      m_fail = true;
    }
    return;
  }
  if (ecc_enabled() && !it->second.ecc) m_fail = true;  // parity of a raw page does not match
  for (auto& f : fl->second)
    if (f.first < m_reg.size()) m_reg[f.first] ^= f.second;
}

void SimNand::array_program() {
  ++stats.programs;
  start_busy(NandTiming::tPROG_us);
  m_fail = false;
  if (m_wp || !row_ok(m_row) || (!m_otp && program_fail_rows.count(m_row))) {
    m_fail = true;
    return;
  }
  const bool ecc = ecc_enabled();
  if (ecc) fill_parity(m_reg);
  auto& st = store();
  auto it = st.find(m_row);
  if (it == st.end()) {
    st[m_row] = Page{m_reg, ecc};
  } else {
    for (size_t i = 0; i < m_reg.size(); ++i) it->second.bytes[i] &= m_reg[i];
    it->second.ecc = ecc;
  }
}

void SimNand::array_erase() {
  ++stats.erases;
  start_busy(NandTiming::tBERS_us);
  m_fail = false;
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
  for (uint32_t p = 0; p < m_geo.pages_per_block; ++p) m_pages.erase(row(block, p));
}

void SimNand::mark_bad(uint32_t block, uint32_t page, uint32_t spare_byte, uint8_t value) {
  const uint32_t r = row(block, page);
  std::vector<uint8_t> b = raw_page(r);
  b[m_geo.page_bytes + spare_byte] = value;
  raw_write(r, b);
}

std::vector<uint8_t> SimNand::raw_page(uint32_t r) const {
  auto it = m_pages.find(r);
  if (it == m_pages.end()) return std::vector<uint8_t>(m_geo.total_bytes(), 0xFF);
  return it->second.bytes;
}

std::vector<uint8_t> SimNand::raw_otp_page(uint32_t r) const {
  auto it = m_otp_pages.find(r);
  if (it == m_otp_pages.end()) return std::vector<uint8_t>(m_geo.total_bytes(), 0xFF);
  return it->second.bytes;
}

void SimNand::raw_write(uint32_t r, const std::vector<uint8_t>& bytes, bool ecc) {
  std::vector<uint8_t> b(m_geo.total_bytes(), 0xFF);
  std::copy_n(bytes.begin(), std::min(bytes.size(), b.size()), b.begin());
  if (std::all_of(b.begin(), b.end(), [](uint8_t x) { return x == 0xFF; }))
    m_pages.erase(r);
  else
    m_pages[r] = Page{b, ecc};
}

std::vector<uint32_t> SimNand::programmed_rows() const {
  std::vector<uint32_t> rows;
  rows.reserve(m_pages.size());
  for (auto& kv : m_pages) rows.push_back(kv.first);
  std::sort(rows.begin(), rows.end());
  return rows;
}

bool SimNand::programmed_with_ecc(uint32_t r) const {
  auto it = m_pages.find(r);
  return it != m_pages.end() && it->second.ecc;
}

}  // namespace sim
