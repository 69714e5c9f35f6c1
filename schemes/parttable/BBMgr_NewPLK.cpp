#include "schemes/parttable/BBMgr_NewPLK.h"

#include <cstdio>
#include <cstring>

#include "bbm/BBMgr_ECC.h"
#include "platform/LM_Phapi.h"
#include "platform/ose.h"
#include "schemes/parttable/FlashBBT.h"

BB_SCHEME_CLASS("NewPLK MP With BBT", BBMgr_NewPLK, 313)

namespace {
constexpr const char* kNoMemory = "No Enough memory allocated\n";
constexpr const char* kNoWide = "16 bit width is not supported!";
}  // namespace

BBMgr_NewPLK::~BBMgr_NewPLK() {
  ose::dbgprintf("BBMgr_NewPLK: dtor\n");
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_bbt_page_p[s]) m_flashapi_p->MemFree(m_bbt_page_p[s]);
    if (m_read_buf_p[s]) m_flashapi_p->MemFree(m_read_buf_p[s]);
    m_bbt_page_p[s] = m_read_buf_p[s] = nullptr;
  }
  if (m_BadBlockInfo_p) m_flashapi_p->MemFree(m_BadBlockInfo_p);
  m_BadBlockInfo_p = nullptr;
}

void BBMgr_NewPLK::ECC_Kaltmeyer_3BYTE(uint8_t* data, uint32_t, uint8_t* ecc) {
  // make_ecc_512 numbers the bytes as the 32-bit words hold them; its line
  // parities come as bits 0..3 in byte 0, bits 4..7 in byte 1.
  uint8_t m[3];
  make_ecc_512(data, m);
  ecc[0] = uint8_t(~m[1]);
  ecc[1] = uint8_t(~m[0]);
  ecc[2] = uint8_t(~m[2]);
}

void BBMgr_NewPLK::PartitionReadMore(unsigned p) {
  m_pszPartitionAttributeName[p] = qmp::kAttributeNames[p];
  SFValueGetPrivate(qmp::kAttributeNames[p], &m_dwPartitionAttribute[p], LM_HERE);
}

uint32_t BBMgr_NewPLK::DataEnd(unsigned p) const {
  return DataAtStart(p) ? m_dwDevicePartitionStartBlock[p] + m_dwDevicePartitionLength[p]
                        : m_dwDevicePartitionEndBlock[p] + 1;
}

// The table page must describe every block in its main area and hold a
// spare chunk for every sector; the two table blocks must lie in used
// partitions, or nothing maps them.
void BBMgr_NewPLK::TableLayoutCheck() {
  MainAreaCheck();
  char msg[200];
  const uint32_t mainB = m_mainarea_sz_bytes, spareB = m_spare_sz_bytes;
  if (mainB % kSector != 0 || spareB < kChunk * (mainB / kSector) || m_dev_blocks > 4 * mainB) {
    std::snprintf(
        msg, sizeof msg,
        "BBMgr_NewPLK does not take %u blocks of %u + %u-byte pages: its table page needs a main byte for "
        "every four blocks and 16 spare bytes for every 512 main bytes.",
        unsigned(m_dev_blocks), unsigned(mainB), unsigned(spareB));
    Fail(ERR_CONFIG, LM_HERE, msg);
  }
  for (uint32_t t = m_dev_blocks - 2; t < m_dev_blocks; ++t) {
    bool inside = false;
    for (unsigned p = 0; p < 16 && !inside; ++p)
      inside =
          IsPartitionUsed(p) && m_dwDevicePartitionStartBlock[p] <= t && t <= m_dwDevicePartitionEndBlock[p];
    if (inside) continue;
    std::snprintf(msg, sizeof msg, "BB-Table block %u lies in no used partition.", unsigned(t));
    Fail(ERR_CONFIG, LM_HERE, msg);
  }
}

