#include "schemes/skip/BBMgr_Skip_Partition_Table.h"

#include <cstdio>
#include <cstring>

#include "bbm/SpareEcc.h"
#include "platform/ose.h"
#include "schemes/skip/SocketPages.h"

BB_SCHEME_CLASS("Skip in Partitions with Table", BBMgr_Skip_Partition_Table, 183)

BBMgr_Skip_Partition_Table::BBMgr_Skip_Partition_Table(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_dwBlockMap{nullptr, nullptr, nullptr, nullptr},
      m_pPageBuf{nullptr, nullptr, nullptr, nullptr},
      m_dwDevPartitionSt{0, kDefaultTableStart},
      m_dwDevPartitionLen{0, kDefaultTableLength},
      m_dwDataStartBlock(kDefaultDataStart),
      m_dwFreeBlocks(kDefaultFreeBlocks),
      m_dwGoodBlocks{},
      m_dwBadPairBlocks{},
      m_dwFreePairs{} {}

BBMgr_Skip_Partition_Table::~BBMgr_Skip_Partition_Table() {
  ose::dbgprintf("BBMgr_Skip_Partition_Table: dtor\n");
  socketpages::FreeEach(m_flashapi_p, m_dwBlockMap);
  socketpages::FreeEach(m_flashapi_p, m_pPageBuf);
}

void BBMgr_Skip_Partition_Table::Refuse(int line, const char* file, const char* fmt, uint32_t a,
                                        uint32_t b) const {
  char msg[200];
  std::snprintf(msg, sizeof msg, fmt, unsigned(a), unsigned(b));
  Fail(ERR_CONFIG, line, file, msg);
}

// ---------------------------------------------------------------- Initialize

void BBMgr_Skip_Partition_Table::Initialize() {
  // The table's fields reach byte 3291 (sector 6), the last table page's
  // codes every sector's spare chunk, and 236 page pairs fill four block
  // pairs of exactly 128 pages.
  const uint32_t main = m_mainarea_sz_bytes, spare = m_spare_sz_bytes;
  if (m_pages_per_blk != kPagesPerBlock || main < kMinMainBytes ||
      spare < kSpareChunk * (main / kSectorBytes)) {
    char msg[240];
    std::snprintf(msg, sizeof msg,
                  "Skip in Partitions with Table needs 128 pages per block of at least 3584 main-area bytes "
                  "and 16 spare bytes per 512 (this device: %u pages of %u + %u bytes)",
                  unsigned(m_pages_per_blk), unsigned(main), unsigned(spare));
    Fail(ERR_CONFIG, LM_HERE, msg);
  }
  socketpages::AllocEach(*this, m_pPageBuf, m_page_tot_sz_bytes, "table page", LM_HERE);
  socketpages::AllocEach(*this, m_dwBlockMap, 4 * m_dev_blocks, "block map", LM_HERE);
  for (uint32_t* map : m_dwBlockMap)
    for (uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = 0xFFFFFFFFu;  // nothing mapped before a scan

  m_dwDevPartitionSt[0] = 0;
  m_dwDevPartitionLen[0] = 0;
  m_dwDevPartitionSt[1] = kDefaultTableStart;
  m_dwDevPartitionLen[1] = kDefaultTableLength;
  m_dwDataStartBlock = kDefaultDataStart;
  m_dwFreeBlocks = kDefaultFreeBlocks;
  m_flashapi_p->SFValueGet(kTableStartName, &m_dwDevPartitionSt[1]);
  m_flashapi_p->SFValueGet(kTableLengthName, &m_dwDevPartitionLen[1]);
  m_flashapi_p->SFValueGet(kDataStartName, &m_dwDataStartBlock);
  m_flashapi_p->SFValueGet(kFreeBlocksName, &m_dwFreeBlocks);
  for (int i = 0; i < 2; ++i) {
    char line[160];
    std::snprintf(
        line, sizeof line,
        "Partition %d nStart Block = 0x%x, Length = 0x%x, Free Block Num = 0x%X, Data Start block = 0x%X\n",
        i, unsigned(m_dwDevPartitionSt[i]), unsigned(m_dwDevPartitionLen[i]), unsigned(m_dwFreeBlocks),
        unsigned(m_dwDataStartBlock));
    m_flashapi_p->EvtLogPost(line);
  }

  // Every map index the parameters drive must lie inside the device.
  const uint64_t dev = m_dev_blocks, t = m_dwDevPartitionSt[1], len = m_dwDevPartitionLen[1];
  const uint64_t free = m_dwFreeBlocks, data = m_dwDataStartBlock;
  if (free > 2 * kMaxFreePairs || free > dev)
    Refuse(LM_HERE,
           "Skip in Partitions with Table: \"SPWT:Free Block Numer\" %u is above %u (the last table page "
           "lists 256 spare pairs)",
           m_dwFreeBlocks, free > dev ? m_dev_blocks : 2 * kMaxFreePairs);
  if (t + kTableBlocks > dev - free)
    Refuse(LM_HERE,
           "Skip in Partitions with Table: the table blocks from \"SPWT:Table Partition Start Block\" %u "
           "pass the data area's end %u",
           m_dwDevPartitionSt[1], uint32_t(dev - free));
  if (t + len == 0 || t + len > dev - free)
    Refuse(LM_HERE,
           "Skip in Partitions with Table: \"SPWT:Table Partition Block Number\" %u ends partition 1 outside "
           "blocks 0..%u",
           m_dwDevPartitionLen[1], uint32_t(dev - free - 1));
  if (data + uint64_t(kTablePages) * 2 * kDataPerPage > dev)
    Refuse(LM_HERE,
           "Skip in Partitions with Table: the 3776 data blocks from \"SPWT:Data Partition Start Block\" %u "
           "pass the device's %u blocks",
           m_dwDataStartBlock, m_dev_blocks);

  // Partition 0 carries no image data.
  for (uint32_t b = m_dwDevPartitionSt[0] + m_dwDevPartitionLen[0]; b < m_dwDevPartitionSt[1]; ++b)
    m_flashapi_p->BlockEnableSet(1, b, false);
  m_flashapi_p->BlockEnableCommit();
  BadBlockMgr::Initialize();
}

// ---------------------------------------------------------------- maps

void BBMgr_Skip_Partition_Table::MapBlocks() {
  const uint32_t dev = m_dev_blocks, t0 = m_dwDevPartitionSt[1], len = m_dwDevPartitionLen[1];
  const uint32_t dataEnd = dev - m_dwFreeBlocks, check = t0 + len - 1;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint32_t* map = m_dwBlockMap[s];
    for (uint32_t b = 0; b < dev; ++b) map[b] = 0xFFFFFFFFu;
    m_dwFreePairs[s] = 0;
    const BadBlkTable* list = m_bad_blk_list[s];
    const uint32_t n = list ? m_bad_blk_listed[s] : 0;
    // One pair of the walk: the list entries up to the pair are passed over,
    // a pair holding a listed block is skipped whole.
    uint32_t k = 0, idx = 0;
    uint64_t phys = 0;
    auto pair = [&] {
      while (idx < n && list[idx].block <= phys + 1) {
        if (list[idx].block == phys || list[idx].block == phys + 1) phys += 2;
        ++idx;
      }
      const uint32_t p = uint32_t(phys);  // at most the device plus two blocks per list entry
      if (k < dev) map[k] = p;
      if (k + 1 < dev) map[k + 1] = p + 1;
      k += 2;
      phys += 2;
      return p;
    };
    // Partition 0, then partition 1 with the walk starting again at T.
    for (k = 0, phys = 0, idx = 0; k < t0;) pair();
    for (k = t0, phys = t0, idx = 0; k < dataEnd;) pair();
    if (len != 0 && map[check] >= dev) {
      ose::dbgprintf("endBlock = %d, m_dev_blocks = %d, map = %d\n", int(check), int(dev), int(map[check]));
      ose::dbgprintf("m_dwDevPartitionSt[i] + m_dwDevPartitionLen[i] = %d\n", int(t0 + len));
      char msg[80];
      std::snprintf(msg, sizeof msg, "Not enough blocks in partition %d on DUT%d \n", 1,
                    int(SocketNumChange(uint32_t(s) + 1)));
      m_flashapi_p->EvtLogPost(msg);
      m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1);
    }
    // Spare pairs in the free area, the walk going on from partition 1.
    idx = 0;
    while (map[check] < dev && k < dev) {
      if (pair() >= dev) break;
      ++m_dwFreePairs[s];
    }
  }
}

