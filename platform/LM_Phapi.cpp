/*
 * Ties the module to its host and to the controller board's registers. Registering a host runs
 * Initialize, which asks it for register addresses, caches them and works out the board type; the
 * register methods then read and modify those addresses, so they depend on that step. The C
 * wrappers run it on demand. Errors and log text go to the host when there is one, and otherwise
 * errors and fc_printf text go to the debug output. The block pool, heap tracker and clock keep
 * their own file-level state and need no Initialize.
 */
#include "platform/LM_Phapi.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "algorithm/FlashProgAPI.h"
#include "platform/ModuleLife.h"
#include "platform/ose.h"

namespace {

// Memory controller registers, relative to the internal-memory base.
constexpr uint32_t MC_BR0 = 0x100, MC_OR0 = 0x104, MC_BR3 = 0x118, MC_OR3 = 0x11C;
constexpr uint32_t FPGA_WINDOW = 0xFA400000u;

// Only the upper 16 bits of the register form the base address; the rest is masked off.
bus::addr_t immr_base() { return bus::spr_read(bus::SPR_IMMR) & 0xFFFF0000u; }
// Compares the top 12 bits only, so the flag bits lower in the base register do not matter:
// 0xFA400801 matches.
bool maps_fpga(uint32_t br) { return (br & 0xFFF00000u) == FPGA_WINDOW; }

// The static pool and its block boundaries.
alignas(8) unsigned char PsHeapBuff[LM_POOL_BYTES];
// Block k runs from entry k to entry k + 1, which is why there is one entry more than the largest
// number of blocks.
uintptr_t pPsElements[LM_POOL_MAX_BLOCKS + 1];
// Number of live blocks, and also the index of the boundary where the next block begins.
uint32_t pPSCurPtrNum = 0;

// Heap tracker.
struct MallocRecord {
  void* p;
  int line;
  char file[101];
};
struct {
  MallocRecord** recs;
  uint16_t count;
} MallocInfo = {nullptr, 0};

// Clock.
uint32_t s_last_clock = 0;
uint32_t s_wrap_ms = 0;

char s_printf_buf[1000];

}  // namespace

bool LM_Phapi::m_initialized = false;
FlashProgAPI* LM_Phapi::m_flashapi_p = nullptr;
BadBlockMgr* LM_Phapi::m_BBMgr_p = nullptr;
QuarnAlgorithm* LM_Phapi::m_QuarnAlg_p = nullptr;
// Run in order of registration at the end of Initialize. The module restart below leaves this
// table alone, so callbacks registered once run again in the next module life.
void (*LM_Phapi::InitializeCallBacks[10])() = {};
int LM_Phapi::nNumInitCB = 0;

LM_Phapi theLM_Phapi;

namespace {
// A new load of the module: the board layer not set up, no host, the clock
// from zero.
const ModuleLife s_lm_phapi_life([] {
  theLM_Phapi = LM_Phapi();
  // Clearing this makes the next LMRegisterAPI call run Initialize again and fetch fresh
  // addresses.
  LM_Phapi::m_initialized = false;
  LM_Phapi::m_flashapi_p = nullptr;
  LM_Phapi::m_BBMgr_p = nullptr;
  LM_Phapi::m_QuarnAlg_p = nullptr;
  s_last_clock = 0;
  s_wrap_ms = 0;
});
}  // namespace

LM_Phapi::LM_Phapi()
    : m_fpga_ws(8),
      m_board_type(0),
      m_dut_ctrl_p(0),
      m_mode_p(0),
      m_osc_p(0),
      m_osc_freq_p(0),
      m_nand_cfg_p(0),
      m_fpga_ver_p(0),
      m_scope_p(0),
      m_single_skt_p(0),
      m_gang_skt_p(0),
      m_cmp_data_p(0),
      m_cmp_mask_p(0),
      m_evtlog_debug(false),
      m_sock_fail() {}

// A null host is ignored. A later host replaces the pointer, but the cached addresses stay as the
// first Initialize left them.
void LM_Phapi::LMRegisterAPI(FlashProgAPI* api) {
  if (api == nullptr) return;
  m_flashapi_p = api;
  if (!m_initialized) theLM_Phapi.Initialize();
}

