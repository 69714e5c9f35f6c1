// Whole jobs on the skip schemes' small test devices (SkipTestDevices.h):
// images and device dumps of a shape, the job run with the shape's chips and
// device definition, and the job text's head.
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

namespace skipjob {

using skipdevice::Shape;

inline uint32_t PageBytes(const Shape& s) { return s.data + s.spare; }

// Image page: data bytes naming block and page (byte i of page p of block
// b is b * kb + p * kp + i, then b and p over the first two), spare 0xFF.
inline std::vector<uint8_t> ImagePage(const Shape& s, uint32_t b, uint32_t p, uint32_t kb = 7,
                                      uint32_t kp = 13) {
  std::vector<uint8_t> page(PageBytes(s), 0xFF);
  for (uint32_t i = 0; i < s.data; ++i) page[i] = uint8_t((b * kb + p * kp + i) & 0xFF);
  page[0] = uint8_t(b);
  page[1] = uint8_t(p);
  return page;
}

// Writes `blocks` image blocks of ImagePage(s, b, p, kb, kp); edit(b, p,
// page) may change a page.
inline void WriteImage(const std::string& dir, const Shape& s, uint32_t blocks,
                       const std::function<void(uint32_t, uint32_t, std::vector<uint8_t>&)>& edit = nullptr,
                       uint32_t kb = 7, uint32_t kp = 13) {
  std::ofstream out(dir + "/image.bin", std::ios::binary);
  for (uint32_t b = 0; b < blocks; ++b)
    for (uint32_t p = 0; p < s.pages; ++p) {
      auto page = ImagePage(s, b, p, kb, kp);
      if (edit) edit(b, p, page);
      out.write(reinterpret_cast<const char*>(page.data()), std::streamsize(page.size()));
    }
}

// A device dump of shape s, erased but where edit(b, p, page) changes a page.
inline void WriteDump(const std::string& path, const Shape& s,
                      const std::function<void(uint32_t, uint32_t, std::vector<uint8_t>&)>& edit) {
  std::ofstream out(path, std::ios::binary);
  for (uint32_t b = 0; b < s.blocks; ++b)
    for (uint32_t p = 0; p < s.pages; ++p) {
      std::vector<uint8_t> page(PageBytes(s), 0xFF);
      edit(b, p, page);
      out.write(reinterpret_cast<const char*>(page.data()), std::streamsize(page.size()));
    }
}

// A device dump of shape s whose `bad` blocks carry 0x00 at the spare
// units `units` of pages 0, 1 and the last.
inline void WriteMarkedDump(const std::string& path, const Shape& s, const std::vector<uint32_t>& bad,
                            const std::vector<uint32_t>& units) {
  WriteDump(path, s, [&](uint32_t b, uint32_t p, std::vector<uint8_t>& page) {
    if (p != 0 && p != 1 && p != s.pages - 1) return;
    for (uint32_t x : bad)
      if (x == b)
        for (uint32_t u : units) page[s.data + u] = 0x00;
  });
}

struct Job {
  std::unique_ptr<nandjob::Runner> runner;
  nandjob::RunResult result;
  sim::SimNand& Chip(int socket) { return runner->programmer().chip(4 - socket); }
  const sim::SimNand& Chip(int socket) const { return runner->programmer().chip(4 - socket); }
  // Socket 1..4's page as its chip holds it.
  std::vector<uint8_t> Page(int socket, uint32_t block, uint32_t page) const {
    return Chip(socket).raw_page(block * Chip(socket).geometry().pages_per_block + page);
  }
  bool Programmed(int socket, uint32_t block, uint32_t page) const {
    return Chip(socket).is_programmed(block * Chip(socket).geometry().pages_per_block + page);
  }
  const nandjob::SocketResult& Socket(int socket) const { return result.sockets[socket - 1]; }
};

// Runs the job in `text` (paths relative to dir) on the chips and device
// definition of shape s, the devices kept for the checks; outputs in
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

// Every operation passed and no socket failed (the event log is shown
// when not).
inline void ExpectPassed(const nandjob::RunResult& r) {
  const bool before = ::testing::Test::HasFailure();
  ASSERT_TRUE(r.ran) << r.error;
  for (const auto& op : r.operations) EXPECT_EQ(op.result, 0) << op.name;
  for (const auto& s : r.sockets) EXPECT_FALSE(s.failed) << "socket " << s.socket;
  if (!before && ::testing::Test::HasFailure())
    for (const auto& l : r.event_log) ADD_FAILURE() << l;
}

// The job's text up to its features; `top` holds more top-level keys.
inline std::string Head(uint32_t id, const std::string& more = "", const std::string& top = "",
                        const std::string& operations = "[\"program\", \"verify\"]") {
  return "image = \"image.bin\"\noperations = " + operations + "\nwindow_blocks = 8\n" + top +
         "[features]\n\"Bad block handling type\" = " + std::to_string(id) + "\n\"BB: max allowed\" = 8\n" +
         more;
}

}  // namespace skipjob
