// Whole jobs of the table schemes on small test devices (tests/devices):
// the job runner, the module and four simulated sockets, the devices kept
// for the checks.  An image page names its block and page in its first
// bytes; factory bad blocks carry their mark at the spare byte the scheme
// scans.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/devices/SkipTestDevices.h"
#include "tests/devices/SkipTestJob.h"
#include "tests/tools/JobTestSupport.h"

namespace tablejob {

using skipdevice::Shape;

using skipjob::PageBytes;

// Image page: data bytes naming block and page, spare 0xFF (the skip
// devices' page with its own pattern).
inline std::vector<uint8_t> ImagePage(const Shape& s, uint32_t b, uint32_t p) {
  return skipjob::ImagePage(s, b, p, 5, 11);
}

// An image of `blocks` blocks; edit(b, p, page) may change a page.
inline void WriteImage(const std::string& dir, const Shape& s, uint32_t blocks,
                       const std::function<void(uint32_t, uint32_t, std::vector<uint8_t>&)>& edit = nullptr) {
  skipjob::WriteImage(dir, s, blocks, edit, 5, 11);
}

// A device dump whose `bad` blocks carry 0x00 at spare byte `markAt` of
// their pages 0 and 1.
inline void WriteMarkedDump(const std::string& path, const Shape& s, const std::vector<uint32_t>& bad,
                            uint32_t markAt) {
  std::vector<uint8_t> dump(size_t(s.blocks) * s.pages * PageBytes(s), 0xFF);
  for (uint32_t b : bad)
    for (uint32_t p : {0u, 1u}) dump[(size_t(b) * s.pages + p) * PageBytes(s) + s.data + markAt] = 0x00;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(dump.data()), std::streamsize(dump.size()));
}

// The job run, its checks and its text's head are the skip devices' own.
using skipjob::ExpectPassed;
using skipjob::Head;
using skipjob::Job;
using skipjob::RunJob;

// "QMP Partition n Start/End/Length/Attribute" lines, rows first, 16 in all.
struct Row {
  uint32_t start, end, length;
};
inline std::string QmpPartitions(const std::vector<Row>& rows, bool attributes = true) {
  std::string f;
  for (int p = 0; p < 16; ++p) {
    const bool used = p < int(rows.size());
    const std::string n = "\"QMP Partition " + std::to_string(p + 1);
    f += n + " Start\" = " + std::to_string(used ? rows[size_t(p)].start : 0xFFFFFFFFu) + "\n";
    f += n + " End\" = " + std::to_string(used ? rows[size_t(p)].end : 0xFFFFFFFFu) + "\n";
    f += n + " Length\" = " + std::to_string(used ? rows[size_t(p)].length : 0) + "\n";
    if (attributes) f += n + " Attribute\" = 0\n";
  }
  return f;
}

}  // namespace tablejob