// The blocks without image data leave the program list, from partition 16
// down to 1, a commit after each: the blocks from the previous partition's
// data end up to this partition's data, and after the last data.
void BBMgr_NewPLK::NoDataBlocksDisable313() {
  FlashProgAPI* host = m_flashapi_p;
  auto disable = [&](uint32_t from, uint32_t to) {  // from .. to - 1
    for (uint32_t b = from; b < to; ++b) host->BlockEnableSet(1, b, false);
    return to > from ? to - from : 0;
  };
  for (unsigned p = 16; p-- > 0;) {
    const uint32_t prevEnd = p == 0 ? 0 : DataEnd(p - 1);
    uint32_t count = 0;
    if (!IsPartitionUsed(p)) {
      if (p > 0 && IsPartitionUsed(p - 1)) count = disable(prevEnd, m_dev_blocks);
    } else {
      if (p == 15) disable(DataEnd(p), m_dev_blocks);
      const uint32_t dataFirst = DataAtStart(p)
                                     ? m_dwDevicePartitionStartBlock[p]
                                     : m_dwDevicePartitionEndBlock[p] - m_dwDevicePartitionLength[p] + 1;
      count = disable(prevEnd, dataFirst);
    }
    m_dwPartitionNoDataBlocks[p] = count;
    host->BlockEnableCommit();
  }
}

void BBMgr_NewPLK::Initialize() {
  BBMgr_Qualcomm::Initialize();
  PartitionTableRead();
  SFValueGetPrivate("Version Number", &m_VersionNumber, LM_HERE);
  PartitionTableCheck();
  TableLayoutCheck();
  NoDataBlocksDisable313();
  if (!m_BadBlockInfo_p) {
    m_BadBlockInfo_p = static_cast<uint8_t*>(m_flashapi_p->MemAlloc(m_dev_blocks));
    if (!m_BadBlockInfo_p) AssertFail(LM_HERE, "assert failed: m_BadBlockInfo_p");
  }
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_dwBlockMap[s]) {
      m_dwBlockMap[s] = static_cast<uint32_t*>(HostAlloc(4 * m_dev_blocks, LM_HERE, kNoMemory));
      for (uint32_t b = 0; b < m_dev_blocks; ++b) m_dwBlockMap[s][b] = qmp::kUnmapped;
    }
    for (uint8_t** page : {&m_bbt_page_p[s], &m_read_buf_p[s]})
      if (!*page) *page = static_cast<uint8_t*>(HostAlloc(m_page_sz_bytes, LM_HERE, kNoMemory));
  }
  SpecialMarkTableSet();
}

bool BBMgr_NewPLK::BadBlocksReadNotify() {
  const bool stop = BadBlockMgr::BadBlocksReadNotify();
  if (stop) return stop;
  MapBlocks();
  CreateBBT();
  return stop;
}

// Logical End, End - 1, .. Start onto the good blocks from End downward;
// a logical block with no good block left below stays unmapped.
void BBMgr_NewPLK::PartitionWalkDown(uint32_t* map, const std::vector<uint32_t>& bad, uint32_t start,
                                     uint32_t end) {
  size_t j = bad.size();  // bad[0 .. j-1] lie at or below the candidate
  int64_t c = end;
  for (int64_t log = end; log >= int64_t(start); --log) {
    while (c >= 0) {
      while (j > 0 && int64_t(bad[j - 1]) > c) --j;
      if (!(j > 0 && int64_t(bad[j - 1]) == c)) break;
      --c;
    }
    if (c < 0) return;
    map[log] = uint32_t(c--);
  }
}

