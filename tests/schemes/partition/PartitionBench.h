// A small bench for the partition schemes: a simulated host holding the job,
// the scheme built through the registry by id, and a power-up that reports
// bad blocks per socket the way the NAND algorithm does.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bbm/BadBlockMgr.h"
#include "platform/LM_Phapi.h"
#include "sim/SimProgrammer.h"

namespace partition_bench {

struct Part {
  uint32_t start, end, length;
};

class PartitionBench : public ::testing::Test {
 protected:
  sim::SimProgrammer prog;
  sim::SimHost& host = prog.host;
  BadBlockMgr* scheme = nullptr;
  BadBlockMgr::BB_SCHEME_PARAMS params{};

  void SetUp() override {
    LM_Phapi::LMRegisterAPI(&host);
    Geometry(4096, 2048, 64, 8);
  }
  void TearDown() override {
    if (scheme) scheme->DeleteObj();
  }

  void Geometry(uint32_t blocks, uint32_t pageWords, uint32_t spareWords, uint8_t width,
                uint32_t badMax = 80) {
    params = BadBlockMgr::BB_SCHEME_PARAMS{};
    params.dev_blocks = blocks;
    params.img_blocks = blocks;
    params.pages_per_blk = 64;
    params.blk_bad_max = badMax;
    params.page_size = pageWords;
    params.spare_size = spareWords;
    params.flashapi_p = &host;
    params.dev_width_bits = width;
  }

  // The QMP partition parameters: the given partitions, the rest unused.
  void Layout(const std::vector<Part>& parts, int count = 16) {
    for (int p = 0; p < count; ++p) {
      const bool used = p < int(parts.size());
      const std::string n = "QMP Partition " + std::to_string(p + 1);
      host.features[n + " Start"] = used ? parts[p].start : 0xFFFFFFFFu;
      host.features[n + " End"] = used ? parts[p].end : 0xFFFFFFFFu;
      host.features[n + " Length"] = used ? parts[p].length : 0;
    }
  }

  BadBlockMgr* Build(uint32_t id) {
    host.features["Bad block handling type"] = id;
    scheme = BadBlockMgr::Construct(&params, nullptr);
    return scheme;
  }
  BadBlockMgr* BuildInit(uint32_t id) {
    Build(id)->Initialize();
    return scheme;
  }

  // One power-up's bad blocks: block -> mask of the sockets where it is bad.
  // Returns BadBlocksReadNotify's answer.
  bool PowerUp(const std::map<uint32_t, uint8_t>& bad) {
    scheme->NewDevicesNotify();
    for (const auto& b : bad) EXPECT_EQ(scheme->ReportBadBlock(b.second, b.first), 0);
    scheme->PostBadBlockInfo();
    return scheme->BadBlocksReadNotify();
  }

  uint32_t Phys(int s, uint32_t log) {
    uint32_t phys[4];
    scheme->BlockNumTranslate(log, phys);
    return phys[s];
  }

  static std::set<uint32_t> Range(uint32_t first, uint32_t last) {
    std::set<uint32_t> r;
    for (uint32_t b = first; b <= last; ++b) r.insert(b);
    return r;
  }

  bool Logged(const std::string& line) const {
    for (const auto& l : host.event_log)
      if (l == line) return true;
    return false;
  }
};

// The error code and message of a host error raised by f; code 0 if none.
inline sim::HostException Raised(const std::function<void()>& f) {
  try {
    f();
  } catch (const sim::HostException& e) {
    return e;
  }
  return sim::HostException(0, 0, "", "");
}

}  // namespace partition_bench
