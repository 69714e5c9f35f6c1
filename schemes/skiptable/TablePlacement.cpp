#include "schemes/skiptable/TablePlacement.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "schemes/partition/QmpPartitionMap.h"
#include "schemes/parttable/FlashBBT.h"

namespace skiptable {

uint32_t TopTwoGood(const BadBlockMgr& scheme, int s, uint32_t top[2]) {
  top[0] = top[1] = kNone;
  if (scheme.m_dev_blocks == 0) return 0;
  const std::vector<uint32_t> bad = qmp::SortedBadBlocks(scheme, s);
  return fbbt::HighestGoodBlocks(bad.data(), uint32_t(bad.size()), scheme.m_dev_blocks - 1, 0, 2, top);
}

uint32_t DataOnTable(const uint32_t* map, uint32_t devBlocks, const DataRun* runs, uint32_t nRuns,
                     const uint32_t top[2], uint32_t reserved) {
  for (uint32_t r = 0; r < nRuns; ++r)
    for (uint32_t log = runs[r].first; log < std::min(runs[r].end, devBlocks); ++log)
      if (log >= reserved || map[log] == top[0] || map[log] == top[1]) return log;
  return kNone;
}

uint32_t SkipDataOnTable(const BadBlockMgr& scheme, int s, uint32_t dataBlocks, const uint32_t top[2]) {
  const std::vector<uint32_t> bad = qmp::SortedBadBlocks(scheme, s);
  uint32_t phys = 0;
  size_t j = 0;
  for (uint32_t log = 0; log < dataBlocks; ++log, ++phys) {
    while (j < bad.size() && bad[j] < phys) ++j;
    while (j < bad.size() && bad[j] == phys) ++phys, ++j;
    if (phys >= scheme.m_dev_blocks || phys == top[0] || phys == top[1]) return log;
  }
  return kNone;
}

namespace {
void Report(FlashProgAPI* host, int s, const char* line) { qmp::SocketFailReport(host, line, s); }
int Label(int s) { return int(BadBlockMgr::SocketNumChange(uint32_t(s) + 1)); }
}  // namespace

void NoTableBlocksReport(FlashProgAPI* host, int s) {
  char line[100];
  std::snprintf(line, sizeof line, kNoTableBlocks, Label(s));
  Report(host, s, line);
}

void DataOnTableReport(FlashProgAPI* host, int s, uint32_t log) {
  char line[100];
  std::snprintf(line, sizeof line, kDataOnTable, int(log), Label(s));
  Report(host, s, line);
}

}  // namespace skiptable
