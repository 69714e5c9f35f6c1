// Runs a job on the simulated programmer as the programmer's firmware does:
// load the module through the signal handshake, Initialize, PowerUp, the
// job's operations, PowerDown and signal 4.
#pragma once
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "sim/SimProgrammer.h"
#include "tools/nandjob/Job.h"

namespace nandjob {

struct FailureRecord {
  std::string operation;
  uint32_t address = 0;
  uint32_t value = 0;
  // Why the socket failed: the event-log line the module gave for it, a
  // time-out when the device stayed busy, else the operation (and address).
  std::string reason;
  // The address names a block and page of the device (a failure of the
  // running operation's own kind, or a time-out); a scheme's report carries
  // other values there.
  bool has_address = false;
  bool from_log = false;   // the reason is a line the module posted
  bool timed_out = false;  // the device stayed busy
};

struct SocketResult {
  int socket = 0;  // 1..4 as the operator sees it
  bool present = true;
  bool failed = false;
  std::vector<uint32_t> bad_blocks;  // what the power-up scan found
  std::vector<FailureRecord> failures;
  // The failure that tells why it failed: the first one the module posted a
  // line for, else the first one (null when it did not fail).
  const FailureRecord* reason() const;
};

struct OperationResult {
  std::string name;
  bool ran = true;  // false: an earlier operation ended the job
  int result = 0;
  std::string error;     // the error that ended it (a module error): no result
  double device_ms = 0;  // simulated device time
  double wall_ms = 0;
  // Program, verify and read: the image blocks the module went through
  // (asked the program list for and found enabled), of `image_blocks`.
  bool counts_blocks = false;
  uint32_t image_blocks = 0;
  uint32_t blocks_done = 0;
  // Image blocks holding data (not wholly erased) that it left out.
  uint32_t data_blocks_left_out = 0;
  // Per socket (index 0 = socket 1), for the sockets in the job when it
  // started (`socket_counted`): the image blocks of the walk that reached
  // that socket's device (programmed, verified, or read), an erased block
  // that needed nothing counting as reached.
  bool socket_counted[4] = {false, false, false, false};
  uint32_t socket_blocks[4] = {0, 0, 0, 0};
  // Read: the socket it returned and the file holding it ("" when none was
  // kept).
  int read_socket = 0;
  std::string output;
};

struct RunResult {
  std::vector<OperationResult> operations;
  SocketResult sockets[4];
  std::vector<std::string> event_log;
  std::vector<std::string> warnings;  // printed, reported; see exit_code
  bool ran = false;                   // the job ran to its end
  bool started = false;               // the devices were powered up
  bool data_left_out = false;         // an operation that passed left image data out
  std::string error;                  // why it could not run
  std::vector<std::string> outputs;   // files written whole
  int read_socket = 0;                // the socket the last read returned (0: none)
  double wall_s = 0;
  double device_s = 0;
  uint64_t image_bytes = 0;  // the image as the module sees it, padding included
  uint32_t image_blocks = 0;
  int exit_code() const;
  // Every operation of the job ran and passed and the job ran to its end:
  // the only way a socket that did not fail passes.
  bool complete() const;
};

// Name of an operation result code ("ok", "program fail", ...).
const char* ResultName(int result);

struct RunOptions {
  std::string out_dir;    // empty: write nothing
  bool progress = false;  // progress bar on progress_out
  std::FILE* progress_out = stderr;
  double progress_interval_ms = 250;  // least time between two redraws
  bool dump_all = false;
  // The sockets' chips, when not this build's device (tests that load a
  // device definition of another geometry into the module).
  std::optional<sim::NandGeometry> chip_geometry;
};

class Runner {
 public:
  Runner(const Job& job, const RunOptions& opt);
  ~Runner();
  RunResult Run();
  sim::SimProgrammer& programmer() { return *m_prog; }

 private:
  struct PendingFailure {
    size_t failure_index;   // into the host's failures
    uint64_t at_us;         // simulated time of the report
    bool busy[4];           // per DUT: the device was busy at the report
    std::string reason[4];  // per DUT: the line the module posted for it
    bool own_kind;          // a failure of the running operation's own kind
    std::string step;       // "power-up", the operation, "power-down"
  };
  struct SettledFailure {
    std::string reason[4];  // per DUT
    bool from_log[4];
    bool timed_out[4];
    bool has_address;
  };
  // A read's output file.
  struct ReadOutput {
    std::string name;  // read.bin, read2.bin, ...
    std::string path;
    std::FILE* out = nullptr;
    std::string error;
  };