bool BBMgr_Skip_Partition_Table::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  MapBlocks();
  const uint32_t t0 = m_dwDevPartitionSt[1];
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const BadBlkTable* list = m_bad_blk_list[s];
    const uint32_t n = list ? m_bad_blk_listed[s] : 0;
    uint32_t pairs = 0;
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t b = list[i].block;
      if (b < t0) continue;
      ++pairs;
      // Both blocks of an even pair count once.
      if (b % 2 == 0 && i + 1 < n && list[i + 1].block == b + 1) ++i;
    }
    m_dwBadPairBlocks[s] = 2 * pairs;
    m_dwGoodBlocks[s] = m_dev_blocks - t0 - m_dwBadPairBlocks[s];
  }
  return false;
}

void BBMgr_Skip_Partition_Table::BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) {
  if (m_dwBlockMap[0] == nullptr || logBlk >= m_dev_blocks) Fail(ERR_INDEX, LM_HERE, nullptr);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = m_dwBlockMap[s][logBlk];
}

uint32_t BBMgr_Skip_Partition_Table::NumBlocksProgGet() {
  const uint32_t usable = m_dev_blocks - m_dwFreeBlocks;
  return m_img_blocks < usable ? m_img_blocks : usable;
}

// ---------------------------------------------------------------- table pages