void LM_Phapi::Initialize() {
  FlashProgAPI* h = m_flashapi_p;
  if (h == nullptr) {
    ExceptionThrow(ERR_ASSERT, __LINE__, LM_FILE, "not intialized");
    return;
  }
  m_dut_ctrl_p = h->RegAddrGet(6);
  m_mode_p = h->RegAddrGet(5);
  m_nand_cfg_p = h->RegAddrGet(26);
  m_fpga_ver_p = h->RegAddrGet(12);
  // This address is derived, not asked for: offset 0x000C in the 64 KB block of the DUT control
  // register. A control address of 0xFA400006 would give 0xFA40000C.
  m_scope_p = (m_dut_ctrl_p & 0xFFFF0000u) | 0x000Cu;
  m_single_skt_p = h->SingleSktBaseAddrGet();
  m_gang_skt_p = h->GangSktBaseAddrGet();
  m_cmp_data_p = h->CompareDataAddrGet();
  m_cmp_mask_p = h->CompareMaskAddrGet();
  m_osc_p = h->RegAddrGet(8);
  m_osc_freq_p = h->RegAddrGet(21);

  const bus::addr_t mc = immr_base();
  // Whichever bank maps the FPGA window tells the board type, and the option register of that bank
  // holds the wait states in bits 4-7. SetFPGAAccessWS relies on the type to pick the same
  // register again.
  if (maps_fpga(bus::read32(mc + MC_BR3))) {
    m_board_type = 1;
    m_fpga_ws = (bus::read32(mc + MC_OR3) >> 4) & 0xF;
  } else if (maps_fpga(bus::read32(mc + MC_BR0))) {
    m_board_type = 2;
    m_fpga_ws = (bus::read32(mc + MC_OR0) >> 4) & 0xF;
  } else {
    m_board_type = 0;
    ExceptionThrow(ERR_BOARD_TYPE, __LINE__, LM_FILE, "unable to determine Controller Board type");
  }

  uint32_t v = 0;
  // If the host does not know this setting, the flag keeps its present value.
  if (h->SFValueGet("Debug Messages in Eventlog", &v)) m_evtlog_debug = v != 0;

  SocketFailStatusClear();
  // Set before the callbacks run, so a callback that uses one of the C wrappers does not enter
  // Initialize a second time.
  m_initialized = true;

  for (int i = 0; i < nNumInitCB; ++i) {
    if (InitializeCallBacks[i] == nullptr) continue;
    ose::dbgprintf("LM_Phapi: InitializeCallBack_%i\n", i);
    InitializeCallBacks[i]();
  }
}

// Passing -1 restores the wait states found by Initialize. That works after other values too,
// because m_fpga_ws is not changed here.
void LM_Phapi::SetFPGAAccessWS(int ws) {
  int value = ws == -1 ? int(m_fpga_ws) : ws;
  if (value < 0 || value > 15) {
    ExceptionThrow(ERR_RANGE, __LINE__, LM_FILE, nullptr);
    return;
  }
  if (m_board_type != 1 && m_board_type != 2) {
    ExceptionThrow(ERR_BOARD_TYPE, __LINE__, LM_FILE, "unknown Controller Board type");
    return;
  }
  const bus::addr_t orAddr = immr_base() + (m_board_type == 1 ? MC_OR3 : MC_OR0);
  uint32_t orv = bus::read32(orAddr);
  // Only bits 4-7 change: with value 3, 0xFFF00884 becomes 0xFFF00834.
  orv = (orv & ~0xF0u) | (uint32_t(value) << 4);
  bus::write32(orAddr, orv);
  if (m_board_type == 1) {
    orv = bus::read32(orAddr);
    if (orv & 0x8000u) {
      bus::write32(orAddr, orv & ~0x8000u);
      ose::dbgprintf("LM_Phapi::SetFPGAAccessWS: patching mem controller setup\n");
    }
  }
}

void LM_Phapi::SetNandLegacyMode(bool on) {
  if (on)
    bus::set16(m_nand_cfg_p, 0x0010);
  else
    bus::clear16(m_nand_cfg_p, 0x0010);
}

