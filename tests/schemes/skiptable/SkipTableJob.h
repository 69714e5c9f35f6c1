// Whole jobs of the table schemes on small test devices (tests/devices):
// the job runner, the module and four simulated sockets, the devices kept
// for the checks.  An image page names its block and page in its first
// bytes; factory bad blocks carry their mark at the spare byte the scheme
// scans.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devices/MTI_29F4G08ABADA_TSOP48_W7741.h"
#include "loadmodule/lm_alg.h"
#include "tests/devices/SkipTestDevices.h"
#include "tests/tools/JobTestSupport.h"

namespace tablejob {

using skipdevice::Shape;

inline uint32_t PageBytes(const Shape& s) { return s.data + s.spare; }

// Image page: data bytes naming block and page, spare 0xFF.
inline std::vector<uint8_t> ImagePage(const Shape& s, uint32_t b, uint32_t p) {
  std::vector<uint8_t> page(PageBytes(s), 0xFF);
  for (uint32_t i = 0; i < s.data; ++i) page[i] = uint8_t((b * 5 + p * 11 + i) & 0xFF);
  page[0] = uint8_t(b);
  page[1] = uint8_t(p);
  return page;
}

// An image of `blocks` blocks; edit(b, p, page) may change a page.
inline void WriteImage(const std::string& dir, const Shape& s, uint32_t blocks,
                       const std::function<void(uint32_t, uint32_t, std::vector<uint8_t>&)>& edit = nullptr) {
  std::ofstream out(dir + "/image.bin", std::ios::binary);
  for (uint32_t b = 0; b < blocks; ++b)
    for (uint32_t p = 0; p < s.pages; ++p) {
      auto page = ImagePage(s, b, p);
      if (edit) edit(b, p, page);
      out.write(reinterpret_cast<const char*>(page.data()), std::streamsize(page.size()));
    }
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

struct Job {
  std::unique_ptr<nandjob::Runner> runner;
  nandjob::RunResult result;
  // Socket 1..4's page as its chip holds it.
  std::vector<uint8_t> Page(int socket, uint32_t block, uint32_t page) const {
    const sim::SimNand& chip = runner->programmer().chip(4 - socket);
    return chip.raw_page(block * chip.geometry().pages_per_block + page);
  }
  bool Programmed(int socket, uint32_t block, uint32_t page) const {
    const sim::SimNand& chip = runner->programmer().chip(4 - socket);
    return chip.is_programmed(block * chip.geometry().pages_per_block + page);
  }
  const nandjob::SocketResult& Socket(int socket) const { return result.sockets[socket - 1]; }
};

// Runs `text` (paths relative to dir) on chips of shape s; outputs in
// dir/out when `out` is set.
inline Job RunJob(const std::string& dir, const Shape& s, const std::string& text, bool out = false) {
  Job j;
  nandjob::RunOptions opt;
  opt.chip_geometry = skipdevice::Chips(s);
  if (out) opt.out_dir = dir + "/out";
  LmAlgSetCreator(skipdevice::CreatorOf(s));
  j.runner.reset(new nandjob::Runner(nandjob::ParseJobText(text, dir), opt));
  j.result = j.runner->Run();
  LmAlgSetCreator(AlgoCreate);
  return j;
}

// Every operation ran and passed, no socket failed.
inline void ExpectPassed(const nandjob::RunResult& r) {
  const bool before = ::testing::Test::HasFailure();
  ASSERT_TRUE(r.ran) << r.error;
  for (const auto& op : r.operations) EXPECT_EQ(op.result, 0) << op.name;
  for (const auto& s : r.sockets) EXPECT_FALSE(s.failed) << "socket " << s.socket;
  if (!before && ::testing::Test::HasFailure())
    for (const auto& l : r.event_log) ADD_FAILURE() << l;
}

// The job's text up to its features (program and verify, windows of 8
// blocks); `top` holds more top-level keys, `more` more features.
inline std::string Head(uint32_t id, const std::string& more = "", const std::string& top = "") {
  return "image = \"image.bin\"\noperations = [\"program\", \"verify\"]\nwindow_blocks = 8\n" + top +
         "[features]\n\"Bad block handling type\" = " + std::to_string(id) + "\n\"BB: max allowed\" = 8\n" +
         more;
}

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
