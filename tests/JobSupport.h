// Whole jobs for end-to-end tests: a folder per test, an image whose every
// data byte names its block and page, the job runner on a job text, and the
// socket dumps it leaves.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tools/nandjob/Job.h"
#include "tools/nandjob/Runner.h"

namespace jobsupport {

constexpr uint32_t kPage = 2112, kPages = 64, kBlock = kPage * kPages;

// A fresh folder named after the running test.
inline std::string TempDir(const std::string& name) {
  std::string d = ::testing::TempDir() + "nandjob_" + name + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
  nandjob::MakeDirs(d);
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

inline std::string WriteImage(const std::string& dir, uint32_t blocks) {
  const std::string path = dir + "/image.bin";
  std::ofstream out(path, std::ios::binary);
  for (uint32_t b = 0; b < blocks; ++b)
    for (uint32_t p = 0; p < kPages; ++p) {
      auto page = ImagePage(b, p);
      out.write(reinterpret_cast<const char*>(page.data()), std::streamsize(page.size()));
    }
  return path;
}

// A raw device dump of `blocks` erased blocks with the given pages in it.
struct DumpPageAt {
  uint32_t block, page;
  std::vector<uint8_t> bytes;  // from the page's first byte; the rest 0xFF
};
inline void WriteDump(const std::string& path, uint32_t blocks, const std::vector<DumpPageAt>& pages) {
  std::vector<uint8_t> dump(size_t(blocks) * kBlock, 0xFF);
  for (const DumpPageAt& p : pages)
    std::copy(p.bytes.begin(), p.bytes.end(), dump.begin() + size_t(p.block) * kBlock + size_t(p.page) * kPage);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(dump.data()), std::streamsize(dump.size()));
}

inline std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Page p of block b of a dump (erased beyond its end).
inline std::vector<uint8_t> DumpPage(const std::vector<uint8_t>& dump, uint32_t block, uint32_t page) {
  const size_t off = size_t(block) * kBlock + size_t(page) * kPage;
  if (off + kPage > dump.size()) return std::vector<uint8_t>(kPage, 0xFF);
  return std::vector<uint8_t>(dump.begin() + off, dump.begin() + off + kPage);
}

// The dump the job left of socket 1..4.
inline std::vector<uint8_t> SocketDump(const std::string& dir, int socket) {
  return ReadFile(dir + "/out/socket" + std::to_string(socket) + ".bin");
}

// Runs a job text with outputs in dir/out.
inline nandjob::RunResult RunText(const std::string& dir, const std::string& text) {
  nandjob::Job job = nandjob::ParseJobText(text, dir);
  nandjob::RunOptions opt;
  opt.out_dir = dir + "/out";
  nandjob::Runner runner(job, opt);
  return runner.Run();
}

// Feature lines of a partition table: "<prefix> n Start/End/Length" for
// n = 1..count, the rows first, the rest not used.
struct Partition {
  uint32_t start, end, length;
};
inline std::string PartitionFeatures(const std::vector<Partition>& rows,
                                     const std::string& prefix = "QMP Partition", int count = 16) {
  std::ostringstream f;
  for (int p = 0; p < count; ++p) {
    const bool used = p < int(rows.size());
    f << '"' << prefix << ' ' << p + 1 << " Start\" = " << (used ? rows[p].start : 0xFFFFFFFFu) << "\n"
      << '"' << prefix << ' ' << p + 1 << " End\" = " << (used ? rows[p].end : 0xFFFFFFFFu) << "\n"
      << '"' << prefix << ' ' << p + 1 << " Length\" = " << (used ? rows[p].length : 0) << "\n";
  }
  return f.str();
}

// Image block `img` on physical block `phys` of a dump (data bytes of the
// first, second and last page).
inline void ExpectBlockAt(const std::vector<uint8_t>& dump, uint32_t img, uint32_t phys,
                          const std::string& what) {
  for (uint32_t p : {0u, 1u, kPages - 1}) {
    auto got = DumpPage(dump, phys, p);
    auto want = ImagePage(img, p);
    EXPECT_TRUE(std::equal(want.begin(), want.begin() + 2048, got.begin()))
        << what << ": image block " << img << " page " << p << " not at physical block " << phys;
  }
}

}  // namespace jobsupport
