#include "schemes/parttable/BBMgr_BBM_QOFB.h"

#include <cstdio>
#include <cstring>

#include "bbm/BBMgr_ECC.h"
#include "bbm/ByteOrder.h"
#include "bbm/codec/EccToolkit.h"
#include "platform/ose.h"
#include "schemes/parttable/FlashBBT.h"

BB_SCHEME_CLASS("BBM QOFB", BBMgr_BBM_QOFB, 75)

namespace {

constexpr uint8_t kAfm[3] = {0x41, 0x46, 0x4D};  // "AFM"

using byteorder::GetLe32;
using byteorder::PutLe32;

// Reverses the bytes of every 4-byte group of p[0 .. n-1].
void Reverse4(uint8_t* p, uint32_t n) {
  for (uint32_t k = 0; k + 3 < n; k += 4) {
    std::swap(p[k], p[k + 3]);
    std::swap(p[k + 1], p[k + 2]);
  }
}
bool SignatureAt(const uint8_t* p, const uint8_t pattern[4]) {
  return std::memcmp(p, pattern, 4) == 0 && p[4] == fbbt::kVersion;
}

}  // namespace

BBMgr_BBM_QOFB::~BBMgr_BBM_QOFB() {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    for (uint8_t** p : {&m_bbt_image_p[s], &m_page_buf_p[s], &m_kfs0_p[s], &m_kfs1_p[s], &m_read_buf_p[s]}) {
      if (*p) m_flashapi_p->MemFree(*p);
      *p = nullptr;
    }
  if (m_mark_info_p) m_flashapi_p->MemFree(m_mark_info_p);
  m_mark_info_p = nullptr;
}

uint8_t* BBMgr_BBM_QOFB::Alloc(uint32_t bytes, uint8_t fill) {
  uint8_t* p = static_cast<uint8_t*>(HostAlloc(bytes, LM_HERE));
  std::memset(p, fill, bytes);
  return p;
}

void BBMgr_BBM_QOFB::Post(const char* line) { m_flashapi_p->EvtLogPost(line); }

// The table image holds the pairs of 8192 blocks; a head block's pages hold
// at most one head; every 512-byte sector needs a spare chunk of 7 bytes,
// the first one 13 (its signature at 8).
void BBMgr_BBM_QOFB::GeometryCheck() {
  const uint32_t mainB = m_mainarea_sz_bytes, spareB = m_spare_sz_bytes;
  const uint32_t sectors = mainB / 512;
  if (m_dev_blocks <= 4 * kTableImageBytes && sectors > 0 && mainB % 512 == 0 && spareB / sectors >= 7 &&
      spareB >= kSignatureAt + 5 && uint64_t(m_pages_per_blk) * mainB <= kHeadBytes)
    return;
  char msg[200];
  std::snprintf(
      msg, sizeof msg,
      "BBMgr_BBM_QOFB does not take %u blocks of %u pages of %u + %u bytes: it needs at most 8192 blocks, "
      "at most 131072 data bytes a block and a spare chunk per 512-byte sector.",
      unsigned(m_dev_blocks), unsigned(m_pages_per_blk), unsigned(mainB), unsigned(spareB));
  Fail(ERR_CONFIG, LM_HERE, msg);
}

// The heads' parameters, checked before the program list is touched: the
// head partition and the next one used, every head entry's block inside the
// device.
void BBMgr_BBM_QOFB::HeadParametersRead() {
  m_SwVersion = 0;
  m_TotalBlocks = 0;
  m_BlockHeadStartPartition = 2;
  m_flashapi_p->SFValueGet("QOFB: SwVersion", &m_SwVersion);
  m_flashapi_p->SFValueGet("QOFB: TotalBlocks", &m_TotalBlocks);
  m_flashapi_p->SFValueGet("QOFB: BlockHeadStartPartition", &m_BlockHeadStartPartition);
  char msg[160];
  const uint32_t p = m_BlockHeadStartPartition;
  if (p < 1 || p > 15 || !IsPartitionUsed(p - 1) || !IsPartitionUsed(p)) {
    std::snprintf(
        msg, sizeof msg,
        "QOFB: BlockHeadStartPartition %u does not name a used partition (1 to 15) followed by a used one.",
        unsigned(p));
    Fail(ERR_CONFIG, LM_HERE, msg);
  }
  if (m_TotalBlocks > kMaxHeadEntries) {
    std::snprintf(msg, sizeof msg, "QOFB: TotalBlocks %u exceeds the %u entries of a block head.",
                  unsigned(m_TotalBlocks), unsigned(kMaxHeadEntries));
    Fail(ERR_CONFIG, LM_HERE, msg);
  }
  for (uint32_t k = 0; k < 2; ++k) {
    const uint64_t last = uint64_t(HeadStart(k)) + kHeadBlocks + m_TotalBlocks - 1;
    if (last < m_dev_blocks) continue;
    std::snprintf(msg, sizeof msg,
                  "QOFB: TotalBlocks %u puts the block head of partition %u beyond the device's %u blocks.",
                  unsigned(m_TotalBlocks), unsigned(p + k), unsigned(m_dev_blocks));
    Fail(ERR_CONFIG, LM_HERE, msg);
  }
}

