// Whole-device job benchmark: four sockets, an image that fills the device,
// blank check, program, verify and read back, on each FPGA path.  Each path
// runs in a child process of its own, so that its peak memory is its own.
// Reports per path and operation the wall time, the simulated device time,
// their ratio, the bus accesses of the whole job and the peak resident
// memory (also as a multiple of the image).
//
//   job_bench [blocks] [standard|accelerated|pagebuffer ...] [--ops blankcheck,program,...]
//             [--in-process]   (no child processes: for profilers; peak memory is then cumulative)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "sim/SimBoard.h"
#include "tools/nandjob/Job.h"
#include "tools/nandjob/Runner.h"

namespace {

constexpr int kMaxOps = 8;

// What a child reports to the parent through a pipe (plain values only).
struct PathFigures {
  int ok = 0;
  int ops = 0;
  char op_name[kMaxOps][16] = {};
  double op_wall_s[kMaxOps] = {};
  double op_device_s[kMaxOps] = {};
  double wall_s = 0, device_s = 0;
  uint64_t accesses = 0;
  long peak_kib = 0;
  char error[200] = {};
};

long PeakRssKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

std::vector<std::string> g_ops = {"blankcheck", "program", "verify", "read"};
bool g_in_process = false;

PathFigures RunPath(const std::string& kind, const std::string& image) {
  nandjob::Job job;
  job.image = image;
  job.operations = g_ops;
  job.fpga = kind == "accelerated"  ? nandjob::FpgaKind::Accelerated
             : kind == "pagebuffer" ? nandjob::FpgaKind::PageBuffer
                                    : nandjob::FpgaKind::Standard;
  job.features["Bad block handling type"] = nandjob::FeatureValue{false, 1, ""};
  // The image fills the whole device, so the sockets have no bad blocks
  // and none may be kept in reserve: Skip places every image block.
  job.features["BB: max allowed"] = nandjob::FeatureValue{false, 0, ""};
  nandjob::RunOptions opt;
  nandjob::Runner runner(job, opt);
  const uint64_t a0 = sim::Board::instance().accesses();
  nandjob::RunResult r = runner.Run();
  PathFigures f;
  f.ok = r.ran && r.exit_code() == 0;
  f.accesses = sim::Board::instance().accesses() - a0;
  f.wall_s = r.wall_s;
  f.device_s = r.device_s;
  for (const nandjob::OperationResult& op : r.operations) {
    if (f.ops == kMaxOps) break;
    std::snprintf(f.op_name[f.ops], sizeof f.op_name[0], "%s", op.name.c_str());
    f.op_wall_s[f.ops] = op.wall_ms / 1000.0;
    f.op_device_s[f.ops] = op.device_ms / 1000.0;
    ++f.ops;
  }
  f.peak_kib = PeakRssKiB();
  std::snprintf(f.error, sizeof f.error, "%s", r.error.c_str());
  return f;
}

// Runs one path in a child process and returns its figures.
bool RunChild(const std::string& kind, const std::string& image, PathFigures& out) {
  if (g_in_process) {
    out = RunPath(kind, image);
    return true;
  }
  int fd[2];
  if (pipe(fd) != 0) return false;
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    close(fd[0]);
    const PathFigures f = RunPath(kind, image);
    const char* p = reinterpret_cast<const char*>(&f);
    size_t left = sizeof f;
    while (left > 0) {
      const ssize_t n = write(fd[1], p, left);
      if (n <= 0) _exit(1);
      p += n;
      left -= size_t(n);
    }
    _exit(0);
  }
  close(fd[1]);
  char* p = reinterpret_cast<char*>(&out);
  size_t got = 0;
  while (got < sizeof out) {
    const ssize_t n = read(fd[0], p + got, sizeof out - got);
    if (n <= 0) break;
    got += size_t(n);
  }
  close(fd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return got == sizeof out;
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t blocks = 4096;
  std::vector<std::string> kinds;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--in-process") == 0) {
      g_in_process = true;
      continue;
    }
    if (std::strcmp(argv[i], "--ops") == 0 && i + 1 < argc) {
      g_ops.clear();
      std::string list = argv[++i];
      for (size_t p = 0; p <= list.size();) {
        const size_t q = std::min(list.find(',', p), list.size());
        if (q > p) g_ops.push_back(list.substr(p, q - p));
        p = q + 1;
      }
      continue;
    }
    if (std::isdigit(static_cast<unsigned char>(argv[i][0])))
      blocks = uint32_t(std::strtoul(argv[i], nullptr, 10));
    else
      kinds.push_back(argv[i]);
  }
  if (kinds.empty()) kinds = {"standard", "accelerated", "pagebuffer"};
  const std::string image = "/tmp/nandjob_bench_image." + std::to_string(getpid()) + ".bin";
  {
    std::ofstream out(image, std::ios::binary);
    std::vector<char> page(2112, char(0xFF));
    uint32_t x = 12345;
    for (uint64_t p = 0; p < uint64_t(blocks) * 64; ++p) {
      for (int i = 0; i < 2048; ++i) {
        x = x * 1103515245u + 12345u;
        page[i] = char(x >> 24);
      }
      out.write(page.data(), page.size());
    }
  }
  const uint64_t bytes = uint64_t(blocks) * 64 * 2112;
  std::printf("image: %u blocks, %.1f MB, four sockets\n", blocks, bytes / 1e6);
  std::printf("%-12s %-11s %9s %10s %12s\n", "path", "operation", "wall s", "device s", "wall/device");
  for (const std::string& kind : kinds) {
    PathFigures f;
    if (!RunChild(kind, image, f)) {
      std::printf("%-12s (the child process failed)\n", kind.c_str());
      continue;
    }
    for (int i = 0; i < f.ops; ++i)
      std::printf("%-12s %-11s %9.2f %10.2f %12.4f\n", kind.c_str(), f.op_name[i], f.op_wall_s[i],
                  f.op_device_s[i], f.op_device_s[i] > 0 ? f.op_wall_s[i] / f.op_device_s[i] : 0.0);
    double pv = 0;
    for (int i = 0; i < f.ops; ++i)
      if (std::strcmp(f.op_name[i], "program") == 0 || std::strcmp(f.op_name[i], "verify") == 0)
        pv += f.op_wall_s[i];
    std::printf("%-12s %-11s %9.2f %10.2f %12.4f\n", kind.c_str(), "whole job", f.wall_s, f.device_s,
                f.device_s > 0 ? f.wall_s / f.device_s : 0.0);
    std::printf("%-12s program+verify %.2f s wall; %llu bus accesses; peak %.0f MiB = %.2f x image%s\n",
                kind.c_str(), pv, static_cast<unsigned long long>(f.accesses), f.peak_kib / 1024.0,
                f.peak_kib * 1024.0 / double(bytes), f.ok ? "" : "  (job failed)");
    if (f.error[0] != 0) std::printf("  %s\n", f.error);
  }
  std::remove(image.c_str());
  return 0;
}
