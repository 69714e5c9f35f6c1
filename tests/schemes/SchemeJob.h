// End-to-end scheme cases: a job's features for a partition table, a raw
// device dump with chosen pages, and layout checks on the dumps a job
// leaves.  Builds on the job runner's test helpers (tests/tools/JobTestSupport.h).
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/JobTestSupport.h"

namespace schemejob {

using jobtest::ExpectAllPassed;
using jobtest::kBlock;
using jobtest::kPage;
using jobtest::kPages;
using jobtest::MainArea;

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

// A raw device dump (a socket's "initial") of `blocks` erased blocks with
// the given pages in it.
struct DumpPageAt {
  uint32_t block, page;
  std::vector<uint8_t> bytes;  // from the page's first byte; the rest 0xFF
};
inline void WriteDump(const std::string& path, uint32_t blocks, const std::vector<DumpPageAt>& pages) {
  std::vector<uint8_t> dump(size_t(blocks) * kBlock, 0xFF);
  for (const DumpPageAt& p : pages)
    std::copy(p.bytes.begin(), p.bytes.end(),
              dump.begin() + std::ptrdiff_t(size_t(p.block) * kBlock + size_t(p.page) * kPage));
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(dump.data()), std::streamsize(dump.size()));
}

// The dump a job in dir left of socket 1..4.
inline std::vector<uint8_t> SocketDump(const std::string& dir, int socket) {
  return jobtest::ReadFile(dir + "/out/socket" + std::to_string(socket) + ".bin");
}

// Rows "image block b is at physical block p" of one socket's dump (the data
// bytes of the first, second and last page).
struct BlockAt {
  uint32_t image_block, phys_block;
};
inline void ExpectBlocksAt(const std::vector<uint8_t>& dump, const std::vector<BlockAt>& rows,
                           const std::string& what) {
  for (const BlockAt& r : rows)
    for (uint32_t p : {0u, 1u, kPages - 1}) {
      const auto got = jobtest::DumpPage(dump, r.phys_block, p);
      const auto want = jobtest::ImagePage(r.image_block, p);
      EXPECT_TRUE(std::equal(want.begin(), want.begin() + 2048, got.begin()))
          << what << ": image block " << r.image_block << " page " << p << " not at physical block "
          << r.phys_block;
    }
}

// Physical blocks of a dump that hold nothing.
inline void ExpectBlocksErased(const std::vector<uint8_t>& dump, const std::vector<uint32_t>& blocks,
                               const std::string& what) {
  const std::vector<uint8_t> erased(kPage, 0xFF);
  for (uint32_t b : blocks)
    for (uint32_t p = 0; p < kPages; ++p)
      if (jobtest::DumpPage(dump, b, p) != erased) {
        ADD_FAILURE() << what << ": physical block " << b << " page " << p << " is not erased";
        break;
      }
}

// A job run without output files, its devices kept for the checks: for
// cases whose layouts reach the device's top blocks, which a dump would have
// to cover whole.
struct KeptJob {
  std::unique_ptr<nandjob::Runner> runner;
  nandjob::RunResult result;
  // Page p of physical block b on socket 1..4: data then spare bytes.
  std::vector<uint8_t> Page(int socket, uint32_t b, uint32_t p) const {
    const sim::SimNand& chip = runner->programmer().chip(4 - socket);
    return chip.raw_page(chip.row(b, p));
  }
  // The first `blocks` blocks of socket 1..4 in the layout of a dump, held
  // in memory (for the dump checks above).
  std::vector<uint8_t> Dump(int socket, uint32_t blocks) const {
    std::vector<uint8_t> dump;
    dump.reserve(size_t(blocks) * kBlock);
    for (uint32_t b = 0; b < blocks; ++b)
      for (uint32_t p = 0; p < kPages; ++p) {
        const std::vector<uint8_t> page = Page(socket, b, p);
        dump.insert(dump.end(), page.begin(), page.end());
      }
    return dump;
  }
  bool Programmed(int socket, uint32_t b, uint32_t p) const {
    const sim::SimNand& chip = runner->programmer().chip(4 - socket);
    return chip.is_programmed(chip.row(b, p));
  }
};
inline KeptJob RunKept(const std::string& dir, const std::string& text) {
  KeptJob k;
  k.runner = std::make_unique<nandjob::Runner>(nandjob::ParseJobText(text, dir), nandjob::RunOptions());
  k.result = k.runner->Run();
  return k;
}

}  // namespace schemejob
