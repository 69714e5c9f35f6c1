// The module's view of the controller board: register addresses from the
// host, board type and FPGA wait states, DUT/socket services, the static
// object pool, error reporting, event-log posting, socket-fail records, a
// heap tracker and a millisecond clock.
#pragma once
#include <cstddef>
#include <cstdint>

#include "algorithm/AlgorithmTypes.h"
#include "platform/Bus.h"

class FlashProgAPI;
class BadBlockMgr;
class QuarnAlgorithm;

// Error codes reported through the host's ExceptionThrow.
enum LM_ERROR_E : uint32_t {
  ERR_POOL = 31,
  ERR_ASSERT = 32,
  ERR_NOT_SUPPORTED = 33,
  ERR_BOARD_TYPE = 37,
  ERR_RANGE = 39,
  ERR_INDEX = 40,
  ERR_USER_DATA = 41,
  ERR_WORKSPACE = 545,
  ERR_ALGORITHM = 552,
  ERR_CONFIG = 553,
  ERR_MS_SEEK = 689,
};

constexpr int MAX_SOCKET_NUM = 4;

// The static pool: 14336 bytes on the 32-bit controller; the same objects
// are larger with wider pointers, so the pool grows with them.
constexpr size_t LM_POOL_BYTES = 14336 * sizeof(void*) / 4;
constexpr int LM_POOL_MAX_BLOCKS = 14;

enum OSC_FREQ_E : uint32_t { OSC_FREQ_DEFAULT = 0 };

struct SocketFailRecord {
  AlgorithmTypes::DEV_OP_E op;
  uint32_t reserved;
  uint32_t addr_hi;
  uint32_t addr_lo;
};

class LM_Phapi {
 public:
  LM_Phapi();

  // Registers the host and initialises the layer on the first registration.
  static void LMRegisterAPI(FlashProgAPI* api);
  void Initialize();

  void SetFPGAAccessWS(int ws);
  void SetNandLegacyMode(bool on);
  uint32_t ActiveDUTMaskGet();
  uint16_t FPGAVerGet();
  void EnableHWByteSwap(bool on);
  void EnableAddressShift(bool on);
  void Set32BitAddressShift(int n);
  bool ActiveReadDUTGet(uint16_t* n);
  uint32_t ActiveSocketMaskGet();
  bool ActiveReadSocketGet(uint16_t* n);
  void SetGNGWSBit(bool on);
  void OSC_Control_A31(bool on, OSC_FREQ_E f);
  void SetGangSktMode(uint16_t mask);
  void SetSingleSktMode(uint16_t socket);
  void ScopePinSet(bool on);
  bus::addr_t SingleSktBaseAddrGet() const { return m_single_skt_p; }
  bus::addr_t GangSktBaseAddrGet() const { return m_gang_skt_p; }
  static void InitCallbackSet(void (*cb)());

  // Static pool.
  static void* AlignedBufGet(uint32_t size);
  static void AlignedBufFree(void* p);

  // Error reporting: with a host, forwarded (does not return); without one,
  // written to the debug output.
  static void ExceptionThrow(uint32_t code, uint16_t line, const char* file, const char* msg);

  // Socket-fail records, one per DUT.
  void SocketFailStatusSet(AlgorithmTypes::DEV_OP_E op, uint8_t dutMask, uint64_t address);
  void SocketFailStatusGet(int dut, AlgorithmTypes::DEV_OP_E& op, uint64_t& address);
  void SocketFailStatusClear();

  static uint32_t ClockMS();

  // Statics shared by the module.
  static bool m_initialized;
  static FlashProgAPI* m_flashapi_p;
  static BadBlockMgr* m_BBMgr_p;
  static QuarnAlgorithm* m_QuarnAlg_p;

  // Board layer state, in order.
  uint32_t m_fpga_ws;
  uint32_t m_board_type;
  bus::addr_t m_dut_ctrl_p;
  bus::addr_t m_mode_p;
  bus::addr_t m_osc_p;
  bus::addr_t m_osc_freq_p;
  bus::addr_t m_nand_cfg_p;
  bus::addr_t m_fpga_ver_p;
  bus::addr_t m_scope_p;
  bus::addr_t m_single_skt_p;
  bus::addr_t m_gang_skt_p;
  bus::addr_t m_cmp_data_p;
  bus::addr_t m_cmp_mask_p;
  bool m_evtlog_debug;
  SocketFailRecord m_sock_fail[MAX_SOCKET_NUM];

  // Pool bookkeeping (exposed for tests of the pool rules).
  static unsigned char* PoolStart();
  static uint32_t PoolLiveBlocks();
  static uintptr_t PoolBoundary(int k);

 private:
  static void (*InitializeCallBacks[10])();
  static int nNumInitCB;
};

extern LM_Phapi theLM_Phapi;

// C wrappers: each initialises the layer first when needed.
uint32_t ActiveDUTMaskGet();
uint32_t ActiveSocketMaskGet();
void ScopePinSet(bool on);
bus::addr_t SingleSktBaseAddrGet();
bus::addr_t GangSktBaseAddrGet();
int SysEvtChk();
void ExcErrorMsg(int code, int line, const char* file, const char* msg);
void Post2EvtLog(const char* text);
void fc_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void AddMallocInfo(void* p, int line, const char* file);
void RemoveMallocInfo(void* p);
void DumpMallocInfo();

// The name of a source file without its folders, as errors report it.
constexpr const char* lm_basename(const char* path) {
  const char* base = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/') base = p + 1;
  return base;
}
#define LM_FILE (lm_basename(__FILE__))
// The caller's source line and file name, the two arguments an error report
// takes: Fail(ERR_CONFIG, LM_HERE, "message").
#define LM_HERE __LINE__, LM_FILE

// Assertion in the module's style: error 32 "assert failed: <cond>".
#define LM_ASSERT(cond)                                                               \
  do {                                                                                \
    if (!(cond)) ExcErrorMsg(ERR_ASSERT, __LINE__, LM_FILE, "assert failed: " #cond); \
  } while (0)