  void PrepareOutputs();
  void SetUpSockets();
  void SetUpHost();
  void LoadInitial(int s, sim::SimNand& chip);
  bool OnSocketFailure(const sim::SocketFailure& f);
  void SettleFailures();
  std::string StopReason() const;
  void OnBlockEnableGet(uint32_t list, uint32_t block, bool enabled);
  uint32_t LandCount(int dut) const;
  void LandNote();
  void CheckLanding(OperationResult& res);
  int RunOperation(const std::string& op, OperationResult& res);
  int RunWindows(const std::string& op, OperationResult& res);
  bool ReadSocketUsable(RunResult& r, OperationResult& res);
  void CheckFeatureTypes();
  // Run's steps.
  template <class Step>
  void Guarded(RunResult& r, bool name_feature_type, Step&& step);
  void LoadModule(RunResult& r);
  void RunModule(RunResult& r);
  void InitializeModule(RunResult& r);
  bool PowerUpDevices(RunResult& r);
  bool RunJobOperation(RunResult& r, size_t i, bool ended);
  void EndedBy(RunResult& r, OperationResult& res, const std::string& error, double w0, uint64_t d0);
  void PowerDownDevices();
  void WarnLandingGaps(RunResult& r);
  void UnloadModule(RunResult& r);
  void CheckFeatures(RunResult& r);
  void CollectResults(RunResult& r);
  void ScanResults();
  void WriteOutputs(RunResult& r);
  void Progress(bool final);
  uint32_t ReadImage(uint64_t offset, uint8_t* dst, uint32_t len);
  // The block the job names with "ChipID-Sector" while "ChipID-Programming"
  // is nonzero: the host hands it over in a window of its first page.
  static constexpr uint32_t kNoChipIdBlock = 0xFFFFFFFFu;
  uint32_t ChipIdBlock() const;

  Job m_job;
  RunOptions m_opt;
  sim::SimProgrammer* m_prog;
  class QuarnAlgorithm* m_alg = nullptr;
  std::FILE* m_image = nullptr;
  uint64_t m_file_size = 0;   // the image file's bytes
  uint64_t m_image_size = 0;  // with the padding
  uint32_t m_image_blocks = 0;
  // Image file bytes read ahead (ReadImage).
  static constexpr uint32_t kImageChunk = 1u << 20;
  std::vector<uint8_t> m_buf;
  uint64_t m_buf_offset = 0;
  size_t m_buf_len = 0;
  uint32_t m_block_bytes = 0;
  uint32_t m_page_bytes = 0;
  uint32_t m_pages = 0;
  uint32_t m_dev_blocks = 0;
  bool m_out_ready = false;         // the output folder is there and writable
  std::vector<ReadOutput> m_reads;  // one per read of the job, in order
  size_t m_reads_run = 0;           // the reads that ran so far
  std::vector<uint32_t> m_scan_bad[4];
  std::vector<uint8_t> m_block_has_data;  // per image block; empty until read
  bool m_data_known = false;

  // The running step ("power-up", "power-down"; empty between them) and
  // operation.
  std::string m_step;
  std::string m_op;
  std::vector<uint8_t> m_walked;  // per image block: went through
  uint32_t m_walked_count = 0;
  // Where the walk's image blocks land, per socket (index 0 = socket 1):
  // the block being walked (-1: none) and each DUT's page programs (or
  // reads) when it began.
  int64_t m_land_block = -1;
  uint32_t m_land_base[4] = {0, 0, 0, 0};
  std::vector<uint8_t> m_landed[4];
  // Per socket: image blocks holding data a gap lists already.
  std::vector<uint8_t> m_missing_named[4];
  // Image blocks holding data an operation that passed left off one socket.
  struct LandingGap {
    std::string op;
    int socket;
    std::vector<uint32_t> blocks;
    uint32_t reached;  // the walk's blocks that reached the socket
    uint32_t image_blocks;
  };
  std::vector<LandingGap> m_gaps;
  uint32_t m_progress_total = 0;
  uint32_t m_progress_done = 0;
  double m_op_start_ms = 0;
  double m_last_draw_ms = 0;

  // The host's answers to socket failures.
  bool m_stopped = false;  // an answer ended the running operation
  std::vector<PendingFailure> m_pending;
  std::vector<SettledFailure> m_settled;  // per host failure, once settled
  size_t m_log_mark = 0;                  // event-log lines before this one are accounted for
  std::vector<std::string> m_feature_errors;
};

// Text of a module error for the operator.
std::string DescribeError(const sim::HostException& e);

// Levenshtein distance between two names, ignoring case.
size_t NameDistance(const std::string& a, const std::string& b);

}  // namespace nandjob