void BBMgr_NewPLK::MapBlocks() {
  const uint32_t dev = m_dev_blocks;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const std::vector<uint32_t> bad = qmp::SortedBadBlocks(*this, s);
    uint32_t* map = m_dwBlockMap[s];
    for (uint32_t b = 0; b < dev; ++b) map[b] = qmp::kUnmapped;
    for (unsigned p = 0; p < 16; ++p) {
      m_dwPartitionBadBlocks[s][p] = 0;
      if (!IsPartitionUsed(p)) continue;
      const uint32_t start = m_dwDevicePartitionStartBlock[p], end = m_dwDevicePartitionEndBlock[p];
      const uint32_t inside = qmp::BadBlocksInside(bad.data(), uint32_t(bad.size()), start, end);
      m_dwPartitionBadBlocks[s][p] = inside;
      if (inside > m_dwDevicePartitionSize[p] - m_dwDevicePartitionLength[p])
        qmp::ShortageReport(m_flashapi_p, qmp::kNotEnoughOnSkt, p, s);
      if (DataAtStart(p)) {
        if (end >= dev) AssertFail(LM_HERE, "assert failed: endBlock < m_dev_blocks");
        if (int32_t(start) < 0) AssertFail(LM_HERE, "assert failed: logBlock >= 0");
        qmp::PartitionWalk(map, dev, bad.data(), uint32_t(bad.size()), start, end, true);
      } else {
        if (int32_t(start) < 0) AssertFail(LM_HERE, "assert failed: startBlock >= 0");
        if (end >= dev) AssertFail(LM_HERE, "assert failed: logBlock < m_dev_blocks");
        PartitionWalkDown(map, bad, start, end);
      }
    }
  }
  UnmappedBlocksLeave();
}

// A logical block that no active socket has a place for leaves the program
// list, so that it is never translated; the blocks the last map took out
// come back first.
void BBMgr_NewPLK::UnmappedBlocksLeave() {
  FlashProgAPI* host = m_flashapi_p;
  for (uint32_t b : m_unmapped_disabled) host->BlockEnableSet(1, b, true);
  const bool restored = !m_unmapped_disabled.empty();
  m_unmapped_disabled.clear();
  const uint32_t active = ActiveDUTMaskGet();
  for (uint32_t b = 0; b < m_dev_blocks && active != 0; ++b) {
    bool placed = false;
    for (int s = 0; s < MAX_SOCKET_NUM && !placed; ++s)
      placed = (active & (1u << s)) && m_dwBlockMap[s][b] != qmp::kUnmapped;
    if (placed || !host->BlockEnableGet(1, b)) continue;
    host->BlockEnableSet(1, b, false);
    m_unmapped_disabled.push_back(b);
  }
  if (restored || !m_unmapped_disabled.empty()) host->BlockEnableCommit();
}

void BBMgr_NewPLK::CreateBBT() {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* page = m_bbt_page_p[s];
    std::memset(page, 0xFF, m_page_sz_bytes);
    for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
      if (m_dev_word_size != 1) Fail(ERR_CONFIG, LM_HERE, kNoWide);
      const uint32_t b = m_bad_blk_list[s][i].block;
      if (b < m_dev_blocks) page[b >> 2] = uint8_t(page[b >> 2] & ~(1u << (2 * (b & 3))));
    }
  }
}

// Pattern, version and every sector's code: the code of the sector's copy
// with the bytes of each 32-bit word reversed, stored e[1], e[0], e[2].
void BBMgr_NewPLK::TablePageFinish(uint8_t* page, uint32_t blk, uint8_t* scratch) {
  uint8_t* spare = page + m_mainarea_sz_bytes;
  std::memcpy(spare + kPatternAt, blk == m_dev_blocks - 1 ? fbbt::kMainPattern : fbbt::kMirrorPattern, 4);
  spare[kVersionAt] = uint8_t(m_VersionNumber);
  for (uint32_t i = 0; i < m_mainarea_sz_bytes / kSector; ++i) {
    BBMgr_SwapEndian(page + kSector * i, kSector, scratch + kSector * i, 32);
    uint8_t e[3];
    ECC_Kaltmeyer_3BYTE(scratch + kSector * i, kSector, e);
    uint8_t* chunk = spare + kChunk * i;
    chunk[kEccAt] = e[1];
    chunk[kEccAt + 1] = e[0];
    chunk[kEccAt + 2] = e[2];
  }
}

