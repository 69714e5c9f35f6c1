#include "schemes/skip/BBMgr_Skip_Sturine.h"

#include <cstdio>
#include <cstring>

#include "bbm/ByteOrder.h"
#include "bbm/codec/SkipListCodes.h"
#include "platform/ose.h"
#include "schemes/skip/SkipListPage.h"

BB_SCHEME_CLASS("Skip Sturine", BBMgr_Skip_Sturine, 39)

namespace {
constexpr const char* kNoMemory = "Malloc is not successful.";

// The marker words go out most significant byte first.
using byteorder::PutBe32;
using byteorder::PutLe32;
}  // namespace

BBMgr_Skip_Sturine::BBMgr_Skip_Sturine(BB_SCHEME_CTOR_PARAMS)
    : SkipVariant(BB_SCHEME_CTOR_ARGS),
      m_pBadBlockHigh{nullptr, nullptr, nullptr, nullptr},
      m_pBadBlockLow{nullptr, nullptr, nullptr, nullptr},
      m_pBadBlockList{nullptr, nullptr, nullptr, nullptr},
      m_dwListStartMagic(0),
      m_dwListEndMagic(0),
      m_pListPage{nullptr, nullptr, nullptr, nullptr},
      m_dwListCount{0, 0, 0, 0} {}

BBMgr_Skip_Sturine::~BBMgr_Skip_Sturine() {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    for (uint8_t** p : {&m_pBadBlockHigh[s], &m_pBadBlockLow[s], &m_pListPage[s]}) {
      if (*p) m_flashapi_p->MemFree(*p);
      *p = nullptr;
    }
    if (m_pBadBlockList[s]) m_flashapi_p->MemFree(m_pBadBlockList[s]);
    m_pBadBlockList[s] = nullptr;
  }
  ose::dbgprintf("BBMgr_Skip_Sturine: dtor\n");
}

void BBMgr_Skip_Sturine::Initialize() {
  m_dwListStartMagic = kListStartMagic;
  m_dwListEndMagic = kListEndMagic;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_pListPage[s])
      m_pListPage[s] = static_cast<uint8_t*>(HostAlloc(m_page_sz_bytes, LM_HERE, kNoMemory));
    std::memset(m_pListPage[s], 0xFF, m_page_sz_bytes);
    // A 32-bit entry per device block: a list never holds more.
    if (!m_pBadBlockList[s])
      m_pBadBlockList[s] = static_cast<uint32_t*>(HostAlloc(4 * m_dev_blocks, LM_HERE, kNoMemory));
    for (uint32_t i = 0; i < m_dev_blocks; ++i) m_pBadBlockList[s][i] = 0xFFFFFFFFu;
    for (uint8_t** p : {&m_pBadBlockHigh[s], &m_pBadBlockLow[s]})
      if (!*p) *p = static_cast<uint8_t*>(HostAlloc(m_dev_blocks, LM_HERE, kNoMemory));
  }
  m_bb_mark_offset = m_mainarea_sz_bytes == 2048 ? 0 : 5;
  BadBlockMgr::Initialize();
}

bool BBMgr_Skip_Sturine::BadBlocksReadNotify() {
  const bool stop = BadBlockMgr::BadBlocksReadNotify();
  return MapBlocks() || stop;
}

bool BBMgr_Skip_Sturine::MapBlocks() {
  char msg[64];
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint32_t early = 0;
    const uint32_t n = m_bad_blk_listed[s] < m_dev_blocks ? m_bad_blk_listed[s] : m_dev_blocks;
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t b = m_bad_blk_list[s][i].block;
      if (b < kEarlyBlocks && ++early > kEarlyBadAllowed) {
        std::snprintf(msg, sizeof msg, "Too many early bad blocks on Skt%d", s);
        m_flashapi_p->EvtLogPost(msg);
        m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1);
      }
      m_pBadBlockLow[s][i] = uint8_t(b);
      m_pBadBlockHigh[s][i] = uint8_t(b >> 8);
      m_pBadBlockList[s][i] = uint32_t(m_pBadBlockHigh[s][i]) << 8 | m_pBadBlockLow[s][i];
    }
    m_dwListCount[s] = n;
  }
  return skiplist::FailLongLists(*this, ListCapacity(), "The bad-block list page");
}

void BBMgr_Skip_Sturine::ListPageBuild(int s) {
  uint8_t* p = m_pListPage[s];
  std::memset(p, 0xFF, m_page_sz_bytes);
  const uint32_t cap = ListCapacity();
  const uint32_t n = m_dwListCount[s] < cap ? m_dwListCount[s] : cap;
  PutBe32(p, m_dwListStartMagic);
  PutLe32(p + 4, n);
  for (uint32_t i = 0; i < n; ++i) PutLe32(p + 8 + 4 * i, m_pBadBlockList[s][i]);
  PutBe32(p + 8 + 4 * n, m_dwListEndMagic);
  const uint32_t crc = ecc::crc::Crc32Mpeg2Direct(p, m_mainarea_sz_bytes);
  const uint32_t at = m_mainarea_sz_bytes + (m_mainarea_sz_bytes == 2048 ? 1 : 0);
  for (uint32_t i = 0; i < 4 && at + i < m_page_sz_bytes; ++i) p[at + i] = uint8_t(crc >> (8 * i));
}

void BBMgr_Skip_Sturine::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                     ImagePageInfo& info) {
  if (blk != 0 || page != kListPage) {
    BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
    return;
  }
  mode = DM_SOCKET_BUFFERS;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    ListPageBuild(s);
    bufs[s] = m_pListPage[s];
  }
}
