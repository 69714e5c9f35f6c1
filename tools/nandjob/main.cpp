// nandjob: runs an operator's job on the simulated programmer.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bbm/BadBlockMgr.h"
#include "tools/nandjob/Job.h"
#include "tools/nandjob/Report.h"
#include "tools/nandjob/Runner.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: nandjob run JOB.toml [--out DIR] [--dump-all]\n"
               "       nandjob demo [--out DIR]\n"
               "       nandjob schemes\n");
  return 2;
}

int RunJob(const nandjob::Job& job, const std::string& out, bool dump_all) {
  nandjob::RunOptions opt;
  opt.out_dir = out;
  opt.dump_all = dump_all;
  opt.progress = isatty(fileno(stderr)) != 0;
  nandjob::Runner runner(job, opt);
  nandjob::RunResult r = runner.Run();
  nandjob::PrintSummary(stdout, r);
  if (!r.outputs.empty()) {
    std::printf("output: %s/", out.c_str());
    for (size_t i = 0; i < r.outputs.size(); ++i) std::printf("%s%s", i ? ", " : "", r.outputs[i].c_str());
    std::printf("\n");
  }
  std::fflush(stdout);
  for (const std::string& w : r.warnings) std::fprintf(stderr, "nandjob: warning: %s\n", w.c_str());
  if (!r.error.empty()) std::fprintf(stderr, "nandjob: %s\n", r.error.c_str());
  return r.exit_code();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string cmd = argv[1];
  std::string out;
  bool dump_all = false;
  std::string file;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--out" && i + 1 < argc)
      out = argv[++i];
    else if (a == "--dump-all")
      dump_all = true;
    else if (!a.empty() && a[0] != '-' && file.empty())
      file = a;
    else
      return Usage();
  }
  try {
    if (cmd == "schemes") {
      nandjob::PrintSchemes(stdout);
      return 0;
    }
    if (cmd == "demo") {
      if (out.empty()) out = "nandjob-demo";
      nandjob::MakeDirs(out);
      nandjob::Job job = nandjob::DemoJob(out + "/demo-image.bin", 48);
      return RunJob(job, out, dump_all);
    }
    if (cmd == "run") {
      if (file.empty()) return Usage();
      return RunJob(nandjob::ParseJobFile(file), out, dump_all);
    }
  } catch (const nandjob::JobError& e) {
    std::fprintf(stderr, "nandjob: %s\n", e.what());
    return 2;
  }
  return Usage();
}
