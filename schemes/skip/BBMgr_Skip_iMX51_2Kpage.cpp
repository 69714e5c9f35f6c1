#include "schemes/skip/BBMgr_Skip_iMX51_2Kpage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bbm/codec/ImxBch.h"

BB_SCHEME_CLASS("Skip_iMX51_2Kpage", BBMgr_Skip_iMX51_2Kpage, 197)

BBMgr_Skip_iMX51_2Kpage::BBMgr_Skip_iMX51_2Kpage(BB_SCHEME_CTOR_PARAMS)
    : ImxSkipMaps(BB_SCHEME_CTOR_ARGS), m_pBbtBuf(nullptr) {
  uint32_t v = 0;
  m_bb_mark_offset = m_flashapi_p->SFValueGet("Bad Block Marker Offset", &v) ? v : 0;
}

BBMgr_Skip_iMX51_2Kpage::~BBMgr_Skip_iMX51_2Kpage() {
  ose::dbgprintf("BBMgr_Skip_iMX51_2Kpage: dtor\n");
  if (m_pBbtBuf) m_flashapi_p->MemFree(m_pBbtBuf);
  m_pBbtBuf = nullptr;
}

void BBMgr_Skip_iMX51_2Kpage::Initialize() {
  BadBlockMgr::Initialize();
  skipmpf::NamesPoint(m_pszPartitionStartName, m_pszPartitionEndName, m_pszPartitionLengthName, kPartitions);
  const skipmpf::PartitionArrays t{m_dwDevicePartitionStartBlock, m_dwDevicePartitionEndBlock,
                                   m_dwDevicePartitionLength, m_dwDevicePartitionSize, kPartitions};
  // The map ignores the partitions: a partition's data may run past its end.
  m_dwNumPartitions =
      skipmpf::PartitionTableRead(*this, t, skipmpf::Units::kBytes, m_pages_per_blk * m_dwMainAreaBytes,
                                  skipmpf::DataLength::kMayRunPast);
  // The last program-list step starts after the last partition.
  if (m_dwNumPartitions == 0) Fail(ERR_CONFIG, LM_HERE, "SMP Partition Number must be 1 or more.");
  if (m_dwMainAreaBytes != 2048) {
    ose::dbgprintf("BBM Skip_iMX51_2Kpage only support device with 2048 bytes page size.\n");
    Fail(ERR_INDEX, LM_HERE, nullptr);
  }
  MapsAlloc();
  FlashProgAPI* host = m_flashapi_p;
  // Each partition's data blocks (past its end where its length reaches
  // beyond it), in order; its blocks after the data are left out.
  uint64_t after = 0;
  for (uint32_t p = 0; p < m_dwNumPartitions; ++p) {
    const uint64_t start = m_dwDevicePartitionStartBlock[p], end = m_dwDevicePartitionEndBlock[p];
    const uint64_t dataEnd = std::min<uint64_t>(start + m_dwDevicePartitionLength[p], m_dev_blocks);
    for (uint64_t b = start; b < dataEnd; ++b) host->BlockEnableSet(1, uint32_t(b), true);
    for (uint64_t b = dataEnd; b <= end; ++b) host->BlockEnableSet(1, uint32_t(b), false);
    after = std::max(end + 1, dataEnd);
  }
  // After the last partition (its end, or its data) only the two table
  // blocks are programmed.
  for (uint64_t b = after; b < m_dev_blocks; ++b)
    host->BlockEnableSet(1, uint32_t(b), b + kTableBlocks >= m_dev_blocks);
  host->BlockEnableCommit();

  if (m_pBbtBuf == nullptr) {
    m_pBbtBuf = static_cast<uint8_t*>(HostAlloc(MAX_SOCKET_NUM * kArea, LM_HERE));
  }
  std::memset(m_pBbtBuf, 0xFF, MAX_SOCKET_NUM * kArea);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* a = Area(s);
    std::memcpy(a + kRecord, table0, 8);
    std::memcpy(a + kTablePage + kRecord, table1, 8);
    ECC_Skip_iMX51_8BYTE(a, a + kUnitBytes);
    ECC_Skip_iMX51_8BYTE(a + kTablePage, a + kTablePage + kUnitBytes);
  }
}

void BBMgr_Skip_iMX51_2Kpage::ParseBlockNum(uint32_t blk, uint32_t& byteIndex, uint32_t& mask) {
  static const uint8_t kMasks[4] = {0xFC, 0xF3, 0xCF, 0x3F};
  byteIndex = blk / 4;
  mask = kMasks[blk % 4];
}

bool BBMgr_Skip_iMX51_2Kpage::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  // The table's 512 bytes describe blocks 0..2047 only: a socket with a bad
  // block above them cannot have its table written and fails; the others
  // go on.
  bool stop = false;
  bool fitting[MAX_SOCKET_NUM];
  char msg[120];
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    fitting[s] = true;
    for (uint32_t i = 0; i < m_bad_blk_listed[s] && fitting[s]; ++i) {
      const uint32_t blk = m_bad_blk_list[s][i].block;
      if (blk < kTableBlocksDescribed) continue;
      fitting[s] = false;
      std::snprintf(msg, sizeof msg,
                    "Bad block %u on Skt%d lies beyond the %u blocks the bad-block table describes.",
                    unsigned(blk), int(SocketNumChange(uint32_t(s) + 1)), unsigned(kTableBlocksDescribed));
      m_flashapi_p->EvtLogPost(msg);
      if (!m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1)) stop = true;
    }
  }
  MapsBuild(kTableBlocks);
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* a = Area(s);
    std::memset(a, 0xFF, kBits);
    std::memset(a + kTablePage, 0xFF, kBits);
    // A failed socket's table stays all good; it is not programmed.
    for (uint32_t i = 0; i < m_bad_blk_listed[s] && fitting[s]; ++i) {
      uint32_t byte = 0, mask = 0;
      ParseBlockNum(m_bad_blk_list[s][i].block, byte, mask);
      a[byte] = uint8_t(a[byte] & mask);
      a[kTablePage + byte] = uint8_t(a[kTablePage + byte] & mask);
    }
    ECC_Skip_iMX51_8BYTE(a, a + kUnitBytes);
    ECC_Skip_iMX51_8BYTE(a + kTablePage, a + kTablePage + kUnitBytes);
  }
  return stop;
}

void BBMgr_Skip_iMX51_2Kpage::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                          ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
  if (page == 0 && blk >= m_dev_blocks - kTableBlocks) {
    mode = DM_SOCKET_BUFFERS;
    const uint32_t which = blk == m_dev_blocks - kTableBlocks ? 0 : kTablePage;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) bufs[s] = Area(s) + which;
  }
  UnplacedLeftOut(blk, mode, bufs);
}

void BBMgr_Skip_iMX51_2Kpage::ECC_Skip_iMX51_8BYTE(const uint8_t* unit, uint8_t* code) {
  ecc::ImxBch8().Encode(unit, code);
}
