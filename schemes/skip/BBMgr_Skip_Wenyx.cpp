#include "schemes/skip/BBMgr_Skip_Wenyx.h"

#include <cstdio>
#include <cstring>

#include "bbm/codec/SectorCodes.h"
#include "platform/ose.h"
#include "schemes/partition/QmpPartitionMap.h"
#include "schemes/skip/SocketPages.h"

BB_SCHEME_CLASS("Skip Wenyx", BBMgr_Skip_Wenyx, 267)

static_assert(BBMgr_Skip_Wenyx::kSectorBytes == ecc::sector::kBch8DataBytes &&
                  BBMgr_Skip_Wenyx::kCodeBytes == ecc::sector::kBch8CheckBytes,
              "the header sectors' code is the toolkit's BCH-8 sector code");

const char* const BBMgr_Skip_Wenyx::kNames[kHeaderEntries] = {"boot1", "boot2", "ctrl",  "nvdata", "k0",
                                                              "k1",    "root0", "root1", "WenyxFS"};

using socketpages::PutBe32;

BBMgr_Skip_Wenyx::BBMgr_Skip_Wenyx(BB_SCHEME_CTOR_PARAMS)
    : BBMgr_Skip(BB_SCHEME_CTOR_ARGS),
      m_dwDevicePartitionStartBlock{},
      m_dwDevicePartitionEndBlock{},
      m_dwDevicePartitionLength{},
      m_pHeadPage{nullptr, nullptr, nullptr, nullptr},
      m_blocksize(0),
      m_dwPartitionNoDataBlocks{},
      m_pHead(nullptr) {}

BBMgr_Skip_Wenyx::~BBMgr_Skip_Wenyx() {
  socketpages::FreeEach(m_flashapi_p, m_pHeadPage);
  socketpages::Free(m_flashapi_p, m_pHead);
}

void BBMgr_Skip_Wenyx::Disable(uint64_t lo, uint64_t hi) {
  if (hi > m_dev_blocks) hi = m_dev_blocks;
  for (uint64_t b = hi; b > lo; --b) m_flashapi_p->BlockEnableSet(1, uint32_t(b - 1), false);
}

void BBMgr_Skip_Wenyx::Initialize() {
  char msg[160];
  // The header and its four sector codes need 2048 + 64 bytes.
  if (m_mainarea_sz_bytes < kMinMainBytes || m_spare_sz_bytes < kMinSpareBytes) {
    std::snprintf(msg, sizeof msg,
                  "Skip Wenyx needs a main area of at least 2048 bytes and a spare area of at least 64 bytes "
                  "(the device has %u + %u)",
                  unsigned(m_mainarea_sz_bytes), unsigned(m_spare_sz_bytes));
    Fail(ERR_CONFIG, LM_HERE, msg);
  }
  BBMgr_Skip::Initialize();
  for (uint32_t p = 0; p < kPartitions; ++p) {
    uint32_t v = kUnused;
    m_dwDevicePartitionStartBlock[p] = m_flashapi_p->SFValueGet(qmp::kStartNames[p], &v) ? v : kUnused;
    v = kUnused;
    m_dwDevicePartitionEndBlock[p] = m_flashapi_p->SFValueGet(qmp::kEndNames[p], &v) ? v : kUnused;
    v = 0;
    m_dwDevicePartitionLength[p] = m_flashapi_p->SFValueGet(qmp::kLengthNames[p], &v) ? v : 0;
  }
  // The program list and the header take the partitions as one run from
  // partition 1 on.
  for (uint32_t p = 1; p < kPartitions; ++p)
    if (Used(p) && !Used(p - 1)) {
      std::snprintf(msg, sizeof msg, "Skip Wenyx: QMP Partition %d is not used but QMP Partition %d is",
                    int(p), int(p + 1));
      Fail(ERR_CONFIG, LM_HERE, msg);
    }

  // Blocks without partition data leave the program list, last partition
  // first.
  const uint32_t dev = m_dev_blocks;
  for (uint32_t i = kPartitions; i-- > 0;) {
    const uint64_t s = m_dwDevicePartitionStartBlock[i], l = m_dwDevicePartitionLength[i];
    const uint64_t prevEnd =
        i > 0 ? uint64_t(m_dwDevicePartitionStartBlock[i - 1]) + m_dwDevicePartitionLength[i - 1] : 0;
    if (!Used(i)) {
      if (i > 0 && Used(i - 1)) {
        m_dwPartitionNoDataBlocks[i] = uint32_t(dev - prevEnd);
        Disable(prevEnd, dev);
      } else {
        m_dwPartitionNoDataBlocks[i] = 0;
      }
    } else {
      if (i == kPartitions - 1 && s + l != dev) Disable(s + l, dev);
      if (i > 0) {
        m_dwPartitionNoDataBlocks[i] = uint32_t(s - prevEnd);
        Disable(prevEnd, s);
      } else {
        m_dwPartitionNoDataBlocks[i] = uint32_t(s);
        Disable(0, s);
      }
    }
    m_flashapi_p->BlockEnableCommit();
  }

  m_blocksize = m_pages_per_blk * m_mainarea_sz_bytes;
  ose::dbgprintf("m_blocksize = 0x%X\n", unsigned(m_blocksize));
  // Block 0 carries the header page.
  m_flashapi_p->BlockEnableSet(1, 0, true);
  m_flashapi_p->BlockEnableCommit();

  for (uint32_t j = 0; j + 1 < kPartitions && Used(j); ++j) {
    if (!Used(j + 1) || m_dwDevicePartitionStartBlock[j + 1] - 1 == m_dwDevicePartitionEndBlock[j]) continue;
    m_flashapi_p->EvtLogPost("BBMgr_Skip_Wenyx::Initialize===> Partition table check failed!");
    std::snprintf(msg, sizeof msg, "Partition %d start %d not contiguous with Parition %d end %d\n",
                  int(j + 1), int(m_dwDevicePartitionStartBlock[j + 1]), int(j),
                  int(m_dwDevicePartitionEndBlock[j]));
    m_flashapi_p->EvtLogPost(msg);
    Fail(ERR_INDEX, LM_HERE, nullptr);
  }

  if (m_pHead == nullptr) {
    m_pHead = static_cast<uint8_t*>(socketpages::Alloc(*this, kHeadBytes, "partition headers", LM_HERE));
    std::memset(m_pHead, 0, 4 * kHeaderBytes);
  }
  for (uint8_t*& page : m_pHeadPage)
    if (page == nullptr) {
      page =
          static_cast<uint8_t*>(socketpages::Alloc(*this, m_page_tot_sz_bytes + 100, "header page", LM_HERE));
      std::memset(page, 0xFF, m_page_tot_sz_bytes + 100);
    }
}