void BBMgr_NewPLK::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                               ImagePageInfo& info) {
  if (blk >= m_dev_blocks || page >= m_pages_per_blk) Fail(ERR_INDEX, LM_HERE, nullptr);
  mode = DM_IMAGE_PAGE;
  BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
  if (blk + 2 < m_dev_blocks) return;
  if (page != 0) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) bufs[s] = nullptr;
    return;
  }
  if (m_dev_word_size != 1) Fail(ERR_CONFIG, LM_HERE, kNoWide);
  mode = DM_SOCKET_BUFFERS;
  const uint32_t active = ActiveDUTMaskGet();
  uint8_t* scratch = static_cast<uint8_t*>(HostAlloc(m_mainarea_sz_bytes, LM_HERE, kNoMemory));
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    bufs[s] = nullptr;
    if (!(active & (1u << s))) continue;
    TablePageFinish(m_bbt_page_p[s], blk, scratch);
    bufs[s] = m_bbt_page_p[s];
  }
  m_flashapi_p->MemFree(scratch);
}

uint32_t BBMgr_NewPLK::GetPreProgBlock(uint32_t i, uint32_t* phys) {
  const uint32_t blk = m_dev_blocks - 1 - i;
  BlockNumTranslate(blk, phys);
  std::snprintf(m_msg, sizeof m_msg, "PreProgram (BB-table) Block # %d ", int(blk));
  m_flashapi_p->EvtLogPost(m_msg);
  return blk;
}

int BBMgr_NewPLK::BB_InitialHandleBBMark() {
  m_table_found = 0;
  m_table_found_index = -1;
  for (uint32_t& f : m_table_found_on) f = 0;
  if (m_BadBlockInfo_p) std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
  return 1;
}

int BBMgr_NewPLK::BB_TableQueryPage(int i, int& blk, int& page) {
  if (i < 0 || uint32_t(i) >= m_blk_bad_max || uint32_t(i) >= m_dev_blocks) return 0;
  blk = int(m_dev_blocks) - 1 - i;
  page = 0;
  return 1;
}

int BBMgr_NewPLK::BB_TableAnalyzeResult(int i, uint16_t** pages) {
  if (i < 0 || uint32_t(i) >= m_blk_bad_max || uint32_t(i) >= m_dev_blocks) return 0;
  const uint32_t active = ActiveDUTMaskGet();
  const uint32_t at = m_mainarea_sz_bytes + kPatternAt;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!(active & (1u << s)) || pages[s] == nullptr) continue;
    uint8_t* P = m_read_buf_p[s];
    std::memset(P, 0xFF, m_page_sz_bytes);
    fbbt::Flexmemcpy(*this, P, reinterpret_cast<uint8_t*>(pages[s]), 0, 0);
    BBMgr_SwapEndian(P, 0, nullptr, 0);
    if (std::memcmp(P + at, fbbt::kMainPattern, 4) != 0 && std::memcmp(P + at, fbbt::kMirrorPattern, 4) != 0)
      continue;
    fbbt::ForEachPairReading(
        P, fbbt::EntryLayout::Contiguous(), m_mainarea_sz_bytes, m_dev_blocks, kBadPair,
        [&](uint32_t b, uint32_t) { m_BadBlockInfo_p[b] = uint8_t(m_BadBlockInfo_p[b] | (1u << s)); });
    m_table_found = 1;
    m_table_found_on[s] = 1;
    if (m_table_found_index == -1) m_table_found_index = i;
  }
  return 1;
}

bool BBMgr_NewPLK::BB_GetBadBlockInfo(uint8_t* map) {
  if (map == nullptr || !m_table_found) return false;
  fbbt::MixedDevicesRefuse(m_flashapi_p, ActiveDUTMaskGet(), m_table_found_on, m_table_found_index);
  std::memcpy(map, m_BadBlockInfo_p, m_dev_blocks);
  return true;
}
