#include "schemes/skiptable/BBMgr_MP_BBT_with_12BitECC.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "bbm/ByteOrder.h"
#include "bbm/codec/TableCodes.h"
#include "platform/ose.h"

BB_SCHEME_CLASS("MP BBT with 12BitECC", BBMgr_MP_BBT_with_12BitECC, 302)

namespace {

constexpr uint32_t kSignatureAt = 512;  // 0xBB 0xBB in sector 0
constexpr uint32_t kTableBytes = 2048;
constexpr uint32_t kEntryBytes = 8;

using byteorder::PutLe16;

}  // namespace

void BBMgr_MP_BBT_with_12BitECC::BCH12::encode_ecc_byte(const uint8_t* sector, uint8_t* parity) {
  ecc::table::Bch12Sector(sector, parity);
}

const uint8_t* BBMgr_MP_BBT_with_12BitECC::BCH12::gen_poly_12b() {
  return ecc::table::Bch12Generator().data();
}

BBMgr_MP_BBT_with_12BitECC::~BBMgr_MP_BBT_with_12BitECC() {
  ose::dbgprintf("BBMgr_MP_BBT_with_12BitECC: dtor\n");
  delete[] m_pBBMarkInfo;
  delete[] m_part_p;
  FlashProgAPI* host = m_flashapi_p;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_dwBlockMap[s]) host->MemFree(m_dwBlockMap[s]);
    if (m_bBBTPageBuff[s]) host->MemFree(m_bBBTPageBuff[s]);
    if (m_BB_RP_Table[s]) host->MemFree(m_BB_RP_Table[s]);
  }
}

void BBMgr_MP_BBT_with_12BitECC::Initialize() {
  BadBlockMgr::Initialize();
  FlashProgAPI* host = m_flashapi_p;
  m_dwRPBlocks = m_dev_blocks - NumBlocksProgGet();
  m_dwRPTop = m_dev_blocks;
  if (!m_pBBMarkInfo) m_pBBMarkInfo = new (std::nothrow) uint8_t[m_dev_blocks ? m_dev_blocks : 1];
  if (!m_pBBMarkInfo) Fail(ERR_CONFIG, LM_HERE, "Not Enough Available Memory.");
  std::memset(m_pBBMarkInfo, 0, m_dev_blocks);
  auto alloc = [&](void* p, uint32_t bytes, const char* msg) {
    return p ? p : HostAlloc(bytes, LM_HERE, msg, ERR_WORKSPACE);
  };
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    m_dwBlockMap[s] = static_cast<uint32_t*>(
        alloc(m_dwBlockMap[s], 4 * m_dev_blocks, "No engoht memory for m_dwBlockMap\n"));
    m_bBBTPageBuff[s] = static_cast<uint8_t*>(
        alloc(m_bBBTPageBuff[s], m_page_tot_sz_bytes, "No engoht memory for m_bBBTPageBuff\n"));
    m_BB_RP_Table[s] = static_cast<uint32_t*>(alloc(m_BB_RP_Table[s], 4 * (m_dwRPBlocks ? m_dwRPBlocks : 1),
                                                    "No engoht memory for m_BB_RP_Table\n"));
  }
  if (m_dev_word_size != 1) Fail(ERR_CONFIG, LM_HERE, "Current only support 8 bit device.");
  if (m_page_size != 2048 || m_spare_size != 128)
    Fail(ERR_CONFIG, LM_HERE, "Current only support 2048+128 8bit.");
  if (m_dev_blocks > 4096)
    Fail(ERR_CONFIG, LM_HERE,
         "Unsupport dev_block.currently only support <= 4096: page buff should change in SW");

  SFValueGetPrivate("MP BBT Totoal Partition:", &m_dwTotalPartitions, LM_HERE);
  char msg[120];
  // Records 2 and 3 have fixed roles; fewer than four leave the skip
  // partition without its parameters.
  if (m_dwTotalPartitions < 4) {
    std::snprintf(msg, sizeof msg, "MP BBT Totoal Partition: %u is below 4.", unsigned(m_dwTotalPartitions));
    Fail(ERR_CONFIG, LM_HERE, msg);
  }
  delete[] m_part_p;
  m_part_p = new (std::nothrow) Partition[m_dwTotalPartitions];
  if (!m_part_p) Fail(ERR_CONFIG, LM_HERE, "Not Enough Available Memory. for m_part_p");
  for (uint32_t i = 0; i < m_dwTotalPartitions; ++i) m_part_p[i] = {kUnset, kUnset, kUnset, kUnset};
  char name[64];
  for (uint32_t i = 1; i + 1 < m_dwTotalPartitions; ++i) {
    uint32_t* fields[4] = {&m_part_p[i].start, &m_part_p[i].end, &m_part_p[i].length, &m_part_p[i].attribute};
    const char* kinds[4] = {"Start", "End", "Length", "Attribute"};
    for (int f = 0; f < 4; ++f) {
      std::snprintf(name, sizeof name, "MP BBT Partition %u %s", unsigned(i + 1), kinds[f]);
      SFValueGetPrivate(name, fields[f], LM_HERE);
    }
  }
  const Partition& skip = Skip();
  if (skip.start == kUnset || skip.end > m_dev_blocks || skip.start >= skip.end) {
    std::snprintf(msg, sizeof msg,
                  "MP BBT Partition 3 (the skip partition) is not defined inside the device.");
    Fail(ERR_CONFIG, LM_HERE, msg);
  }
  if (ReplaceUsed() && (Replace().end > m_dev_blocks || Replace().start >= Replace().end)) {
    std::snprintf(msg, sizeof msg,
                  "MP BBT Partition 4 (the replacement partition) is not inside the device.");
    Fail(ERR_CONFIG, LM_HERE, msg);
  }

  for (uint32_t i = m_dwTotalPartitions - 1; i >= 1; --i) {
    const Partition& p = m_part_p[i];
    if (p.start == kUnset) continue;
    for (uint64_t b = uint64_t(p.start) + p.length; b < p.end && b < m_dev_blocks; ++b)
      if (host->BlockEnableGet(1, uint32_t(b))) host->BlockEnableSet(1, uint32_t(b), false);
    host->BlockEnableCommit();
  }
  for (uint32_t b : {1u, 2u})
    if (!host->BlockEnableGet(1, b)) host->BlockEnableSet(1, b, true);
  host->BlockEnableCommit();
  // Logical blocks neither partition maps have no physical block.
  for (uint32_t b = skip.end; b < NumBlocksProgGet(); ++b)
    if (!(ReplaceUsed() && b >= Replace().start && b < Replace().end)) host->BlockEnableSet(1, b, false);
  host->BlockEnableCommit();
}

