// Helpers of the job runner's tests: a folder per test, images whose pages
// name their block and page, and a job run from TOML text.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tools/nandjob/Job.h"
#include "tools/nandjob/Report.h"
#include "tools/nandjob/Runner.h"

namespace jobtest {

constexpr uint32_t kPage = 2112, kPages = 64, kBlock = kPage * kPages;

// Removes the folders TempDir made for a test once that test has passed (a
// failed test's folder stays for a look): job images and device dumps of
// every checkout's runs would otherwise pile up in the temporary folder.
class TempDirSweeper : public ::testing::EmptyTestEventListener {
 public:
  static void Keep(const std::string& dir) {
    static const bool installed = [] {
      ::testing::UnitTest::GetInstance()->listeners().Append(new TempDirSweeper);
      return true;
    }();
    (void)installed;
    Made().push_back(dir);
  }
  void OnTestEnd(const ::testing::TestInfo& info) override {
    if (info.result() != nullptr && info.result()->Passed())
      for (const std::string& d : Made()) {
        std::error_code ec;
        std::filesystem::remove_all(d, ec);
      }
    Made().clear();
  }

 private:
  static std::vector<std::string>& Made() {
    static std::vector<std::string> dirs;
    return dirs;
  }
};

// A folder of this build's own (named after the folder the tests run in):
// test runs of other checkouts on the same machine use the same test names
// at the same time.  It goes when the test passes.
inline std::string TempDir(const std::string& name) {
  char cwd[4096] = "";
  if (::getcwd(cwd, sizeof cwd) == nullptr) cwd[0] = 0;
  char tag[24];
  std::snprintf(tag, sizeof tag, "%08zx", std::hash<std::string>{}(cwd)&0xFFFFFFFFu);
  std::string d = ::testing::TempDir() + "nandjob_" + tag + "_" + name + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
  nandjob::MakeDirs(d);
  TempDirSweeper::Keep(d);
  return d;
}

// Image block b, page p: every data byte names its block and page; the
// spare bytes stay 0xFF.
inline std::vector<uint8_t> ImagePage(uint32_t b, uint32_t p) {
  std::vector<uint8_t> page(kPage, 0xFF);
  for (uint32_t i = 0; i < 2048; ++i) page[i] = uint8_t((b * 7 + p * 13 + i) & 0xFF);
  page[0] = uint8_t(b);
  page[1] = uint8_t(p);
  return page;
}

// A page's main area: its data bytes, the spare left out.
inline std::vector<uint8_t> MainArea(const std::vector<uint8_t>& page) {
  return std::vector<uint8_t>(page.begin(), page.begin() + 2048);
}

// An image of `blocks` blocks; the blocks `has_data` refuses are erased.
inline std::string WriteImage(const std::string& dir, uint32_t blocks,
                              const std::function<bool(uint32_t)>& has_data = nullptr,
                              const std::string& name = "image.bin") {
  const std::string path = dir + "/" + name;
  std::ofstream out(path, std::ios::binary);
  const std::vector<uint8_t> erased(kPage, 0xFF);
  for (uint32_t b = 0; b < blocks; ++b)
    for (uint32_t p = 0; p < kPages; ++p) {
      const auto page = !has_data || has_data(b) ? ImagePage(b, p) : erased;
      out.write(reinterpret_cast<const char*>(page.data()), std::streamsize(page.size()));
    }
  return path;
}

// The whole file (empty when it cannot be read), in one read.
inline std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  const std::streamoff n = in.tellg();
  if (n <= 0) return {};
  std::vector<uint8_t> v(static_cast<size_t>(n));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(v.data()), std::streamsize(n))) v.resize(size_t(in.gcount()));
  return v;
}

inline std::string ReadText(const std::string& path) {
  const auto b = ReadFile(path);
  return std::string(b.begin(), b.end());
}

inline bool Exists(const std::string& path) { return std::ifstream(path).good(); }

inline std::vector<uint8_t> DumpPage(const std::vector<uint8_t>& dump, uint32_t block, uint32_t page) {
  const size_t off = size_t(block) * kBlock + size_t(page) * kPage;
  if (off + kPage > dump.size()) return std::vector<uint8_t>(kPage, 0xFF);
  return std::vector<uint8_t>(dump.begin() + off, dump.begin() + off + kPage);
}

// Runs the job in `text` (paths relative to dir); outputs go to dir/out
// unless opt names another folder.
inline nandjob::RunResult RunText(const std::string& dir, const std::string& text,
                                  nandjob::RunOptions opt = nandjob::RunOptions()) {
  nandjob::Job job = nandjob::ParseJobText(text, dir);
  if (opt.out_dir.empty()) opt.out_dir = dir + "/out";
  nandjob::Runner runner(job, opt);
  return runner.Run();
}

inline bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The summary as the operator sees it.
inline std::string Summary(const nandjob::RunResult& r) {
  char* buf = nullptr;
  size_t len = 0;
  std::FILE* f = open_memstream(&buf, &len);
  nandjob::PrintSummary(f, r);
  std::fclose(f);
  std::string s(buf, len);
  std::free(buf);
  return s;
}

inline bool AnyHas(const std::vector<std::string>& lines, const std::string& part) {
  for (const std::string& l : lines)
    if (Has(l, part)) return true;
  return false;
}

// The job ran to its end, every operation passed, and it exits 0; else its
// warnings and event log for a look.  Where the test must stop when the job
// did not run: ASSERT_NO_FATAL_FAILURE(ExpectAllPassed(r)).
inline void ExpectAllPassed(const nandjob::RunResult& r) {
  ASSERT_TRUE(r.ran) << r.error;
  for (const auto& op : r.operations) EXPECT_EQ(op.result, 0) << op.name;
  EXPECT_EQ(r.exit_code(), 0) << r.error;
  if (r.exit_code() != 0) {
    for (const auto& w : r.warnings) ADD_FAILURE() << "warning: " << w;
    for (const auto& l : r.event_log) ADD_FAILURE() << "log: " << l;
  }
}

}  // namespace jobtest
