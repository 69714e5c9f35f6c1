/*
 * Answers the module's calls from plain in-memory job data and logs many of them for later
 * inspection. Calls that may change what the module sees, such as supplies, pins, sockets, polls
 * and image reads, also call epoch_advance. Socket states are held in socket_state and mirrored as
 * a DUT mask into the top four bits of the DUT-control register, so changes go through
 * set_active_duts to keep the two in step. Block-enable edits wait in a pending map until a
 * commit, and the image can be read either by offset or as a positioned stream with a preload.
 */
#include "sim/SimHost.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/Bus.h"
#include "sim/SimBoard.h"
#include "sim/SimFastBus.h"
#include "sim/SimOS.h"

namespace sim {

HostException::HostException(uint32_t c, uint16_t l, std::string f, std::string m)
    : std::runtime_error("error " + std::to_string(c) + " at " + f + " line " + std::to_string(l) +
                         (m.empty() ? "" : ": " + m)),
      code(c),
      line(l),
      file(std::move(f)),
      msg(std::move(m)) {}

SimHost::SimHost() : m_workspace() { dev_parm_strings[18] = "536870912"; }

SimHost::~SimHost() {
  // Blocks the module never returned are released here, so no pointer from MemAlloc may be used
  // after the host is gone.
  for (auto& kv : m_allocs) std::free(kv.first);
}

size_t SimHost::live_bytes() const {
  size_t n = 0;
  for (auto& kv : m_allocs) n += kv.second;
  return n;
}

bool SimHost::pin_level(uint32_t pin) const {
  if (pin < kPinSlots) return m_pin_now[pin] != 0;
  auto it = m_pin_far.find(pin);
  return it != m_pin_far.end() && it->second != 0;
}

// Socket s is bit 4 - s, so the order is reversed: with only sockets 4 and 2 on, the mask is 0x5.
uint8_t SimHost::active_dut_mask() const {
  uint8_t m = 0;
  for (int dut = 0; dut < 4; ++dut)
    if (socket_state[4 - dut] == 1) m |= uint8_t(1u << dut);
  return m;
}

// Rewrites all four socket states, then only the top four bits of the register: mask 0x5 turns
// 0x1234 into 0x5234. The states are set first, so they hold even when the bus access faults.
void SimHost::set_active_duts(uint8_t mask) {
  for (int dut = 0; dut < 4; ++dut) socket_state[4 - dut] = (mask >> dut) & 1 ? 1 : 4;
  try {
    bus::addr_t a = map::host_reg(map::REG_DUT_CTRL);
    uint16_t v = bus::read16(a);
    v = uint16_t((v & 0x0FFF) | (uint16_t(mask & 0xF) << 12));
    bus::write16(a, v);
  } catch (const BusFault&) {
    // no FPGA on the board
  }
}

void SimHost::VccSet(uint16_t level, bool) {
  vcc = level;
  supplies.emplace_back("VCC", level);
  ++m_pin_changes;
  epoch_advance();
}
void SimHost::VppSet(uint16_t level, bool) {
  vpp = level;
  supplies.emplace_back("VPP", level);
  epoch_advance();
}
void SimHost::VihSet(uint16_t level, bool) {
  vih = level;
  supplies.emplace_back("VIH", level);
  epoch_advance();
}
void SimHost::PinSet(uint32_t pin, uint32_t level, uint32_t, uint32_t) {
  pins.emplace_back(pin, level);
  if (pin < kPinSlots)
    m_pin_now[pin] = level != 0;
  else
    m_pin_far[pin] = level;
  ++m_pin_changes;
  epoch_advance();
}

// With abort_after_polls = 3 the first two calls answer 0, and the third and later ones answer 1.
int SimHost::SysEvtChk() {
  epoch_advance();  // the host may change anything while the module waits
  ++polls;
  return abort_after_polls != 0 && polls >= abort_after_polls ? 1 : 0;
}

void SimHost::PinModeSet(uint32_t, uint32_t, bool) {}
void SimHost::DelayUS(uint32_t us) { os::advance_us(us); }
// Widened before multiplying, since 5,000,000 ms is 5,000,000,000 us and would not fit in 32 bits.
void SimHost::DelayMS(uint32_t ms) { os::advance_us(uint64_t(ms) * 1000); }
uint32_t SimHost::BaseAddrGet() { return map::FPGA_BASE_ADDR; }
uint32_t SimHost::GangSktBaseAddrGet() { return map::FPGA_GANG_PORT; }
uint32_t SimHost::CompareDataAddrGet() { return map::FPGA_CMP_DATA; }
uint32_t SimHost::CompareMaskAddrGet() { return map::FPGA_CMP_MASK; }

const char* SimHost::DevParmStrGet(uint32_t index) {
  auto it = dev_parm_strings.find(index);
  if (it == dev_parm_strings.end()) return nullptr;
  // The caller gets a pointer into this one copy, so it is valid only until the next successful
  // lookup.
  m_parm = it->second;
  return m_parm.c_str();
}

bool SimHost::OptionFlagGet(uint32_t flag) {
  auto it = option_flags.find(flag);
  return it != option_flags.end() && it->second;
}

uint32_t SimHost::SingleSktBaseAddrGet() { return map::FPGA_SINGLE_PORT; }
void SimHost::PinConfigInit(uint32_t) {}

bool SimHost::SocketFailNotify(AlgorithmTypes::DEV_OP_E op, uint8_t mask, uint32_t address, uint32_t value) {
  epoch_advance();  // the host's answer may change pins, sockets and devices
  SocketFailure f{op, mask, address, value};
  failures.push_back(f);
  // A policy replaces the default handling completely: failed_duts and the socket states then
  // change only if the policy changes them.
  if (fail_policy) return fail_policy(f);
  failed_duts = uint8_t(failed_duts | mask);
  set_active_duts(uint8_t(active_dut_mask() & ~mask));
  // With job_duts 0xF, a failure of mask 0x3 leaves 0xC and answers true; a further failure of 0xC
  // leaves nothing and answers false.
  return (job_duts & ~failed_duts & 0xF) != 0;
}

bool SimHost::BlockEnableGet(uint32_t list, uint32_t block) {
  if (list > 1) return false;
  // The committed list as the edits made since the last commit leave it.
  const auto edit = pending[list].find(block);
  // A pending edit wins over the committed list. The answer is fixed before the observer runs, so
  // edits made there show up only in later calls.
  const bool enabled = edit != pending[list].end() ? edit->second : disabled[list].count(block) == 0;
  if (on_block_enable_get) {
    epoch_advance();  // the observer may change anything
    on_block_enable_get(list, block, enabled);
  }
  return enabled;
}

void SimHost::BlockEnableSet(uint32_t list, uint32_t block, bool enable) {
  if (list > 1) return;
  pending[list][block] = enable;
}

void SimHost::BlockEnableCommit() {
  ++commits;
  for (int l = 0; l < 2; ++l) {
    for (auto& kv : pending[l]) {
      // Enabling a block that is not listed, or disabling one that is, changes nothing, so
      // repeated edits are harmless.
      if (kv.second)
        disabled[l].erase(kv.first);
      else
        disabled[l].insert(kv.first);
    }
    pending[l].clear();
  }
}

void SimHost::AccessTimingSet(uint32_t t) { access_timing = t; }

void* SimHost::MemAlloc(uint32_t bytes) {
  ++alloc_calls;
  if (fail_alloc_at != 0) {
    // Counts down to a single failure: from 3, two calls succeed, the third returns null, and the
    // counter rests at 0, which turns it off.
    if (--fail_alloc_at == 0) return nullptr;
  }
  // malloc(0) may return null, which would look like a failure, so one byte is requested while 0
  // is recorded for live_bytes.
  void* p = std::malloc(bytes == 0 ? 1 : bytes);
  if (p != nullptr) m_allocs[p] = bytes;
  return p;
}

void SimHost::MemFree(void* p) {
  if (p == nullptr) return;
  auto it = m_allocs.find(p);
  // Also catches a second free of the same block, because its entry is erased on the first.
  if (it == m_allocs.end()) throw std::logic_error("MemFree of memory the host did not hand out");
  m_allocs.erase(it);
  std::free(p);
}

bool SimHost::SFValueGet(const char* name, uint32_t* value) {
  if (name == nullptr) return false;
  // Recorded before the lookup, so features the job does not define are logged too.
  feature_reads[name].as_number = true;
  auto it = features.find(name);
  if (it == features.end()) return false;
  *value = it->second;
  return true;
}

bool SimHost::SFStringGet(const char* name, char** value) {
  if (name == nullptr) return false;
  feature_reads[name].as_string = true;
  auto it = string_features.find(name);
  if (it == string_features.end()) return false;
  // The copy belongs to the module, which returns it through MemFree; it counts in alloc_calls and
  // can be the call that fail_alloc_at makes fail.
  char* p = static_cast<char*>(MemAlloc(uint32_t(it->second.size() + 1)));
  if (p == nullptr) return false;
  std::memcpy(p, it->second.c_str(), it->second.size() + 1);
  *value = p;
  return true;
}

void SimHost::EvtLogPost(const char* text) { event_log.emplace_back(text); }
bool SimHost::IsPinAvailable(uint32_t) { return true; }

void SimHost::ExceptionThrow(uint32_t code, uint16_t line, const char* file, const char* msg) {
  // Null pointers become empty text, as a std::string must not be built from null.
  throw HostException(code, line, file ? file : "", msg ? msg : "");
}

void SimHost::SocketStateSet(int state, int socket) {
  if (socket < 1 || socket > 4) return;
  if (state != 1 && state != 4) {
    ++refused.socket_states;  // no such state
    return;
  }
  epoch_advance();
  // Only switching on is refused for a failed socket; switching it off still goes through.
  if (state == 1 && (failed_duts & (1u << (4 - socket)))) return;  // out of the job
  socket_state[socket] = state;
  // Feeds the new states back as a mask so that the register follows them.
  set_active_duts(active_dut_mask());
}

int* SimHost::CurrentOpGet() { return &current_op; }

int SimHost::SocketStateGet(int socket) {
  if (socket < 1 || socket > 4) return 0;
  return socket_state[socket];
}

uint32_t SimHost::WorkSpaceGet(void** p) {
  // A changed workspace_size gives a zeroed buffer and may invalidate earlier pointers; with the
  // same size the contents survive between calls.
  if (m_workspace.size() != workspace_size) m_workspace.assign(workspace_size, 0);
  *p = m_workspace.data();
  return workspace_size;
}

uint32_t SimHost::ImageBufGet(uint32_t offset, uint8_t** buffer, uint32_t length) {
  if (buffer == nullptr || *buffer == nullptr) return 0;
  epoch_advance();
  if (image_reader) return image_reader(offset, *buffer, length);
  if (offset >= image.size()) return 0;
  // A read across the end is cut short: offset 900 of a 1000-byte image with length 256 copies 100
  // bytes and leaves the rest of the buffer untouched.
  uint32_t n = uint32_t(std::min<size_t>(length, image.size() - offset));
  std::memcpy(*buffer, image.data() + offset, n);
  return n;
}

void SimHost::SktModeSet(int mode) {
  skt_mode = mode;
  if (mode != 2) return;
  int socket = read_socket;
  // Runs only when read_socket is 0; if no socket is on, the register keeps its previous
  // selection.
  for (int s = 1; socket == 0 && s <= 4; ++s)
    if (socket_state[s] == 1) socket = s;
  if (socket < 1 || socket > 4) return;
  const int dut = 4 - socket;
  try {
    const bus::addr_t a = map::host_reg(map::REG_DUT_CTRL);
    // Bits 8 and 9 hold the DUT number: socket 3 is DUT 1, which sets 0x0100.
    bus::write16(a, uint16_t((bus::read16(a) & ~0x0300u) | (uint16_t(dut) << 8)));
  } catch (const BusFault&) {
  }
}
uint32_t SimHost::RegAddrGet(uint32_t index) {
  // The FPGA registers this host hands out: the per-DUT drive and read
  // registers, NAND control, mode, DUT control, override, legacy pin,
  // auxiliary, version, pin function and NAND configuration.
  static constexpr uint32_t kKnown =
      (0xFu << map::REG_DUT_DRIVE0) | (1u << map::REG_NAND_CTRL) | (1u << map::REG_MODE) |
      (1u << map::REG_DUT_CTRL) | (1u << map::REG_DUT_OVERRIDE) | (1u << map::REG_LEGACY_PINS) |
      (1u << map::REG_AUX) | (1u << map::REG_VERSION) | (0xFu << map::REG_DUT_READ0) |
      (1u << map::REG_PIN_FUNC) | (1u << map::REG_NAND_CFG);
  // The range test must come first, because shifting a 32-bit value by 32 or more is undefined.
  if (index >= 32 || !((kKnown >> index) & 1)) {
    ++refused.register_indices;
    return 0;
  }
  return map::host_reg(index);
}

void SimHost::BBScanStateSet(bool done) {
  bb_scan_done = done;
  if (!done) ++bb_scan_starts;
}

void SimHost::DeviceReadySet(bool ready) { devices_ready = ready; }
int SimHost::JobTypeGet() { return job_type; }

uint64_t SimHost::image_size() const {
  if (image_reader && image_reader_size != 0) return image_reader_size;
  if (image_reader) {
    // The reader's image ends where it stops delivering; ask in large steps.
    uint64_t n = 0;
    uint8_t probe[1];
    // Every byte below n is known to exist, and the step halves on each miss. For 5 bytes, step 4
    // reaches n = 4, step 2 misses, step 1 reaches 5, then misses and ends the loop. This relies
    // on the reader delivering every offset below the size and none above.
    uint64_t step = 1u << 30;
    while (step != 0) {
      if (image_reader(n + step - 1, probe, 1) == 1)
        n += step;
      else
        step >>= 1;
    }
    return n;
  }
  return image.size();
}

void SimHost::StreamRead(uint64_t offset, uint8_t* dst, uint32_t len) const {
  // Filled first, so whatever a short or refused read leaves uncovered stays 0xFF.
  std::memset(dst, 0xFF, len);
  if (image_reader) {
    if (offset <= 0xFFFFFFFFu) image_reader(offset, dst, len);
    return;
  }
  if (offset >= image.size()) return;
  const size_t n = size_t(std::min<uint64_t>(len, image.size() - offset));
  std::memcpy(dst, image.data() + offset, n);
}

// Leaves ms_fetch exactly MS_PRELOAD past ms_position; without a sink only the positions move.
void SimHost::StreamPosition(uint64_t offset) {
  ms_position = offset;
  ms_fetch = offset + MS_PRELOAD;
  ms_preloaded = true;
  if (ms_preload_sink) {
    std::vector<uint8_t> buf(MS_PRELOAD);
    StreamRead(offset, buf.data(), MS_PRELOAD);
    ms_preload_sink(buf.data(), MS_PRELOAD);
  }
}

bool SimHost::MassStorageCtrl(int cmd, uint64_t* a, uint64_t* b, uint64_t* c) {
  epoch_advance();
  switch (cmd) {
    case 1:  // query
      // Only the first query preloads; a seek or window end before it has already set
      // ms_preloaded.
      if (!ms_preloaded) StreamPosition(ms_position);
      if (a) *a = ms_available ? 1 : 0;
      if (b) *b = ms_position;
      if (c) *c = image_size();
      return true;
    case 3:  // seek to *b
      ++ms_seeks;
      // An offset equal to the image size is accepted, and refused seeks have already been
      // counted.
      if (b == nullptr || ms_seek_fails || *b > image_size()) return false;
      StreamPosition(*b);
      return true;
    case 2: {  // end of a window
      const WindowEnd e{b ? *b : 0, c ? *c : 0};
      ms_window_ends.push_back(e);
      // Must be compared before StreamPosition overwrites ms_fetch. A report of 24576 matches when
      // ms_fetch is 32768; the stream moves to 32768 whether or not it matches.
      if (e.reached + MS_PRELOAD != ms_fetch) ++ms_report_mismatches;
      StreamPosition(e.reached + MS_PRELOAD);
      return true;
    }
  }
  return false;
}

}  // namespace sim