bool BBMgr_MP_BBT_with_12BitECC::Listed(int s, uint32_t b) const {
  for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i)
    if (m_bad_blk_list[s][i].block == b) return true;
  return false;
}

void BBMgr_MP_BBT_with_12BitECC::BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) {
  if (logBlk >= m_dev_blocks || !m_dwBlockMap[0]) Fail(ERR_INDEX, LM_HERE, "");
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = m_dwBlockMap[s][logBlk];
}

void BBMgr_MP_BBT_with_12BitECC::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                             ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
  mode = DM_IMAGE_PAGE;
  if (blk != 1 && blk != 2) return;
  if (page != 0) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) bufs[s] = nullptr;
    return;
  }
  mode = DM_SOCKET_BUFFERS;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) bufs[s] = m_bBBTPageBuff[s];
}

bool BBMgr_MP_BBT_with_12BitECC::BadBlocksReadNotify() {
  bool r = BadBlockMgr::BadBlocksReadNotify();
  const uint32_t active = ActiveDUTMaskGet();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!(active & (1u << s)) || m_bad_blk_listed[s] == 0) continue;
    uint32_t lowest = m_bad_blk_list[s][0].block;
    for (uint32_t i = 1; i < m_bad_blk_listed[s]; ++i) lowest = std::min(lowest, m_bad_blk_list[s][i].block);
    if (lowest > 2) continue;
    if (!m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1)) r = true;
  }
  if (r) return r;
  MakeBRTable();
  if (MapBlock() != 0) return true;
  return GenBBTPage() != 0;
}

void BBMgr_MP_BBT_with_12BitECC::MakeBRTable() {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    m_bRPListBuilt[s] = false;
    if (m_bad_blk_listed[s] > m_dwRPBlocks) {
      char line[100];
      std::snprintf(line, sizeof line, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                    int(m_bad_blk_listed[s]), int(SocketNumChange(uint32_t(s) + 1)), int(m_dwRPBlocks));
      m_flashapi_p->EvtLogPost(line);
      m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1);
      continue;
    }
    uint32_t c = m_dwRPTop;
    for (uint32_t k = 0; k < m_dwRPBlocks && c > 0; ++k) {
      --c;
      while (c > 0 && Listed(s, c)) --c;
      m_BB_RP_Table[s][k] = c;
    }
    m_bRPListBuilt[s] = true;
  }
}

uint32_t BBMgr_MP_BBT_with_12BitECC::MapBlock() {
  const Partition& S = Skip();
  uint32_t failing = 0;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint32_t* map = m_dwBlockMap[s];
    uint64_t inSkip = 0, inReplace = 0;
    for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
      const uint64_t b = m_bad_blk_list[s][i].block;
      if (b >= S.start && b < uint64_t(S.start) + S.length) ++inSkip;
      if (ReplaceUsed() && b >= Replace().start && b < uint64_t(Replace().start) + Replace().length)
        ++inReplace;
    }
    const int64_t reserve = int64_t(S.end) - int64_t(S.start) - int64_t(S.length) + 1;
    if (int64_t(inSkip) > reserve || inReplace > m_dwRPBlocks) failing |= 1u << s;

    for (uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = kUnset;
    // The skip partition, the pairs 7/8 .. 13/14 on adjacent good blocks.
    uint32_t c = 0;
    for (uint32_t L = 0; L < S.end; ++L) {
      while (Listed(s, c)) ++c;
      map[L] = c;
      if (L % 2 == 1 && L >= 7 && L <= 14 && Listed(s, c + 1)) {
        for (uint32_t k = 0; k < S.end; ++k)
          if (!Listed(s, c + k + 2) && !Listed(s, c + k + 3)) {
            map[L] = c + k + 2;
            break;
          }
      }
      c = map[L] + 1;
    }
    // The replacement partition: a bad block onto the next replacement
    // block while the socket's list lasts.
    if (!ReplaceUsed()) continue;
    uint32_t next = 0;
    for (uint32_t b = Replace().start; b < Replace().end; ++b) {
      map[b] = b;
      if (!Listed(s, b)) continue;
      map[b] = m_bRPListBuilt[s] && next < m_dwRPBlocks ? m_BB_RP_Table[s][next++] : kUnset;
    }
  }
  return failing;
}