void BBMgr_Skip_Wenyx::SwapEndianBuff_4BYTE(uint8_t* buffer, uint32_t length) {
  for (uint32_t i = 0; i + 4 <= length; i += 4) {
    std::swap(buffer[i], buffer[i + 3]);
    std::swap(buffer[i + 1], buffer[i + 2]);
  }
}

int BBMgr_Skip_Wenyx::GenerateHead() {
  std::memset(m_pHead, 0, 4 * kHeaderBytes);
  const uint32_t B = m_blocksize;
  // Physical blocks of the first partition's start and of every described
  // partition's end, on all sockets.
  uint32_t first[4], ends[kHeaderEntries][4];
  BlockNumTranslate(m_dwDevicePartitionStartBlock[0], first);
  for (uint32_t j = 0; j < kHeaderEntries; ++j) BlockNumTranslate(m_dwDevicePartitionEndBlock[j], ends[j]);
  for (int t = 0; t < MAX_SOCKET_NUM; ++t) {
    uint8_t* h = m_pHead + kHeaderBytes * uint32_t(t);
    // Numbers big-endian first, then every 4-byte word swapped: the header
    // is little-endian on every machine.
    PutBe32(h, kMagic);
    PutBe32(h + 4, kHeaderEntries);
    uint32_t start = B * first[t], size = 0;
    for (uint32_t j = 0; j < kHeaderEntries; ++j) {
      if (j > 0) start += size;
      size = j == 0 ? B * (ends[j][t] - first[t] + 1) : B * (ends[j][t] - start / B + 1);
      uint8_t* e = h + kEntryAt + kEntryBytes * j;
      PutBe32(e, start);
      PutBe32(e + 4, B * m_dwDevicePartitionLength[j]);
      PutBe32(e + 8, size);
    }
    SwapEndianBuff_4BYTE(h, kHeaderBytes);
    for (uint32_t j = 0; j < kHeaderEntries; ++j)
      std::strncpy(reinterpret_cast<char*>(h + kEntryAt + kEntryBytes * j + kNameAt), kNames[j], kNameBytes);
  }
  return 0;
}

bool BBMgr_Skip_Wenyx::BadBlocksReadNotify() {
  if (BBMgr_Skip::BadBlocksReadNotify()) return true;
  if (m_pHead != nullptr) GenerateHead();
  return false;
}

int BBMgr_Skip_Wenyx::bch_ecc(const uint8_t* data, uint32_t length, uint8_t* ecc, int m, int t) {
  if (m != 13 || t != 8) return -1;
  const int k = 8 * m + 4096 - 13 * t;
  if (length != uint32_t(k / 8)) return -1;
  ecc::sector::Bch8M13(data, ecc);
  return 0;
}

void BBMgr_Skip_Wenyx::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                   ImagePageInfo& info) {
  BBMgr_Skip::PageDataGet(blk, page, mode, bufs, info);
  if (blk != 0 || page != 0 || m_pHead == nullptr) return;
  const uint32_t main = m_mainarea_sz_bytes, spare = m_spare_sz_bytes;
  mode = DM_SOCKET_BUFFERS;
  for (int t = 0; t < MAX_SOCKET_NUM; ++t) {
    uint8_t* p = m_pHeadPage[t];
    std::memset(p, 0xFF, m_page_tot_sz_bytes);
    std::memcpy(p, m_pHead + kHeaderBytes * uint32_t(t), kHeaderBytes);
    std::memcpy(p + main, kMarker, sizeof kMarker);
    for (uint32_t k = 0; k < kSectors; ++k)
      bch_ecc(p + k * (main / kSectors), kSectorBytes, p + main + kCodeAt + k * (spare / kSectors), 13, 8);
    bufs[t] = p;
  }
}