void BBMgr_BBM_QOFB::Initialize() {
  BBMgr_Qualcomm::Initialize();
  GeometryCheck();
  PartitionTableRead();
  PartitionTableCheck();
  HeadParametersRead();
  ProgramListSet();
  BlockMapsAlloc();
  m_flashapi_p->BlockEnableSet(1, m_dev_blocks - 1, true);
  m_flashapi_p->BlockEnableSet(1, m_dev_blocks - 2, true);
  for (uint32_t k = 0; k < 2; ++k)
    for (uint32_t b = 0; b < kHeadBlocks; ++b) m_flashapi_p->BlockEnableSet(1, HeadStart(k) + b, true);
  m_flashapi_p->BlockEnableCommit();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_bbt_image_p[s]) m_bbt_image_p[s] = Alloc(kTableImageBytes, 0xFF);
    if (!m_page_buf_p[s]) m_page_buf_p[s] = Alloc(m_page_sz_bytes + 100, 0xFF);
    if (!m_kfs0_p[s]) m_kfs0_p[s] = Alloc(kHeadBytes, 0x00);
    if (!m_kfs1_p[s]) m_kfs1_p[s] = Alloc(kHeadBytes, 0x00);
    if (!m_read_buf_p[s]) m_read_buf_p[s] = Alloc(m_page_sz_bytes, 0xFF);
  }
  if (!m_mark_info_p) m_mark_info_p = Alloc(m_dev_blocks, 0x00);
}

void BBMgr_BBM_QOFB::NewDevicesNotify() {
  BadBlockMgr::NewDevicesNotify();
  for (uint32_t& b : m_bbt_found_blk) b = 0;
}

bool BBMgr_BBM_QOFB::BadBlocksReadNotify() {
  const bool stop = BadBlockMgr::BadBlocksReadNotify();
  if (!stop) MapBlocks();
  mapBBT();
  GenerateBlockHead();
  return stop;
}

void BBMgr_BBM_QOFB::MapBlocks() {
  QmpPartitionMap::MapBlocks();
  const uint32_t dev = m_dev_blocks;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    m_dwBlockMap[s][dev - 1] = GETBBTBLOCK(s, dev - 1);
    m_dwBlockMap[s][dev - 2] = GETBBTBLOCK(s, dev - 2);
    const uint32_t tables[2] = {m_dwBlockMap[s][dev - 1], m_dwBlockMap[s][dev - 2]};
    fbbt::TableCollisionReport(m_flashapi_p, m_dwDevicePartitionStartBlock, m_dwDevicePartitionLength, 16,
                               m_dwBlockMap[s], dev - 2, tables, 2, s);
  }
}

uint32_t BBMgr_BBM_QOFB::GETBBTBLOCK(int s, uint32_t blk) {
  const uint32_t dev = m_dev_blocks;
  if (blk != dev - 1 && blk != dev - 2)
    Fail(ERR_CONFIG, LM_HERE, "Paremeter Out of range only could be 2 choices");
  const std::vector<uint32_t> bad = qmp::SortedBadBlocks(*this, s);
  uint32_t top[2] = {0, 0};
  fbbt::HighestGoodBlocks(bad.data(), uint32_t(bad.size()), dev - 1, 0, 2, top);
  for (uint32_t c : top) {
    if (c + 4 >= dev) continue;
    char line[100];
    std::snprintf(line, sizeof line, "Dut %d BB in the BBT area exceed 2, cause BBT to block %d\n", s,
                  int(c));
    Post(line);
    m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_PROGRAM, uint8_t(1u << s), dev - 1,
                                   (dev - 5) & 0xFFFFu);
  }
  return blk == dev - 1 ? top[0] : top[1];
}

bool BBMgr_BBM_QOFB::mapBBT() {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* t = m_bbt_image_p[s];
    std::memset(t, 0xFF, kTableImageBytes);
    for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
      const uint32_t b = m_bad_blk_list[s][i].block;
      if (b < m_dev_blocks && b / 4 < kTableImageBytes)
        fbbt::PairMarkBad(t, fbbt::EntryLayout::Contiguous(), b);
    }
    Reverse4(t, kTableImageBytes);
  }
  return true;
}