// Bits 12-15 of the control register, one per DUT, with DUT 1 in bit 0 of the result.
uint32_t LM_Phapi::ActiveDUTMaskGet() { return (bus::read16(m_dut_ctrl_p) >> 12) & 0xF; }

uint16_t LM_Phapi::FPGAVerGet() { return uint16_t(bus::read32(m_fpga_ver_p) & 0xFFFF); }

void LM_Phapi::EnableHWByteSwap(bool on) {
  if (on)
    bus::set16(m_dut_ctrl_p, 0x0800);
  else
    bus::clear16(m_dut_ctrl_p, 0x0800);
}

// The register bit depends on the byte-swap state as well: it is set when on equals the current
// swap bit and cleared otherwise. The swap is sampled now, so call this again after
// EnableHWByteSwap changes it.
void LM_Phapi::EnableAddressShift(bool on) {
  const bool swap = (bus::read16(m_dut_ctrl_p) & 0x0800) != 0;
  if (on == swap)
    bus::set16(m_nand_cfg_p, 0x0002);
  else
    bus::clear16(m_nand_cfg_p, 0x0002);
}

// Both bits are cleared first, so at most one ends up set; an n other than 0 or 1 leaves both
// clear.
void LM_Phapi::Set32BitAddressShift(int n) {
  bus::clear16(m_nand_cfg_p, 0x0402);
  if (n == 1)
    bus::set16(m_nand_cfg_p, 0x0400);
  else if (n == 0)
    bus::set16(m_nand_cfg_p, 0x0002);
}

// The number, 1 to 4, is written in either mode; the return value tells whether the single-socket
// bit is set.
bool LM_Phapi::ActiveReadDUTGet(uint16_t* n) {
  *n = uint16_t(((bus::read16(m_dut_ctrl_p) >> 8) & 0x3) + 1);
  return (bus::read16(m_mode_p) & 0x0200) != 0;
}

uint32_t LM_Phapi::ActiveSocketMaskGet() {
  const uint32_t m = ActiveDUTMaskGet();
  // Sockets count in the opposite direction to DUTs, so the four bits are mirrored: 0x1 becomes
  // 0x8 and 0x3 becomes 0xC.
  return ((m & 1) << 3) | ((m & 2) << 1) | ((m & 4) >> 1) | ((m & 8) >> 3);
}

bool LM_Phapi::ActiveReadSocketGet(uint16_t* n) {
  const bool r = ActiveReadDUTGet(n);
  *n = uint16_t(5 - *n);
  return r;
}

void LM_Phapi::SetGNGWSBit(bool on) {
  if (on)
    bus::set16(m_mode_p, 0x0080);
  else
    bus::clear16(m_mode_p, 0x0080);
}

// The frequency goes into bits 16-23 before the mode bit is set. Switching off undoes the steps in
// reverse, dropping the mode bit first.
void LM_Phapi::OSC_Control_A31(bool on, OSC_FREQ_E f) {
  if (on) {
    bus::clear32(m_osc_p, 0x80000000u);
    uint32_t fr = bus::read32(m_osc_freq_p);
    fr = (fr & ~0x00FF0000u) | ((uint32_t(f) & 0xFF) << 16);
    bus::write32(m_osc_freq_p, fr);
    bus::set16(m_mode_p, 0x1000);
  } else {
    bus::clear16(m_mode_p, 0x1000);
    bus::set32(m_osc_p, 0x80000000u);
  }
}

// Each mask bit enables one DUT. Clearing 0x0200 leaves single-socket mode, and bits 0-11 of the
// control register are kept.
void LM_Phapi::SetGangSktMode(uint16_t mask) {
  if (mask > 15) {
    ExceptionThrow(ERR_RANGE, __LINE__, LM_FILE, nullptr);
    return;
  }
  bus::clear16(m_mode_p, 0x0200);
  uint16_t v = bus::read16(m_dut_ctrl_p);
  v = uint16_t((v & 0x0FFF) | (mask << 12));
  bus::write16(m_dut_ctrl_p, v);
}

