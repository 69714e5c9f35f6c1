#include "schemes/partition/BBMgr_Marvell.h"

#include "platform/ose.h"

BB_SCHEME_CLASS("Marvell File System", BBMgr_Marvell, 105)

BBMgr_Marvell::~BBMgr_Marvell() { ose::dbgprintf("BBMgr_Marvell: dtor\n"); }

// Initialize never commits the blocks it disables, so the host may still
// hand them out: a block without image data gets no buffer on any socket,
// as if the host had taken it out of the program list.  (Programmed, such a
// block would land where bad blocks push a partition's last blocks, on the
// next partition's blocks.)
void BBMgr_Marvell::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                ImagePageInfo& info) {
  BBMgr_Qualcomm::PageDataGet(blk, page, mode, bufs, info);
  if (!NoDataBlock(blk)) return;
  mode = DM_IMAGE_PAGE;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) bufs[s] = nullptr;
}

// One of the m_dwPartitionNoDataBlocks[p] blocks just below partition p's
// start (or, for a partition not used, below the device end).
bool BBMgr_Marvell::NoDataBlock(uint32_t blk) const {
  for (unsigned p = 0; p < kPartitions; ++p) {
    const uint32_t start = m_dwDevicePartitionStartBlock[p];
    const uint32_t top = start != qmp::kUnused ? start : m_dev_blocks;
    if (blk < top && top - blk <= m_dwPartitionNoDataBlocks[p]) return true;
  }
  return false;
}