bool BBMgr_BBM_QOFB::GenerateBlockHead() {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const uint32_t* map = m_dwBlockMap[s];
    for (uint32_t k = 0; k < 2; ++k) {
      uint8_t* head = k == 0 ? m_kfs0_p[s] : m_kfs1_p[s];
      const uint32_t S = HeadStart(k);
      std::memset(head, 0, kHeadBytes);
      PutLe32(head, m_SwVersion);
      for (uint32_t j = 0; j < m_TotalBlocks; ++j)
        PutLe32(head + 4 + 4 * j, map[S + kHeadBlocks + j] - map[S]);
      PutLe32(head + kHeadBytes - 4, HeadCrc(head));
    }
  }
  return true;
}

const uint32_t* BBMgr_BBM_QOFB::crctab4QOFB() {
  static const ecc::Crc crc(ecc::crc::kCrc32Mpeg2);
  return crc.table();
}

uint32_t BBMgr_BBM_QOFB::HeadCrc(const uint8_t* head) {
  const uint32_t* T = crctab4QOFB();
  uint32_t c = ~GetLe32(head);
  for (uint32_t k = 1; k < kHeadWords - 1; ++k) {
    for (int r = 0; r < 4; ++r) c = T[c & 0xFF] ^ (c >> 8);
    c ^= GetLe32(head + 4 * k);
  }
  return ~c;
}

void BBMgr_BBM_QOFB::stm_ecc_gen(const uint8_t* data, uint8_t* ecc, uint32_t size) {
  // The code of a 512-byte sector is make_ecc_512's layout: the line
  // parities counted on 32-bit words whose bytes are numbered from the low
  // one.  Other sizes are not in use.
  if (size == 512) make_ecc_512(const_cast<uint8_t*>(data), ecc);
}

uint8_t BBMgr_BBM_QOFB::stm_afm_lp1617(const uint8_t* data) {
  uint8_t lo = 0, hi = 0;
  for (int i = 0; i < 256; ++i) lo ^= data[i], hi ^= data[256 + i];
  return uint8_t(__builtin_parity(lo) | __builtin_parity(hi) << 1);
}

void BBMgr_BBM_QOFB::SetSpareECC(uint8_t* page) {
  const uint32_t sectors = m_mainarea_sz_bytes / 512;
  const uint32_t chunk = m_spare_sz_bytes / sectors;
  uint8_t scratch[512];
  for (uint32_t i = 0; i < sectors; ++i) {
    uint8_t* c = page + m_mainarea_sz_bytes + chunk * i;
    std::memcpy(scratch, page + 512 * i, 512);
    Reverse4(scratch, 512);
    stm_ecc_gen(scratch, c, 512);
    std::memcpy(c + 3, kAfm, 3);
    c[6] = stm_afm_lp1617(scratch);
  }
}

void BBMgr_BBM_QOFB::SetSpareBBTSignature(uint8_t* page, uint32_t blk) {
  if (blk != m_dev_blocks - 1 && blk != m_dev_blocks - 2)
    Fail(ERR_CONFIG, LM_HERE, "Paremeter Out of range int SetSpareBBTSignature :only could be 2 choices");
  uint8_t* at = page + m_mainarea_sz_bytes + kSignatureAt;
  std::memcpy(at, blk == m_dev_blocks - 1 ? fbbt::kMainPattern : fbbt::kMirrorPattern, 4);
  at[4] = fbbt::kVersion;
}

void BBMgr_BBM_QOFB::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                 ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
  const uint32_t mainB = m_mainarea_sz_bytes;
  if ((blk == m_dev_blocks - 1 || blk == m_dev_blocks - 2) && page == 0) {
    mode = DM_SOCKET_BUFFERS;
    const uint32_t active = ActiveDUTMaskGet();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      if (!(active & (1u << s))) {
        bufs[s] = nullptr;
        continue;
      }
      uint8_t* P = m_page_buf_p[s];
      std::memset(P, 0xFF, m_page_sz_bytes);
      std::memcpy(P, m_bbt_image_p[s], mainB < kTableImageBytes ? mainB : kTableImageBytes);
      SetSpareECC(P);
      SetSpareBBTSignature(P, blk);
      Reverse4(P, mainB);
      bufs[s] = P;
    }
    return;
  }
  for (uint32_t k = 0; k < 2; ++k) {
    if (blk < HeadStart(k) || blk >= HeadStart(k) + kHeadBlocks) continue;
    mode = DM_SOCKET_BUFFERS;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      uint8_t* P = m_page_buf_p[s];
      std::memset(P, 0xFF, m_page_sz_bytes);
      std::memcpy(P, (k == 0 ? m_kfs0_p[s] : m_kfs1_p[s]) + page * mainB, mainB);
      SetSpareECC(P);
      bufs[s] = P;
    }
    return;
  }
}