void BBMgr_Skip_Partition_Table::UpdateInfo(uint8_t* field, uint32_t value) {
  field[0] = uint8_t(value);
  field[1] = uint8_t(value >> 8);
  field[2] = 0;
  field[3] = 0;
}

void BBMgr_Skip_Partition_Table::Swap2BEdian(uint8_t* p, int len) {
  for (int i = 0; i + 1 < len; i += 2) std::swap(p[i], p[i + 1]);
}

void BBMgr_Skip_Partition_Table::Swap3BEdian(uint8_t* p, int len) {
  for (int i = 0; i + 2 < len; i += 3) std::swap(p[i], p[i + 2]);
}

void BBMgr_Skip_Partition_Table::Ecc_13B_BCH(const uint8_t* data, uint8_t* parity, int len) {
  if (len != int(kEccDataBytes)) Fail(ERR_ASSERT, LM_HERE, "assert failed: len == 515");
  static const SpareEccBch code(
      {13,
       0x201B,
       8,
       kEccDataBytes,
       kEccBytes,
       {ecc::BitOrder::LsbFirst, false},
       {ecc::Packing::LowFirst, ecc::BitOrder::LsbFirst, ecc::Packing::Left, false}});
  uint8_t msg[kEccDataBytes];
  std::memcpy(msg, data, kEccDataBytes);
  Swap2BEdian(msg, kSectorBytes);
  Swap3BEdian(msg + kSectorBytes, kSpareData);
  code.Compute(msg, parity);
}

void BBMgr_Skip_Partition_Table::SectorCode(uint8_t* buf, uint32_t k) {
  uint8_t* chunk = buf + m_mainarea_sz_bytes + kSpareChunk * k;
  uint8_t data[kEccDataBytes];
  std::memcpy(data, buf + kSectorBytes * k, kSectorBytes);
  std::memcpy(data + kSectorBytes, chunk, kSpareData);
  Ecc_13B_BCH(data, chunk + kSpareData, int(kEccDataBytes));
}

void BBMgr_Skip_Partition_Table::TablePage(int s, uint8_t* buf, uint32_t blk, uint32_t page, uint32_t t) {
  const uint32_t* map = m_dwBlockMap[s];
  const uint32_t dataFirst = m_dwDataStartBlock + 2 * kDataPerPage * t;
  if (page % 2 != 0) {
    for (uint32_t i = 0; i < kDataPerPage; ++i) UpdateInfo(buf + kDataOddAt + 4 * i, map[dataFirst + 2 * i]);
    SectorCode(buf, 0);
    return;
  }
  for (uint32_t i = 0; i < kSystemPairs; ++i) UpdateInfo(buf + kSystemAt + 4 * i, map[kSystemFirst + 2 * i]);
  for (uint32_t i = 0; i < kDataPerPage; ++i) UpdateInfo(buf + kDataEvenAt + 4 * i, map[dataFirst + 2 * i]);
  UpdateInfo(buf + kOwnPairAt, map[2 * (blk / 2)]);
  if (t == kLastTablePage) {
    const uint32_t n = m_dwFreePairs[s], first = m_dev_blocks - m_dwFreeBlocks;
    UpdateInfo(buf + kFreeCountAt, n);
    for (uint32_t j = 0; j < n && j < kMaxFreePairs; ++j)
      UpdateInfo(buf + kFreeListAt + 4 * j, map[first + 2 * j]);
  }
  UpdateInfo(buf + kGoodAt, m_dwGoodBlocks[s]);
  UpdateInfo(buf + kBadPairsAt, m_dwBadPairBlocks[s]);
  if (t == kLastTablePage) {
    for (uint32_t k = 0; k < m_mainarea_sz_bytes / kSectorBytes; ++k) SectorCode(buf, k);
  } else {
    for (uint32_t k : kEvenSectors) SectorCode(buf, k);
  }
}

void BBMgr_Skip_Partition_Table::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                             ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
  const uint32_t t0 = m_dwDevPartitionSt[1];
  if (blk < t0 || blk - t0 >= kTableBlocks || m_dwBlockMap[0] == nullptr) return;
  const uint32_t t = ((blk - t0) / 2) * (m_pages_per_blk / 2) + page / 2;
  if (t >= kTablePages) return;
  const uint8_t* image = bufs[0];
  mode = DM_SOCKET_BUFFERS;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* buf = m_pPageBuf[s];
    std::memcpy(buf, image, m_page_tot_sz_bytes);
    TablePage(s, buf, blk, page, t);
    bufs[s] = buf;
  }
}
