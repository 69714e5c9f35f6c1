#include "schemes/partition/BBMgr_TorvikMPF_V2.h"

#include <cstdio>

#include "platform/ose.h"

BB_SCHEME_CLASS("Torvik Multiple Partition V2 style", BBMgr_TorvikMPF_V2, 221)

BBMgr_TorvikMPF_V2::~BBMgr_TorvikMPF_V2() { ose::dbgprintf("BBMgr_TorvikMPF_V2: dtor\n"); }

// The partition table, then the valid page counts of the counted
// partitions, then the rest of the map's set-up.
void BBMgr_TorvikMPF_V2::Initialize() {
  BBMgr_Qualcomm::Initialize();
  PartitionTableRead();
  PartitionTableCheck();
  m_dwUsedPartitions = 0;
  while (m_dwUsedPartitions < kPartitions && IsPartitionUsed(m_dwUsedPartitions)) ++m_dwUsedPartitions;
  for (uint32_t p = kFirstCountedPartition; p < m_dwUsedPartitions; ++p) {
    m_pszPartitionValidPageCntName[p] = m_szValidPageCntName[p];
    std::snprintf(m_szValidPageCntName[p], sizeof m_szValidPageCntName[p], "QMP Partition %d validpagecnt",
                  int(p) + 1);
    SFValueGetPrivate(m_szValidPageCntName[p], &m_dwPartitionValidPageCnt[p], LM_HERE);
  }
  ProgramListSet();
  BlockMapsAlloc();
  MainAreaCheck();
  SpecialMarkTableSet();
}

// A page of a counted partition's last image block past its valid page
// count is left out on every socket (no buffer at all); every other page is
// the image page.  The count is taken as the job gives it: a count below
// the pages of the blocks before the last one wraps and leaves nothing out.
void BBMgr_TorvikMPF_V2::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                     ImagePageInfo& info) {
  mode = DM_IMAGE_PAGE;
  const uint32_t pages = m_pages_per_blk;
  for (uint32_t p = kFirstCountedPartition; p < m_dwUsedPartitions; ++p) {
    const uint32_t length = m_dwDevicePartitionLength[p];
    if (blk == m_dwDevicePartitionStartBlock[p] + length - 1 &&
        m_dwPartitionValidPageCnt[p] - (length - 1) * pages < page && page < pages) {
      for (int s = 0; s < 4; ++s) bufs[s] = nullptr;
      return;
    }
  }
  BBMgr_Qualcomm::PageDataGet(blk, page, mode, bufs, info);
}
