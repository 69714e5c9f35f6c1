#include "schemes/partition/BBMgr_Pellion_UBI.h"

#include <algorithm>
#include <cstdio>

#include "platform/ose.h"
#include "schemes/partition/QmpUnmappedPages.h"

BB_SCHEME_CLASS("BBM_Pellion_UBI", BBMgr_Pellion_UBI, 276)

BBMgr_Pellion_UBI::~BBMgr_Pellion_UBI() { ose::dbgprintf("BBMgr_Pellion_UBI: dtor\n"); }

void BBMgr_Pellion_UBI::Initialize() {
  QmpPartitionMap::Initialize();
  for (unsigned p = kPartitions; p-- > 0;) {
    const bool used = IsPartitionUsed(p);
    if ((p == 0 && used) || (!used && p > 0 && IsPartitionUsed(p - 1)))
      ose::dbgprintf("m_dwPad[%d]=%x\n", int(p), unsigned(m_dwPartitionNoDataBlocks[p]));
    if (used && p < kPartitions - 1) ose::dbgprintf("PassCCCCC\n");
  }
  struct Boundary {
    const char* name;
    const char* line;
    uint32_t* member;
  };
  const Boundary boundaries[] = {
      {"MTD1 Start block", "m_MTD1_StartBLK=%x\n", &m_MTD1_StartBLK},
      {"MTD2 Start block", "m_MTD2_StartBLK=%x\n", &m_MTD2_StartBLK},
      {"MTD3 Start block", "m_MTD3_StartBLK=%x\n", &m_MTD3_StartBLK},
      {"MTD4 Start block", "m_MTD4_StartBLK=%x\n", &m_MTD4_StartBLK},
  };
  for (const Boundary& b : boundaries) {
    uint32_t v = 0;
    if (!m_flashapi_p->SFValueGet(b.name, &v)) continue;
    *b.member = v;
    ose::dbgprintf(b.line, unsigned(v));
  }
}

// The maps as the core builds them, then a debug line for each logical
// block pushed beyond its partition onto a block at or after the boundary.
bool BBMgr_Pellion_UBI::BadBlocksReadNotify() {
  const bool stop = QmpPartitionMap::BadBlocksReadNotify();
  if (stop) return stop;
  m_dropped_reported = 0;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const std::vector<uint32_t> bad = qmp::SortedBadBlocks(*this, s);
    for (unsigned p = 0; p < kPartitions; ++p) {
      if (!IsPartitionUsed(p)) continue;
      const uint32_t start = m_dwDevicePartitionStartBlock[p], end = m_dwDevicePartitionEndBlock[p];
      if (int32_t(start) > int32_t(end)) continue;
      // The pushed blocks are the partition's last ones; the walk went on
      // over the good blocks after its end.
      uint32_t first = end + 1;
      while (first > start && m_dwBlockMap[s][first - 1] == qmp::kUnmapped) --first;
      uint64_t m = uint64_t(end) + 1;
      for (uint32_t k = first; k <= end; ++k, ++m) {
        while (std::binary_search(bad.begin(), bad.end(), m)) ++m;
        if (m >= m_MTD1_StartBLK) ose::dbgprintf("m_dwBlockMap[3][%x]=%x\n", unsigned(k), 0xFFFFFFFFu);
      }
    }
  }
  return stop;
}

// The image page; a socket without a physical block for `blk` gets no
// buffer.  Such a page is lost on that socket, so one that holds data (not
// all 0xFF) in a partition the boundary spares fails the socket, once.
void BBMgr_Pellion_UBI::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                    ImagePageInfo& info) {
  if (blk >= NumBlocksProgGet() || page >= m_pages_per_blk) Fail(ERR_INDEX, LM_HERE, "");
  BBMgr_Qualcomm::PageDataGet(blk, page, mode, bufs, info);
  const uint8_t* data = bufs[0];
  const uint8_t left = qmp::UnmappedSocketsLeftOut(m_dwBlockMap, blk, mode, bufs);
  const uint8_t report = uint8_t(left & ~m_dropped_reported);
  if (report == 0 || std::all_of(data, data + m_page_sz_bytes, [](uint8_t b) { return b == 0xFF; })) return;
  for (unsigned p = 0; p < kPartitions; ++p) {
    if (!IsPartitionUsed(p) || PartitionMayFail(p)) continue;
    if (blk < m_dwDevicePartitionStartBlock[p] || blk > m_dwDevicePartitionEndBlock[p]) continue;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
      if (report & (1u << s)) qmp::ShortageReport(m_flashapi_p, Rules().texts.failure, p, s);
    m_dropped_reported = uint8_t(m_dropped_reported | report);
    return;
  }
}
