// The simulated programmer firmware's host object: it holds one job (special
// features, the image, block-enable lists, socket states) and records what
// the module asks of it.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "algorithm/FlashProgAPI.h"

namespace sim {

// An error the module reported through ExceptionThrow.
struct HostException : std::runtime_error {
  HostException(uint32_t code, uint16_t line, std::string file, std::string msg);
  uint32_t code;
  uint16_t line;
  std::string file;
  std::string msg;
};

struct SocketFailure {
  AlgorithmTypes::DEV_OP_E op;
  uint8_t mask;
  uint32_t address;
  uint32_t value;
};

class SimHost : public FlashProgAPI {
 public:
  SimHost();
  ~SimHost() override;

  // ---- the job ----
  std::map<std::string, uint32_t> features;
  std::map<std::string, std::string> string_features;
  std::vector<uint8_t> image;
  // When set, ImageBufGet reads the image through this instead of `image`
  // (the job runner streams large images from their file): copies up to len
  // bytes from the image offset into dst and returns the number copied.
  std::function<uint32_t(uint64_t offset, uint8_t* dst, uint32_t len)> image_reader;
  // The size of the image `image_reader` serves (0: found by asking it).
  uint64_t image_reader_size = 0;
  std::map<uint32_t, std::string> dev_parm_strings;  // DevParmStrGet(index)
  std::map<uint32_t, bool> option_flags;
  int current_op = 0;
  int job_type = 1;
  uint32_t workspace_size = 2 * 1024 * 1024;

  // Block-enable lists (0 erase, 1 program): blocks not listed are enabled.
  // Edits from BlockEnableSet wait in `pending` until BlockEnableCommit;
  // BlockEnableGet answers with them applied.
  std::set<uint32_t> disabled[2];
  std::map<uint32_t, bool> pending[2];
  int commits = 0;

  // ---- what the module did ----
  // The special features the module asked for, by name, and through which
  // call: SFValueGet (a number) or SFStringGet (a string).
  struct FeatureRead {
    bool as_number = false;
    bool as_string = false;
  };
  std::map<std::string, FeatureRead> feature_reads;
  // Called on every BlockEnableGet with the list, the block and the answer.
  std::function<void(uint32_t list, uint32_t block, bool enabled)> on_block_enable_get;
  std::vector<std::string> event_log;
  std::vector<SocketFailure> failures;
  // Requests the host refuses: a register index it does not have
  // (RegAddrGet answers 0), a socket state other than 1 (on) or 4 (off).
  struct Refusals {
    uint32_t register_indices = 0;
    uint32_t socket_states = 0;
    uint32_t total() const { return register_indices + socket_states; }
  } refused;
  std::vector<std::pair<std::string, uint32_t>> supplies;  // "VCC"/"VPP"/"VIH", level
  std::vector<std::pair<uint32_t, uint32_t>> pins;         // pin, level
  bool bb_scan_done = true;
  int bb_scan_starts = 0;
  bool devices_ready = false;
  int skt_mode = 1;
  // The socket (1..4) the single-socket data port reads while the module
  // asks for single-socket mode (SktModeSet(2)); 0: the first active socket.
  int read_socket = 0;
  uint32_t access_timing = 0;
  uint16_t vcc = 0, vpp = 0, vih = 0;
  bool pin_level(uint32_t pin) const;  // last level set on the pin (0 when never)
  // Pin and supply changes so far: a reader that cached their levels
  // re-reads them when this moves.
  uint64_t state_changes() const { return m_pin_changes; }

  // ---- policies ----
  // Answer to SocketFailNotify; default: take the failed sockets out of the
  // job and answer true while a socket of the job has not failed (sockets the
  // module switched off for a step still count; a failed socket is not
  // switched on again).
  std::function<bool(const SocketFailure&)> fail_policy;
  // SysEvtChk answers nonzero from this call on (0 = never).
  uint32_t abort_after_polls = 0;
  uint32_t polls = 0;
  // MemAlloc fails on the n-th call from now (1 = the next one; 0 = never).
  uint32_t fail_alloc_at = 0;

  // ---- memory accounting ----
  uint32_t alloc_calls = 0;
  size_t live_allocations() const { return m_allocs.size(); }
  size_t live_bytes() const;

  // ---- socket state: socket 1..4 = DUT 4 - socket ----
  int socket_state[5] = {0, 1, 1, 1, 1};
  uint8_t job_duts = 0xF;   // the sockets the job started with (DUT mask)
  uint8_t failed_duts = 0;  // the sockets taken out of the job
  // Sets the active DUT mask in the FPGA's DUT-control register as well.
  void set_active_duts(uint8_t mask);

