// Runs a job on the simulated programmer as the programmer's firmware does:
// load the module through the signal handshake, Initialize, PowerUp, the
// job's operations, PowerDown and signal 4.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "sim/SimProgrammer.h"
#include "tools/nandjob/Job.h"

namespace nandjob {

struct FailureRecord {
  std::string operation;
  uint32_t address = 0;
  uint32_t value = 0;
};

struct SocketResult {
  int socket = 0;  // 1..4 as the operator sees it
  bool present = true;
  bool failed = false;
  std::vector<uint32_t> bad_blocks;
  std::vector<FailureRecord> failures;
};

struct OperationResult {
  std::string name;
  int result = 0;
  double device_ms = 0;  // simulated device time
  double wall_ms = 0;
};

struct RunResult {
  std::vector<OperationResult> operations;
  SocketResult sockets[4];
  std::vector<std::string> event_log;
  bool ran = false;          // the job ran to its end
  std::string error;         // why it could not run
  double wall_s = 0;
  double device_s = 0;
  uint64_t image_bytes = 0;
  uint32_t image_blocks = 0;
  int exit_code() const;
};

struct RunOptions {
  std::string out_dir;   // empty: write nothing
  bool progress = false; // progress line on stderr
  bool dump_all = false;
};

class Runner {
 public:
  Runner(const Job& job, const RunOptions& opt);
  ~Runner();
  RunResult Run();
  sim::SimProgrammer& programmer() { return *m_prog; }

 private:
  void SetUpSockets();
  void SetUpHost();
  int RunOperation(const std::string& op);
  int RunWindows(const std::string& op);
  void CollectResults(RunResult& r);
  void ScanResults();
  void WriteOutputs(const RunResult& r);
  uint32_t ReadImage(uint64_t offset, uint8_t* dst, uint32_t len);

  Job m_job;
  RunOptions m_opt;
  sim::SimProgrammer* m_prog;
  class QuarnAlgorithm* m_alg = nullptr;
  std::FILE* m_image = nullptr;
  uint64_t m_image_size = 0;
  // Image bytes read ahead (ReadImage).
  static constexpr uint32_t kImageChunk = 1u << 20;
  std::vector<uint8_t> m_buf;
  uint64_t m_buf_offset = 0;
  size_t m_buf_len = 0;
  uint32_t m_block_bytes = 0;
  uint32_t m_page_bytes = 0;
  uint32_t m_pages = 0;
  uint32_t m_dev_blocks = 0;
  std::FILE* m_read_out = nullptr;
  std::vector<uint32_t> m_scan_bad[4];
};

// Text of a module error for the operator.
std::string DescribeError(const sim::HostException& e);

}  // namespace nandjob