uint32_t BBMgr_MP_BBT_with_12BitECC::GenBBTPage() {
  uint8_t table[kTableBytes];
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    std::memset(table, 0xFF, sizeof table);
    uint32_t k = 0;
    if (m_bRPListBuilt[s]) {
      if (ReplaceUsed())
        for (uint32_t b = Replace().start; b < Replace().end && k < m_dwRPBlocks; ++b) {
          if (!Listed(s, b)) continue;
          uint8_t* e = table + kEntryBytes * k;
          PutLe16(e, 0x0000);
          PutLe16(e + 2, uint16_t(b));
          PutLe16(e + 4, 0x0000);
          PutLe16(e + 6, uint16_t(m_BB_RP_Table[s][k]));
          ++k;
        }
      for (; k < m_dwRPBlocks; ++k) {
        uint8_t* e = table + kEntryBytes * k;
        PutLe16(e, 0xEEEE);
        PutLe16(e + 2, 0xFFFE);
        PutLe16(e + 4, 0x0000);
        PutLe16(e + 6, uint16_t(m_BB_RP_Table[s][k]));
      }
    }
    uint8_t* page = m_bBBTPageBuff[s];
    std::memset(page, 0xFF, m_page_tot_sz_bytes);
    for (uint32_t i = 0; i < 4; ++i) std::memcpy(page + kSectorBytes * i, table + 512 * i, 512);
    page[kSignatureAt] = 0xBB;
    page[kSignatureAt + 1] = 0xBB;
    for (uint32_t i = 0; i < 4; ++i)
      BCH12::encode_ecc_byte(page + kSectorBytes * i, page + kSectorBytes * i + 518);
  }
  return 0;
}

// ---- the page check ----

int BBMgr_MP_BBT_with_12BitECC::BB_InitialHandleBBMark() {
  if (m_pBBMarkInfo) std::memset(m_pBBMarkInfo, 0, m_dev_blocks);
  m_bMarkInfoValid = true;
  return 1;
}

int BBMgr_MP_BBT_with_12BitECC::BB_MarkQueryPage(int i, int blk, int& page, uint16_t* expected,
                                                 uint16_t* mask) {
  page = i;
  const uint32_t units = m_page_size + m_spare_size;
  for (uint32_t k = 0; k < units; ++k) BBUnitSet(mask, k, 0xFFFF);
  if ((blk == 1 || blk == 2) && i == 0) {
    for (uint32_t k : {kSignatureAt, kSignatureAt + 1}) {
      BBUnitSet(expected, k, 0x00BB);
      BBUnitSet(mask, k, 0xFF00);
    }
  } else {
    BBUnitSet(expected, kSignatureAt, 0x0000);
    BBUnitSet(mask, kSignatureAt, 0xFF00);
  }
  return 1;
}

int BBMgr_MP_BBT_with_12BitECC::BB_MarkAnalyzePageResult(int i, int blk, uint16_t* result) {
  if (blk < 0 || uint32_t(blk) >= m_dev_blocks || !m_pBBMarkInfo) return 0;
  const uint32_t a = ActiveDUTMaskGet() & 0xF;
  const bool signature = (blk == 1 || blk == 2) && i == 0;
  const uint32_t bad = signature ? (BBUnitGet(result, kSignatureAt) | BBUnitGet(result, kSignatureAt + 1)) & a
                                 : a & ~uint32_t(BBUnitGet(result, kSignatureAt));
  if (bad & 0xF) {
    m_pBBMarkInfo[blk] = uint8_t(m_pBBMarkInfo[blk] | (bad & 0xF));
    ose::dbgprintf("pageidx = 0x%X, blkcnt = 0x%X, bb_val = 0x%X\n", unsigned(i), unsigned(blk),
                   unsigned(bad & 0xF));
    if (signature) m_bMarkInfoValid = false;
  }
  return 0;
}

bool BBMgr_MP_BBT_with_12BitECC::BB_GetBadBlockInfo(uint8_t* map) {
  if (!m_bMarkInfoValid || map == nullptr) return false;
  std::memcpy(map, m_pBBMarkInfo, m_dev_blocks);
  return true;
}