uint32_t BBMgr_BBM_QOFB::GetPreProgBlock(uint32_t i, uint32_t* phys) {
  if (i > 1) Fail(ERR_CONFIG, LM_HERE, "GetPreProgBlock =>Paremeter Out of range");
  const uint32_t L = m_dev_blocks - 1 - i;
  BlockNumTranslate(L, phys);
  char line[80];
  std::snprintf(line, sizeof line, "BBMgr_BBM_QOFB- PreProgram (BB-table) Block # %d ", int(L));
  Post(line);
  return L;
}

int BBMgr_BBM_QOFB::BB_InitialHandleBBMark() {
  m_bbt_found_index = -1;
  std::memset(m_mark_info_p, 0, m_dev_blocks);
  return 1;
}

int BBMgr_BBM_QOFB::BB_TableQueryPage(int i, int& blk, int& page) {
  if (i < 0 || i >= 2) return 0;
  blk = int(m_dev_blocks) - 1 - i;
  page = 0;
  return 1;
}

void BBMgr_BBM_QOFB::TableOwnBlock(int s, uint32_t b, int i) {
  if (alg_debug == 0) return;
  const bool enable = alg_debug >= 2;
  char line[120];
  std::snprintf(line, sizeof line,
                enable ? "BBmark found: s:%d b:%d i:%d, Enabling Erase & Program for BBTABLE block."
                       : "BBmark found: s:%d b:%d i:%d, Disabling Erase & Program for BBTABLE block.",
                int(SocketNumChange(uint32_t(s) + 1)), int(b), i);
  Post(line);
  m_flashapi_p->BlockEnableSet(0, b, enable);
  m_flashapi_p->BlockEnableSet(1, b, enable);
  m_flashapi_p->BlockEnableCommit();
}

int BBMgr_BBM_QOFB::BB_TableAnalyzeResult(int i, uint16_t** pages) {
  m_flashapi_p->SFValueGet("Debug Messages in Eventlog", &alg_debug);
  if (i < 0 || i >= 2) return 0;
  const uint32_t T = m_dev_blocks - 1 - uint32_t(i);
  const uint32_t active = ActiveDUTMaskGet();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!(active & (1u << s)) || pages[s] == nullptr) continue;
    uint8_t* P = m_read_buf_p[s];
    Flexmemcpy(P, reinterpret_cast<uint8_t*>(pages[s]), m_page_size + m_spare_size, 0);
    BBMgr_SwapEndian(P, 0, nullptr, 0);
    const uint8_t* sig = P + m_mainarea_sz_bytes + kSignatureAt;
    const bool found = SignatureAt(sig, fbbt::kMainPattern) ||
                       (m_bbt_found_blk[s] == 0 && SignatureAt(sig, fbbt::kMirrorPattern));
    if (!found) continue;
    if (alg_debug > 1) {
      char line[100];
      std::snprintf(line, sizeof line, "BB-Signature found in device: %d  block: %d  index: %d",
                    int(SocketNumChange(uint32_t(s) + 1)), int(T), i);
      Post(line);
    }
    fbbt::ForEachBadPair(P, fbbt::EntryLayout::Contiguous(), m_mainarea_sz_bytes, m_dev_blocks,
                         [&](uint32_t b, uint32_t) {
                           if (b == T)
                             TableOwnBlock(s, b, i);
                           else
                             m_mark_info_p[b] = uint8_t(m_mark_info_p[b] | (1u << s));
                         });
    m_bbt_found_blk[s] = T;
    m_bbt_found_index = i;
  }
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    if ((active & (1u << s)) && m_bbt_found_blk[s] == 0) return 1;
  return 0;
}

bool BBMgr_BBM_QOFB::BB_GetBadBlockInfo(uint8_t* map) {
  if (map == nullptr || m_bbt_found_index == -1) return false;
  fbbt::MixedDevicesRefuse(m_flashapi_p, ActiveDUTMaskGet(), m_bbt_found_blk, m_bbt_found_index);
  std::memcpy(map, m_mark_info_p, m_dev_blocks);
  return true;
}

void BBMgr_BBM_QOFB::Flexmemcpy(uint8_t* dst, uint8_t* src, uint32_t n, uint8_t width) {
  fbbt::Flexmemcpy(*this, dst, src, n, width);
}