void LM_Phapi::SetSingleSktMode(uint16_t socket) {
  if (socket > 4) {
    ExceptionThrow(ERR_RANGE, __LINE__, LM_FILE, nullptr);
    return;
  }
  bus::set16(m_mode_p, 0x0200);
  uint16_t v = uint16_t(bus::read16(m_dut_ctrl_p) & 0x0CFF);  // keep bits 0-7, 10, 11
  // Socket 3 puts 2 in bits 8-9 and sets bit 14, adding 0x4200, which ActiveReadDUTGet reads back
  // as 3. Socket 0 adds nothing, so no DUT stays enabled.
  if (socket >= 1) v = uint16_t(v | ((socket - 1) << 8) | (1u << (12 + socket - 1)));
  bus::write16(m_dut_ctrl_p, v);
}

void LM_Phapi::ScopePinSet(bool on) {
  if (on)
    bus::set16(m_scope_p, 0x0080);
  else
    bus::clear16(m_scope_p, 0x0080);
}

// A callback added after Initialize waits for the next run of it; one beyond the tenth is dropped
// with a debug message.
void LM_Phapi::InitCallbackSet(void (*cb)()) {
  if (nNumInitCB >= 10) {
    ose::dbgprintf("LM_Phapi::InitCallbackSet: Max exceeded\n");
    return;
  }
  InitializeCallBacks[nNumInitCB++] = cb;
}

// ---- static pool ----

unsigned char* LM_Phapi::PoolStart() { return PsHeapBuff; }
uint32_t LM_Phapi::PoolLiveBlocks() { return pPSCurPtrNum; }
uintptr_t LM_Phapi::PoolBoundary(int k) { return pPsElements[k]; }

// Hands out blocks back to back, each starting where the previous one ended, so the pool works as
// a stack. Returns null if the error report comes back to the caller.
void* LM_Phapi::AlignedBufGet(uint32_t size) {
  const uintptr_t start = reinterpret_cast<uintptr_t>(PsHeapBuff);
  if (pPSCurPtrNum == 0) pPsElements[0] = (start + 3) & ~uintptr_t(3);
  if (pPSCurPtrNum >= uint32_t(LM_POOL_MAX_BLOCKS)) {
    ExceptionThrow(ERR_POOL, __LINE__, LM_FILE, "too many elements allocated");
    return nullptr;
  }
  // An empty request still takes four bytes, so each live block has an address of its own.
  if (size == 0) size = 1;
  const uintptr_t begin = pPsElements[pPSCurPtrNum];
  // Rounds the end up to a multiple of 4: a 10-byte block at offset 0 ends at 12.
  const uintptr_t end = (begin + size + 3) & ~uintptr_t(3);
  // The second test catches a size so large that the sum wraps round to a low address.
  if (end > start + LM_POOL_BYTES || end < begin) {
    char msg[64];
    std::snprintf(msg, sizeof msg, "unable to alloc %d bytes", int(size));
    ExceptionThrow(ERR_POOL, __LINE__, LM_FILE, msg);
    return nullptr;
  }
  pPsElements[pPSCurPtrNum + 1] = end;
  ++pPSCurPtrNum;
  return reinterpret_cast<void*>(begin);
}

// The pointer is not looked at: the newest block is the one released, so blocks must go back in
// reverse order of allocation. On an empty pool nothing happens.
void LM_Phapi::AlignedBufFree(void*) {
  if (pPSCurPtrNum > 0) --pPSCurPtrNum;
}

// ---- errors ----

void LM_Phapi::ExceptionThrow(uint32_t code, uint16_t line, const char* file, const char* msg) {
  if (m_flashapi_p != nullptr) m_flashapi_p->ExceptionThrow(code, line, file, msg);
  if (msg != nullptr)
    ose::dbgprintf("Error at %s line %d: %s\n", file, int(line), msg);
  else
    ose::dbgprintf("Error at %s line %d\n", file, int(line));
}