  // ---- FlashProgAPI ----
  void VccSet(uint16_t level, bool apply) override;
  void VppSet(uint16_t level, bool apply) override;
  void VihSet(uint16_t level, bool apply) override;
  void PinSet(uint32_t pin, uint32_t level, uint32_t a, uint32_t b) override;
  int SysEvtChk() override;
  void PinModeSet(uint32_t pin, uint32_t mode, bool flag) override;
  void DelayUS(uint32_t us) override;
  void DelayMS(uint32_t ms) override;
  uint32_t BaseAddrGet() override;
  uint32_t GangSktBaseAddrGet() override;
  uint32_t CompareDataAddrGet() override;
  uint32_t CompareMaskAddrGet() override;
  const char* DevParmStrGet(uint32_t index) override;
  bool OptionFlagGet(uint32_t flag) override;
  uint32_t SingleSktBaseAddrGet() override;
  void PinConfigInit(uint32_t n) override;
  bool SocketFailNotify(AlgorithmTypes::DEV_OP_E op, uint8_t dutMask, uint32_t address,
                        uint32_t value) override;
  bool BlockEnableGet(uint32_t list, uint32_t block) override;
  void BlockEnableSet(uint32_t list, uint32_t block, bool enable) override;
  void AccessTimingSet(uint32_t timing) override;
  void* MemAlloc(uint32_t bytes) override;
  void MemFree(void* p) override;
  bool SFValueGet(const char* name, uint32_t* value) override;
  bool SFStringGet(const char* name, char** value) override;
  void EvtLogPost(const char* text) override;
  bool IsPinAvailable(uint32_t pin) override;
  [[noreturn]] void ExceptionThrow(uint32_t code, uint16_t line, const char* file, const char* msg) override;
  void SocketStateSet(int state, int socket) override;
  int* CurrentOpGet() override;
  int SocketStateGet(int socket) override;
  uint32_t WorkSpaceGet(void** p) override;
  uint32_t ImageBufGet(uint32_t offset, uint8_t** buffer, uint32_t length) override;
  void SktModeSet(int mode) override;
  uint32_t RegAddrGet(uint32_t index) override;
  void BBScanStateSet(bool done) override;
  void DeviceReadySet(bool ready) override;
  void BlockEnableCommit() override;
  int JobTypeGet() override;
  bool MassStorageCtrl(int cmd, uint64_t* a, uint64_t* b, uint64_t* c) override;

  // ---- the image stream from mass storage ----
  // The image (through `image_reader`, else `image`; bytes past its end read
  // as 0xFF) is streamed to the page-buffer FPGA's loader.  The contract:
  //  * The stream is positioned at `ms_position`.  Whenever it is
  //    positioned, the host preloads the first MS_PRELOAD bytes from there
  //    into the loader's page RAM, at address 0, or at MS_PRELOAD when the
  //    loader's current-buffer bit is set; the loader's next 512-byte unit
  //    then comes from ms_position + MS_PRELOAD (`ms_fetch`).  Before the
  //    first window the stream is at offset 0 and is preloaded on the
  //    first query.
  //  * MassStorageCtrl(1, a, b, c) query: *a = 1 while the stream is
  //    available (`ms_available`), *b = ms_position, *c = the image size.
  //  * MassStorageCtrl(3, a, b, c) seek: positions the stream at *b (and
  //    preloads); false (nothing changes) for an offset past the image or
  //    while `ms_seek_fails` is set.  Counted in `ms_seeks`.
  //  * MassStorageCtrl(2, a, b, c) end of a window: *b = the stream offset
  //    the window's loads reached, not counting the preload (the window's
  //    offset plus its loaded units), *c = the loaded bytes.  The stream
  //    continues after the window: it is positioned at *b + MS_PRELOAD,
  //    the window's end (and preloaded for the next window).  A report
  //    that does not match what the loader fetched is counted in
  //    `ms_report_mismatches`; every report is kept in `ms_window_ends`.
  //  * The loader's length registers written while the module copies pages
  //    out of the page RAM ("Calc CRC") are only recorded by the FPGA; the
  //    host computes nothing from them.
  static constexpr uint32_t MS_PRELOAD = 8192;
  uint64_t ms_position = 0;
  uint64_t ms_fetch = 0;
  bool ms_preloaded = false;
  bool ms_available = true;
  bool ms_seek_fails = false;
  int ms_seeks = 0;
  int ms_report_mismatches = 0;
  struct WindowEnd {
    uint64_t reached, loaded;
  };
  std::vector<WindowEnd> ms_window_ends;
  uint64_t image_size() const;
  // Copies len stream bytes from offset into dst.
  void StreamRead(uint64_t offset, uint8_t* dst, uint32_t len) const;
  // Set by the FPGA: writes len bytes to the loader page RAM at addr (the
  // loader's current buffer decides the preload address).
  std::function<void(const uint8_t* data, uint32_t len)> ms_preload_sink;
  // Positions the stream at offset and preloads it.
  void StreamPosition(uint64_t offset);

  uint8_t active_dut_mask() const;

 private:
  std::map<void*, uint32_t> m_allocs;
  static constexpr uint32_t kPinSlots = 512;
  uint8_t m_pin_now[kPinSlots] = {};
  std::map<uint32_t, uint32_t> m_pin_far;
  uint64_t m_pin_changes = 0;
  std::vector<uint8_t> m_workspace;
  std::string m_parm;
};

}  // namespace sim
