// Whole-device job benchmark: four sockets, an image that fills the device,
// program, verify and read back, on each FPGA path.  Reports wall time, simulated
// device time, MB/s of image, peak memory, and the time to copy the same
// bytes in memory on this machine (the floor a simulation can approach).
//
//   job_bench [blocks] [standard|accelerated|pagebuffer ...]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tools/nandjob/Job.h"
#include "tools/nandjob/Runner.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

long PeakRssMiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024;
}

double CopySeconds(uint64_t bytes) {
  // The job moves the image to four sockets and compares it back: copy the
  // image eight times through a window-sized buffer.
  const size_t window = 64 * 135168;
  std::vector<uint8_t> a(window, 0x5A), b(window);
  const auto t0 = std::chrono::steady_clock::now();
  uint64_t done = 0;
  volatile uint8_t sink = 0;
  while (done < bytes * 8) {
    std::memcpy(b.data(), a.data(), window);
    sink = sink + b[done % window];
    done += window;
  }
  return Seconds(t0);
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t blocks = 4096;
  std::vector<std::string> kinds;
  for (int i = 1; i < argc; ++i) {
    if (std::isdigit(static_cast<unsigned char>(argv[i][0])))
      blocks = uint32_t(std::strtoul(argv[i], nullptr, 10));
    else
      kinds.push_back(argv[i]);
  }
  if (kinds.empty()) kinds = {"standard", "accelerated", "pagebuffer"};
  const std::string image = "/tmp/nandjob_bench_image.bin";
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
  std::printf("image: %u blocks, %.1f MB\n", blocks, bytes / 1e6);
  std::printf("%-12s %10s %12s %10s %10s %10s\n", "path", "wall s", "device s", "MB/s", "peak MiB", "copy s");
  for (const std::string& kind : kinds) {
    nandjob::Job job;
    job.image = image;
    job.operations = {"program", "verify", "read"};
    job.fpga = kind == "accelerated" ? nandjob::FpgaKind::Accelerated
               : kind == "pagebuffer" ? nandjob::FpgaKind::PageBuffer
                                      : nandjob::FpgaKind::Standard;
    job.features["Bad block handling type"] = nandjob::FeatureValue{false, 1, ""};
    // The image fills the whole device, so the sockets have no bad blocks
    // and none may be kept in reserve: Skip places every image block.
    job.features["BB: max allowed"] = nandjob::FeatureValue{false, 0, ""};
    nandjob::RunOptions opt;
    nandjob::Runner runner(job, opt);
    const auto t0 = std::chrono::steady_clock::now();
    nandjob::RunResult r = runner.Run();
    const double wall = Seconds(t0);
    std::printf("%-12s %10.2f %12.2f %10.1f %10ld %10.3f%s\n", kind.c_str(), wall, r.device_s, bytes / 1e6 / wall,
                PeakRssMiB(), CopySeconds(bytes), r.ran && r.exit_code() == 0 ? "" : "  (job failed)");
    if (!r.error.empty()) std::printf("  %s\n", r.error.c_str());
  }
  std::remove(image.c_str());
  return 0;
}