// Without a host Initialize is skipped, since it would only report its own error ahead of this
// one.
void ExcErrorMsg(int code, int line, const char* file, const char* msg) {
  if (!LM_Phapi::m_initialized && LM_Phapi::m_flashapi_p != nullptr) theLM_Phapi.Initialize();
  LM_Phapi::ExceptionThrow(uint32_t(code), uint16_t(line), file, msg);
}

// ---- socket-fail records ----

void LM_Phapi::SocketFailStatusSet(AlgorithmTypes::DEV_OP_E op, uint8_t dutMask, uint64_t address) {
  // Mask bits above the fourth are ignored, and a new failure overwrites the earlier record of
  // that DUT.
  for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
    if (!(dutMask & (1u << d))) continue;
    m_sock_fail[d].op = op;
    m_sock_fail[d].addr_hi = uint32_t(address >> 32);
    m_sock_fail[d].addr_lo = uint32_t(address);
  }
}

// With an index out of range, op and address are left as the caller had them.
void LM_Phapi::SocketFailStatusGet(int dut, AlgorithmTypes::DEV_OP_E& op, uint64_t& address) {
  if (dut < 0) {
    ExceptionThrow(ERR_ASSERT, __LINE__, LM_FILE, "assert failed: nDUT>=0");
    return;
  }
  if (dut >= MAX_SOCKET_NUM) {
    ExceptionThrow(ERR_ASSERT, __LINE__, LM_FILE, "assert failed: nDUT<MAX_SOCKET_NUM");
    return;
  }
  op = m_sock_fail[dut].op;
  address = (uint64_t(m_sock_fail[dut].addr_hi) << 32) | m_sock_fail[dut].addr_lo;
}

void LM_Phapi::SocketFailStatusClear() {
  for (auto& r : m_sock_fail) {
    r.op = AlgorithmTypes::DEV_OP_NONE;
    r.reserved = 0;
    r.addr_hi = 0;
    r.addr_lo = 0;
  }
}

// ---- clock ----

uint32_t LM_Phapi::ClockMS() {
  const uint32_t now = ose::clock();
  // The microsecond clock wraps after 2^32 us, about 71.6 minutes, which is 4294967 whole
  // milliseconds. A reading lower than the last one counts as one wrap, so this must be called at
  // least once per period. If the clock goes from 4294967000 to 5000, the result is 5 + 4294967 =
  // 4294972.
  if (now < s_last_clock) s_wrap_ms += 4294967u;
  s_last_clock = now;
  return now / 1000 + s_wrap_ms;
}

// ---- C wrappers ----

namespace {
void ensure_init() {
  if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
}
}  // namespace

uint32_t ActiveDUTMaskGet() {
  ensure_init();
  return theLM_Phapi.ActiveDUTMaskGet();
}
uint32_t ActiveSocketMaskGet() {
  ensure_init();
  return theLM_Phapi.ActiveSocketMaskGet();
}
void ScopePinSet(bool on) {
  ensure_init();
  theLM_Phapi.ScopePinSet(on);
}
bus::addr_t SingleSktBaseAddrGet() {
  ensure_init();
  return theLM_Phapi.SingleSktBaseAddrGet();
}
bus::addr_t GangSktBaseAddrGet() {
  ensure_init();
  return theLM_Phapi.GangSktBaseAddrGet();
}
int SysEvtChk() {
  ensure_init();
  return LM_Phapi::m_flashapi_p->SysEvtChk();
}

// ---- event log ----

namespace {
void post_chunks(const char* piece) {
  size_t n = std::strlen(piece);
  char chunk[86];
  while (n > 0) {
    // Text of 200 characters goes out as 85, 85 and 30; the 86th byte of the buffer is for the
    // terminator.
    size_t k = n > 85 ? 85 : n;
    std::memcpy(chunk, piece, k);
    chunk[k] = 0;
    LM_Phapi::m_flashapi_p->EvtLogPost(chunk);
    piece += k;
    n -= k;
  }
}
}  // namespace

