/*
 * Sends packed image blocks to separate physical ranges of the device. Initialize turns the
 * partition settings into block numbers, and PartitionOf searches them for an image block;
 * translation, reading and the program enables all depend on its answer. Nothing is placed until
 * Initialize has run, as the constructor marks the partitions unused.
 */
#include "schemes/ftl/BBMgr_MTK_MTD_MP.h"

#include <cstdio>

#include "platform/ose.h"

BB_SCHEME_CLASS("MTK_MTD_MP", BBMgr_MTK_MTD_MP, 213)

BBMgr_MTK_MTD_MP::BBMgr_MTK_MTD_MP(BB_SCHEME_CTOR_PARAMS) : BadBlockMgr(BB_SCHEME_CTOR_ARGS) {
  for (int i = 0; i < kPartitions; ++i) {
    m_dwPhyStartBlock[i] = kUnused;
    m_dwDataStartBlock[i] = m_dwDataBlocks[i] = 0;
  }
  ose::dbgprintf("BBMgr_MTK_MTD_MP: ctor\n");
}

BBMgr_MTK_MTD_MP::~BBMgr_MTK_MTD_MP() { ose::dbgprintf("BBMgr_MTK_MTD_MP: dtor\n"); }

void BBMgr_MTK_MTD_MP::Initialize() {
  BadBlockMgr::Initialize();
  ose::dbgprintf("BBMgr_MTK_MTD_MP::Initialize()\n");
  const uint32_t blockBytes = m_mainarea_sz_bytes * m_pages_per_blk;
  char name[64];
  for (int i = 0; i < kPartitions; ++i) {
    m_dwPhyStartBlock[i] = kUnused;
    // A running sum, so partitions must be handled in order; a data size counts even where no
    // physical start is set. With 131072-byte blocks, a start of 1048576 and a size of 393216 give
    // physical block 8 and 3 data blocks, and the next partition's data begins 3 image blocks
    // later. Remainders are cut off.
    m_dwDataStartBlock[i] = i == 0 ? 0 : m_dwDataStartBlock[i - 1] + m_dwDataBlocks[i - 1];
    m_dwDataBlocks[i] = 0;
    uint32_t v = 0;
    std::snprintf(name, sizeof name, "Partition %d Physical Start", i);
    if (m_flashapi_p->SFValueGet(name, &v)) m_dwPhyStartBlock[i] = blockBytes ? v / blockBytes : 0;
    std::snprintf(name, sizeof name, "Partition %d Data Size", i);
    if (m_flashapi_p->SFValueGet(name, &(v = 0))) m_dwDataBlocks[i] = blockBytes ? v / blockBytes : 0;
    if (IsPartitionUsed(i))
      EvtLogPostf("Partition #%d: PhyStartBlock#%d, DataStartBlock#%d, DataBlocks#%d\n", i,
                  int(m_dwPhyStartBlock[i]), int(m_dwDataStartBlock[i]), int(m_dwDataBlocks[i]));
  }
  for (uint32_t b = 0; b < NumBlocksProgGet(); ++b)
    if (m_flashapi_p->BlockEnableGet(1, b) && PartitionOf(b) < 0) m_flashapi_p->BlockEnableSet(1, b, false);
  m_flashapi_p->BlockEnableCommit();
  m_flashapi_p->EvtLogPost("Please note data blocks should be continuously allocated, NO padding data!!!!\n");
  m_flashapi_p->EvtLogPost("Please note FW >= 5.35.00 required!!!!\n");
}

// The range excludes its end, so a partition of size 0 holds nothing, and the 64-bit sum cannot
// wrap.
int BBMgr_MTK_MTD_MP::PartitionOf(uint32_t blk) const {
  for (int j = 0; j < kPartitions; ++j)
    if (IsPartitionUsed(j) && m_dwDataStartBlock[j] <= blk &&
        uint64_t(blk) < uint64_t(m_dwDataStartBlock[j]) + m_dwDataBlocks[j])
      return j;
  return -1;
}

void BBMgr_MTK_MTD_MP::BlockNumTranslate(uint32_t log, uint32_t phys[4]) {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = log;
  const int j = PartitionOf(log);
  if (j < 0) {
    // Only a read asks for such a block (programming skips it): it keeps
    // its number and is left unread.
    ose::dbgprintf("blk = #%d, doesn't belongs to any partition!\n", int(log));
    return;
  }
  // With data from image block 3 and a physical start of 8, image block 4 aims at 9. Skipping bad
  // blocks can push it further, so the range is checked again afterwards.
  const uint64_t start = uint64_t(m_dwPhyStartBlock[j]) + (log - m_dwDataStartBlock[j]);
  if (start >= m_dev_blocks) Fail(ERR_INDEX, LM_HERE, nullptr);
  BlockNumTranslate_Skip(uint32_t(start), phys, 0);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    if (phys[s] >= m_dev_blocks) {
      ose::dbgprintf("blk = #%d, dut = #%d, translated_block_nums#%d OVER RANGE as >= #%d blcks\n", int(log),
                     s, int(phys[s]), int(m_dev_blocks));
      Fail(ERR_INDEX, LM_HERE, nullptr);
    }
}

void BBMgr_MTK_MTD_MP::PageDataGetRead(uint32_t blk, uint32_t page, uint8_t*& buf, ImagePageInfo& info) {
  if (PartitionOf(blk) < 0) {
    buf = nullptr;
    return;
  }
  BadBlockMgr::PageDataGetRead(blk, page, buf, info);
}
