#include "schemes/partition/BBMgr_PK_R714_04.h"

#include <algorithm>

#include "platform/ose.h"

BB_SCHEME_CLASS("Pelvantiko R714 0.4", BBMgr_PK_R714_04, 182)

BBMgr_PK_R714_04::~BBMgr_PK_R714_04() { ose::dbgprintf("BBMgr_PK_R714_04: dtor\n"); }

void BBMgr_PK_R714_04::MapBlocks() {
  const uint32_t k = m_dwDataOffsetBlocks;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const std::vector<uint32_t> bad = qmp::SortedBadBlocks(*this, s);
    const auto isBad = [&](uint32_t b) { return std::binary_search(bad.begin(), bad.end(), b); };
    uint32_t* map = m_dwBlockMap[s];
    MapClear(s);
    // Partition 0, one to one without skipping and without a shortage test.
    if (IsPartitionUsed(0)) {
      PartitionAsserts(0);
      const uint32_t start = m_dwDevicePartitionStartBlock[0], end = m_dwDevicePartitionEndBlock[0];
      for (uint32_t l = start; int32_t(l) <= int32_t(end); ++l)
        map[l] = l >= k && !isBad(l - k) ? l - k : qmp::kUnmapped;
    }
    for (uint32_t i = 1; i < m_dwNumPartitions; ++i) {
      if (!IsPartitionUsed(i)) continue;
      const uint32_t start = m_dwDevicePartitionStartBlock[i], end = m_dwDevicePartitionEndBlock[i];
      m_dwPartitionBadBlocks[s][i] = qmp::BadBlocksInside(bad.data(), uint32_t(bad.size()), start, end);
      if (m_dwPartitionBadBlocks[s][i] > Reserve(i)) ShortageReport(s, i);
      if (isBad(kRequiredGoodBlock)) {
        char line[64];
        std::snprintf(line, sizeof line, "Block#7 is bad on DUT%d \n", int(SocketNumChange(s + 1)));
        qmp::SocketFailReport(m_flashapi_p, line, s);
      }
      PartitionAsserts(i);
      if (int32_t(start) <= int32_t(end)) ShiftedWalk(map, bad, start, end, k, true);
    }
  }
}