// Splits the text at line breaks and posts each line in chunks. It works on a copy because breaks
// are overwritten with zeros. Null text, a missing host or a failed allocation drops the message
// without a report.
void Post2EvtLog(const char* text) {
  if (text == nullptr) return;
  if (!LM_Phapi::m_initialized && LM_Phapi::m_flashapi_p != nullptr) theLM_Phapi.Initialize();
  if (LM_Phapi::m_flashapi_p == nullptr) return;
  const size_t len = std::strlen(text);
  char* copy = static_cast<char*>(std::malloc(len + 1));
  if (copy == nullptr) return;
  std::memcpy(copy, text, len + 1);
  char* cur = copy;
  char* const end = copy + len;
  while (cur < end) {
    char* brk = std::strchr(cur, '\n');
    if (brk == nullptr) brk = std::strchr(cur, '\r');
    if (brk == nullptr) {
      post_chunks(cur);
      break;
    }
    // A whole run of breaks is zeroed at once, so blank lines are not posted: "a\n\nb" gives "a"
    // and "b".
    char* next = brk;
    while (next < end && (*next == '\n' || *next == '\r')) *next++ = 0;
    if (*cur) post_chunks(cur);
    cur = next;
  }
  std::free(copy);
}

// Output is cut to 999 characters. It reaches the event log only after Initialize has found the
// host's debug setting on; otherwise it goes to the debug output.
void fc_printf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(s_printf_buf, sizeof s_printf_buf, format, ap);
  va_end(ap);
  if (LM_Phapi::m_initialized && theLM_Phapi.m_evtlog_debug)
    Post2EvtLog(s_printf_buf);
  else
    ose::dbgwrite(s_printf_buf, std::strlen(s_printf_buf));
}

// ---- heap tracker ----

void AddMallocInfo(void* p, int line, const char* file) {
  // If either allocation here fails, p simply goes untracked and the existing list stays intact.
  auto* rec = static_cast<MallocRecord*>(std::malloc(sizeof(MallocRecord)));
  if (rec == nullptr) return;
  rec->p = p;
  rec->line = line;
  std::strncpy(rec->file, file ? file : "", 100);
  // strncpy adds no terminator when the name has 100 characters or more.
  rec->file[100] = 0;
  auto** arr = static_cast<MallocRecord**>(std::malloc(sizeof(MallocRecord*) * (MallocInfo.count + 1u)));
  if (arr == nullptr) {
    std::free(rec);
    return;
  }
  for (uint16_t i = 0; i < MallocInfo.count; ++i) arr[i] = MallocInfo.recs[i];
  arr[MallocInfo.count] = rec;
  // The old array is released only after its pointers have been copied to the new one.
  std::free(MallocInfo.recs);
  MallocInfo.recs = arr;
  ++MallocInfo.count;
}

// Removes the first record for p and closes the gap, keeping the order; an unknown p changes
// nothing. The array keeps its size until the next AddMallocInfo replaces it.
void RemoveMallocInfo(void* p) {
  for (uint16_t i = 0; i < MallocInfo.count; ++i) {
    if (MallocInfo.recs[i]->p != p) continue;
    MallocRecord* rec = MallocInfo.recs[i];
    for (uint16_t j = i; j + 1 < MallocInfo.count; ++j) MallocInfo.recs[j] = MallocInfo.recs[j + 1];
    --MallocInfo.count;
    std::free(rec);
    return;
  }
}

void DumpMallocInfo() {
  ose::dbgprintf("DumpMallocInfo:\n");
  for (uint16_t i = 0; i < MallocInfo.count; ++i)
    ose::dbgprintf("MALLOC: p=0x%X, %s line %d\n",
                   unsigned(reinterpret_cast<uintptr_t>(MallocInfo.recs[i]->p)), MallocInfo.recs[i]->file,
                   MallocInfo.recs[i]->line);
}

namespace {
// Frees the tracker's own records at program end, not the blocks they describe. The fields are
// reset so that a call made later during shutdown finds an empty list.
struct MallocInfoCleanup {
  ~MallocInfoCleanup() {
    for (uint16_t i = 0; i < MallocInfo.count; ++i) std::free(MallocInfo.recs[i]);
    std::free(MallocInfo.recs);
    MallocInfo.recs = nullptr;
    MallocInfo.count = 0;
  }
} s_malloc_cleanup;
}  // namespace
